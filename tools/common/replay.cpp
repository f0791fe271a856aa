#include "replay.h"

#include "exact_number.h"
#include "input_error.h"

#include <mht.h>

#include <map>
#include <ostream>

namespace {

using Setter = void (Cmht::*)(double);

const std::map<std::string, Setter>& setters() {
  static const std::map<std::string, Setter> table = {
      {"threshold_distance", &Cmht::set_threshold_distance},
      {"threshold_confirmation_track", &Cmht::set_threshold_confirmation_track},
      {"threshold_no_deteccion", &Cmht::set_threshold_no_deteccion},
      {"laser_Pd", &Cmht::set_laser_Pd},
      {"laser_beta_ft", &Cmht::set_laser_beta_ft},
      {"laser_beta_nt", &Cmht::set_laser_beta_nt},
      {"laser_beta_no_detection", &Cmht::set_laser_beta_no_detection},
      {"laser_beta_track_no_confirmed", &Cmht::set_laser_beta_track_no_confirmed},
      {"increment_iteration_track_no_confirmed", &Cmht::set_increment_iteration_track_no_confirmed},
      {"dt", &Cmht::set_dt},
  };
  return table;
}

// The scene's motion model, set through the tracker before the first scan.
using Motion_field = double Smotion_model::*;

const std::map<std::string, Motion_field>& motion_fields() {
  static const std::map<std::string, Motion_field> table = {
      {"motion_accel_noise", &Smotion_model::accel_noise},
      {"motion_observation_var", &Smotion_model::observation_var},
      {"motion_initial_speed_var", &Smotion_model::initial_speed_var},
      {"motion_walking_speed", &Smotion_model::walking_speed},
      {"motion_speed_relax_time", &Smotion_model::speed_relax_time},
      {"motion_moving_speed", &Smotion_model::moving_speed},
  };
  return table;
}

}  // namespace

void check_param_names(const std::vector<Param_setting>& settings) {
  for (const Param_setting& s : settings)
    if (setters().count(s.name) == 0 && motion_fields().count(s.name) == 0)
      throw Input_error(s.source, s.line, "unknown parameter " + quoted_excerpt(s.name));
}

std::vector<Track_frame> replay(const std::vector<Scan>& scans,
                                const std::vector<Param_setting>& settings) {
  check_param_names(settings);
  Cmht tracker;
  tracker.set_console_output(false);
  tracker.set_parameters_for_new_tracks(true);
  Smotion_model model = tracker.get_motion_model();
  for (const Param_setting& s : settings) {
    const auto setter = setters().find(s.name);
    if (setter != setters().end())
      (tracker.*setter->second)(s.value);
    else
      model.*motion_fields().at(s.name) = s.value;
  }
  tracker.set_motion_model(model);

  std::vector<Track_frame> frames;
  frames.reserve(scans.size());
  std::vector<Sdetection> batch;
  for (const Scan& scan : scans) {
    batch.clear();
    for (const Detection& d : scan.detections)
      batch.emplace_back(d.x, d.y, scan.time, d.type, d.probability);
    tracker.mht_update(batch, scan.time);
    Track_frame frame{scan.time, {}};
    for (const Strack& t : tracker.get_persons_mht())
      frame.tracks.push_back(
          Track_estimate{t.id, t.x, t.y, t.cov_xx, t.cov_yy, t.cov_xy, t.probability_of_detection});
    frames.push_back(std::move(frame));
  }
  return frames;
}

Sequence positions_of(const std::vector<Track_frame>& frames) {
  Sequence sequence;
  sequence.reserve(frames.size());
  for (const Track_frame& f : frames) {
    Frame frame{f.time, {}};
    for (const Track_estimate& t : f.tracks) frame.points.push_back(Labelled_point{t.id, t.x, t.y});
    sequence.push_back(std::move(frame));
  }
  return sequence;
}

void write_tracks_csv(std::ostream& out, const std::vector<Track_frame>& frames) {
  out << "time,id,x,y,cov_xx,cov_yy,cov_xy,probability\n";
  for (const Track_frame& f : frames)
    for (const Track_estimate& t : f.tracks)
      out << Exact{f.time} << ',' << t.id << ',' << Exact{t.x} << ',' << Exact{t.y} << ','
          << Exact{t.cov_xx} << ',' << Exact{t.cov_yy} << ',' << Exact{t.cov_xy} << ','
          << Exact{t.probability} << '\n';
}
