/*
 * Validates settings and then drives one tracker through the scans, turning its confirmed tracks
 * into plain frames that can be reduced to positions or printed as CSV. Validation applies the
 * settings to a scratch tracker, so the run itself begins from a fresh one. Within a run the order
 * matters: settings go in before the first scan, and serials are assigned after each update, while
 * the confirmed list belongs to the same scan.
 */
#include "replay.h"

#include "exact_number.h"
#include "input_error.h"

#include <mht.h>
#include <parameters.h>
#include <track_serials.h>

#include <ostream>

void check_params(const std::vector<Param_setting>& settings) {
  // Holds the values being checked, starting from the defaults, so the joint rules below also see
  // parameters that nobody set.
  Cmht tracker;
  for (const Param_setting& s : settings) {
    const Sparameter* p = find_tracker_parameter(s.name);
    if (p == nullptr)
      throw Input_error(
          s.source, s.line,
          "unknown parameter " + quoted_excerpt(s.name) + tracker_parameter_hint(s.name));
    // A value is checked alone before it is set; rules that tie several parameters together must
    // wait until every setting is in.
    const std::string problem = check_tracker_parameter(*p, s.value);
    if (!problem.empty()) throw Input_error(s.source, s.line, problem);
    p->set(tracker, s.value);
  }
  // Reported where the last of the rule's parameters was set; the defaults obey every rule.
  const Sparameter_rule* broken = nullptr;
  const std::string problem = check_tracker_parameters(tracker, &broken);
  if (problem.empty()) return;
  Param_setting where{"", 0.0, "parameters", 0};
  for (const Param_setting& s : settings)
    for (const std::string& name : broken->names)
      if (find_tracker_parameter(s.name) == find_tracker_parameter(name)) where = s;
  throw Input_error(where.source, where.line, problem);
}

std::vector<Track_frame> replay(const std::vector<Scan>& scans,
                                const std::vector<Param_setting>& settings) {
  // Must come first: the loop below dereferences each lookup without testing for null.
  check_params(settings);
  Cmht tracker;
  tracker.set_console_output(false);
  tracker.set_parameters_for_new_tracks(true);
  for (const Param_setting& s : settings) find_tracker_parameter(s.name)->set(tracker, s.value);

  std::vector<Track_frame> frames;
  frames.reserve(scans.size());
  std::vector<Sdetection> batch;
  // Lives outside the loop because serials must stay consistent from scan to scan.
  Ctrack_serials serials;
  for (const Scan& scan : scans) {
    batch.clear();
    for (const Detection& d : scan.detections)
      batch.emplace_back(d.x, d.y, scan.time, d.type, d.probability);
    // Called for empty scans too, so the tracker still learns that time has passed.
    tracker.mht_update(batch, scan.time);
    Track_frame frame{scan.time, {}};
    const std::vector<Strack>& confirmed = tracker.get_persons_mht();
    const std::vector<std::uint64_t>& serial = serials.assign(tracker);
    for (std::size_t i = 0; i < confirmed.size(); ++i) {
      const Strack& t = confirmed[i];
      frame.tracks.push_back(Track_estimate{t.id, serial[i], t.x, t.y, t.cov_xx, t.cov_yy, t.cov_xy,
                                            t.probability_of_detection});
    }
    // Pushed even without tracks, so frame i belongs to scan i.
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
  out << "time,id,x,y,cov_xx,cov_yy,cov_xy,probability,serial\n";
  for (const Track_frame& f : frames)
    for (const Track_estimate& t : f.tracks)
      out << Exact{f.time} << ',' << t.id << ',' << Exact{t.x} << ',' << Exact{t.y} << ','
          << Exact{t.cov_xx} << ',' << Exact{t.cov_yy} << ',' << Exact{t.cov_xy} << ','
          << Exact{t.probability} << ',' << t.serial << '\n';
}
