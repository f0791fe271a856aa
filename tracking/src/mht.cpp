// One update runs these stages in order; each reads what the earlier ones wrote.
//
//  1. count          counter_ += 1                           (prints the iteration)
//  2. clock          time_stamp_, dt_ from the scan time and time_stamp_anterior_
//  3. prepare        initialization_param_of_associations:
//     a. index_live_tracks   tracks_by_id_: the first track of the list with each live id
//     b. reset_scratch       OneDetection_ntracks_association_ and vector_distances_ emptied,
//                            track_no_associated_ all true, one flag per id below
//                            max(count_my_tracks_, largest live id + 1)
//     c. restart_id_counter  count_my_tracks_ back to 1 past the last id
//     d. apply_gate_rule     threshold_distance_ forced to 1.0 past 50 ids (not in the joint
//                            mode)
//  4. gate           association_by_distances: per detection, in list order, the ids and
//                    distances of the tracks within the gate; a gated track's flag false
//  4b. assign        joint mode only, joint_association: each detection keeps at most its
//                    assigned track as its only candidate, or none and so starts a track;
//                    a track's flag is false only if it was assigned
//  5. update         mht_association_det_with_tracks: each track that is the only candidate
//                    of a detection, through tracks_by_id_ (in the joint mode with the
//                    detector's noise); its miss count back to 0
//  6. continue       mht_continuation_tracks: each track whose flag is still true; its miss
//                    count up by one
//  7. birth          mht_inicialization_tracks: a track per detection without candidates;
//                    count_my_tracks_ skips the ids in tracks_by_id_
//  8. remove         mht_remove_tracks_by_probability (in the joint mode also unconfirmed
//                    tracks past their misses); tracks_by_id_ is stale from here on
//  9. confirm        mht_confirm_tracks_by_bool: exit_params_mht_ (in the joint mode without
//                    the tracks past their reported misses)
// 10. propagate      mht_propagation_tracks: kalman_tracks_out_ to the scene,
//                    time_stamp_anterior_ = time_stamp_
// 11. report         return_results_Checkout_with_matlab (console output only)
//
// Scratch contract, from stage 4 to stage 7: both per-detection vectors have one entry per
// detection, element for element of the same length; every candidate id is a live track in
// tracks_by_id_ that the scene knows; every live id has a flag. Stages 5 to 7 rely on this
// and assert it rather than re-check it.

#include "mht.h"

#include "joint_association.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <limits>
#include <utility>

namespace {

constexpr double kInitialDt = 0.05;
constexpr double kDefaultGate = 2.0;
constexpr double kDefaultRemovalThreshold = 0.5;
constexpr unsigned int kFirstId = 1;

// The counter restarts once it has handed out this id...
constexpr unsigned int kLastIdBeforeRestart = 10000;
// ...and the gate tightens for good once this many ids have been handed out.
constexpr unsigned int kIdsBeforeTightGate = 50;
constexpr double kTightGate = 1.0;

// A detection enters the distance with unit, uncorrelated position variance.
constexpr double kDetectionVariance = 1.0;

// A laser people detector's position noise, (5 cm)^2 per axis.
constexpr double kDefaultDetectionVariance = 0.0025;

// Consecutive missed scans in the joint mode: a confirmed track is reported through one,
// an unconfirmed one is removed at its first.
constexpr int kDefaultMaxReportedMisses = 1;
constexpr int kDefaultMaxUnconfirmedMisses = 0;

// Distance beyond any gate, for births and updates without a detection.
constexpr double kNoDetectionDistance = 100.0;

// Bits of Cmht::parameters_set_.
enum Parameter : unsigned int {
  Gate,
  Confirmation,
  Pd,
  BetaFalseTarget,
  BetaNewTarget,
  BetaNoDetection,
  BetaTrackNoConfirmed,
  IncrementNoConfirmed,
};
constexpr unsigned int bit(Parameter p) { return 1U << p; }

using Track_setter = void (Ctrack::*)(double);

void forward(std::list<Ctrack>& tracks, Track_setter set, double value) {
  for (Ctrack& track : tracks) (track.*set)(value);
}

// The constructor defaults of a track, for the manager's parameters before their setters run.
struct Track_defaults {
  double gate, confirmation, pd, beta_ft, beta_nt, beta_no_detection, beta_no_confirmed, increment;
};

const Track_defaults& track_defaults() {
  static const Track_defaults defaults = [] {
    Ctrack track(0);
    return Track_defaults{track.get_threshold_distance_InTrack(),
                          track.get_threshold_confirmation_track_InTrack(),
                          track.get_laser_Pd_InTrack(),
                          track.get_laser_beta_ft_InTrack(),
                          track.get_laser_beta_nt_InTrack(),
                          track.get_laser_beta_no_detection_InTrack(),
                          track.get_laser_beta_track_no_confirmed_InTrack(),
                          track.get_increment_iteration_track_no_confirmed_InTrack()};
  }();
  return defaults;
}

std::size_t flag_index(Ctrack& track) {
  return static_cast<std::size_t>(static_cast<unsigned int>(track.get_idTracker()));
}

// One past the largest live id (0 without tracks).
std::size_t live_id_span(std::list<Ctrack>& tracks) {
  std::size_t span = 0;
  for (Ctrack& track : tracks) span = std::max(span, flag_index(track) + 1);
  return span;
}

// The scene's prediction of a track's person at the scan, if the scene knows it.
bool propagated_pose(Cprediction_bhmip& scene, Ctrack& track, double dt, Spose_cov& pose) {
  Cperson_abstract* person = nullptr;
  if (!scene.find_person(static_cast<unsigned int>(track.get_idTracker()), &person)) return false;
  pose = person->pose_cov_propagation(dt);
  return true;
}

// Before the first track (counting from the second) whose id is not above the new one,
// or at the end. While the counter runs up that is right after the first track.
std::list<Ctrack>::iterator insertion_place(std::list<Ctrack>& tracks, unsigned int new_id) {
  auto place = tracks.begin();
  while (place != tracks.end()) {
    ++place;
    if (place == tracks.end()) break;
    if (static_cast<unsigned int>(place->get_idTracker()) <= new_id) break;
  }
  return place;
}

}  // namespace

Cmht::Cmht()
    : mht_threshold_distance_(track_defaults().gate),
      mht_threshold_confirmation_track_(track_defaults().confirmation),
      mht_laser_Pd_(track_defaults().pd),
      mht_laser_beta_ft_(track_defaults().beta_ft),
      mht_laser_beta_nt_(track_defaults().beta_nt),
      mht_laser_beta_no_detection_(track_defaults().beta_no_detection),
      mht_laser_beta_track_no_confirmed_(track_defaults().beta_no_confirmed),
      mht_increment_iteration_track_no_confirmed_(track_defaults().increment),
      counter_(0),
      dt_(kInitialDt),
      time_stamp_(0.0),
      time_stamp_anterior_(0.0),
      threshold_distance_(kDefaultGate),
      threshold_no_deteccion_(kDefaultRemovalThreshold),
      count_my_tracks_(kFirstId),
      joint_association_(false),
      detection_variance_(kDefaultDetectionVariance),
      max_reported_misses_(kDefaultMaxReportedMisses),
      max_unconfirmed_misses_(kDefaultMaxUnconfirmedMisses),
      console_output_(true),
      parameters_for_new_tracks_(false),
      parameters_set_(0) {}

Cmht::~Cmht() = default;

void Cmht::mht_update(std::vector<Sdetection>& obs) {
  mht_update(obs, obs.empty() ? time_stamp_anterior_ + dt_ : obs.front().time_stamp);
}

void Cmht::mht_update(std::vector<Sdetection>& obs, double time_stamp) {
  // Restarts rather than overflowing after the largest count.
  counter_ = counter_ == std::numeric_limits<int>::max() ? 1 : counter_ + 1;
  if (console_output_) std::cout << "\n iteracion:" << counter_ << std::endl;
  time_stamp_ = time_stamp;
  dt_ = time_stamp_ - time_stamp_anterior_;
  initialization_param_of_associations(obs);
  if (console_output_) std::cout << "\n numero de detecciones:" << obs.size() << std::endl;
  association_by_distances(obs);
  if (joint_association_) joint_association();
  mht_update_tracks(obs);
}

void Cmht::mht_update(const std::vector<Sdetection>& obs) {
  std::vector<Sdetection> copy = obs;
  mht_update(copy);
}

void Cmht::mht_update(const std::vector<Sdetection>& obs, double time_stamp) {
  std::vector<Sdetection> copy = obs;
  mht_update(copy, time_stamp);
}

void Cmht::set_detection_variance(double variance) {
  if (std::isfinite(variance) && variance > 0.0) detection_variance_ = variance;
}

void Cmht::set_max_reported_misses(int misses) {
  if (misses >= 0) max_reported_misses_ = misses;
}

void Cmht::set_max_unconfirmed_misses(int misses) {
  if (misses >= 0) max_unconfirmed_misses_ = misses;
}

int& Cmht::misses(std::size_t id) {
  if (id >= misses_.size()) misses_.resize(id + 1, 0);
  return misses_[id];
}

void Cmht::set_threshold_distance(double threshold_distance) {
  threshold_distance_ = threshold_distance;
  parameters_set_ |= bit(Gate);
  forward(mytracks_list_, &Ctrack::set_threshold_distance_InTrack, threshold_distance_);
}

void Cmht::set_threshold_confirmation_track(double threshold_confirmation_track) {
  mht_threshold_confirmation_track_ = threshold_confirmation_track;
  parameters_set_ |= bit(Confirmation);
  forward(mytracks_list_, &Ctrack::set_threshold_confirmation_track_InTrack,
          mht_threshold_confirmation_track_);
}

void Cmht::set_laser_Pd(double laser_Pd) {
  mht_laser_Pd_ = laser_Pd;
  parameters_set_ |= bit(Pd);
  forward(mytracks_list_, &Ctrack::set_laser_Pd_InTrack, mht_laser_Pd_);
}

void Cmht::set_laser_beta_ft(double laser_beta_ft) {
  mht_laser_beta_ft_ = laser_beta_ft;
  parameters_set_ |= bit(BetaFalseTarget);
  forward(mytracks_list_, &Ctrack::set_laser_beta_ft_InTrack, mht_laser_beta_ft_);
}

void Cmht::set_laser_beta_nt(double laser_beta_nt) {
  mht_laser_beta_nt_ = laser_beta_nt;
  parameters_set_ |= bit(BetaNewTarget);
  forward(mytracks_list_, &Ctrack::set_laser_beta_nt_InTrack, mht_laser_beta_nt_);
}

void Cmht::set_laser_beta_no_detection(double laser_beta_no_detection) {
  mht_laser_beta_no_detection_ = laser_beta_no_detection;
  parameters_set_ |= bit(BetaNoDetection);
  forward(mytracks_list_, &Ctrack::set_laser_beta_no_detection_InTrack,
          mht_laser_beta_no_detection_);
}

void Cmht::set_laser_beta_track_no_confirmed(double laser_beta_track_no_confirmed) {
  mht_laser_beta_track_no_confirmed_ = laser_beta_track_no_confirmed;
  parameters_set_ |= bit(BetaTrackNoConfirmed);
  forward(mytracks_list_, &Ctrack::set_laser_beta_track_no_confirmed_InTrack,
          mht_laser_beta_track_no_confirmed_);
}

void Cmht::set_increment_iteration_track_no_confirmed(
    double increment_iteration_track_no_confirmed) {
  mht_increment_iteration_track_no_confirmed_ = increment_iteration_track_no_confirmed;
  parameters_set_ |= bit(IncrementNoConfirmed);
  forward(mytracks_list_, &Ctrack::set_increment_iteration_track_no_confirmed_InTrack,
          mht_increment_iteration_track_no_confirmed_);
}

void Cmht::initialization_param_of_associations(std::vector<Sdetection>& obs) {
  index_live_tracks();
  reset_scratch(obs);
  restart_id_counter();
  apply_gate_rule();
}

void Cmht::index_live_tracks() {
  // No track is added, removed or renumbered before the births, so this serves the whole
  // update; the first track with an id is the one a walk along the list finds.
  tracks_by_id_.assign(live_id_span(mytracks_list_), nullptr);
  for (Ctrack& track : mytracks_list_) {
    Ctrack*& slot = tracks_by_id_[flag_index(track)];
    if (slot == nullptr) slot = &track;
  }
}

void Cmht::reset_scratch(std::vector<Sdetection>& obs) {
  OneDetection_ntracks_association_.clear();
  OneDetection_ntracks_association_.reserve(obs.size());
  vector_distances_.clear();
  // Sized before the restart, and to the live ids as well: after a restart tracks with
  // ids at or above the small counter are still live and each needs its flag.
  const std::size_t flags = std::max<std::size_t>(count_my_tracks_, tracks_by_id_.size());
  track_no_associated_.clear();
  track_no_associated_.reserve(flags);
  track_no_associated_.assign(flags, true);
}

void Cmht::restart_id_counter() {
  if (count_my_tracks_ > kLastIdBeforeRestart) count_my_tracks_ = kFirstId;
}

void Cmht::apply_gate_rule() {
  // Through the setter, so the live tracks' distance thresholds follow; nothing widens
  // the gate again, and the rule runs before every gating.
  if (!joint_association_ && count_my_tracks_ > kIdsBeforeTightGate)
    set_threshold_distance(kTightGate);
}

void Cmht::association_by_distances(std::vector<Sdetection>& obs) {
  vector_distances_.reserve(obs.size());
  // Every detection's list starts empty and the tracks are visited in list order, so
  // each list still holds its candidates in the order of the track list.
  vector_distances_.resize(obs.size());
  OneDetection_ntracks_association_.resize(obs.size());
  struct Sposition {
    double x, y;
  };
  std::vector<Sposition> positions;
  positions.reserve(obs.size());
  for (const Sdetection& detection : obs) positions.push_back({detection.x, detection.y});
  const double gate = threshold_distance_;

  // Track by track rather than detection by detection: a person's prediction does not
  // change during the pass, so it is asked for once per track, and the inner loop runs
  // over the small array of detections instead of the whole track list.
  for (Ctrack& track : mytracks_list_) {
    Spose_cov predicted;
    if (!propagated_pose(scene_tracks_augur_, track, dt_, predicted)) continue;
    const int id = track.get_idTracker();
    const std::size_t flag = flag_index(track);
    assert(flag < track_no_associated_.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const Spose_cov detection_pose(positions[i].x, positions[i].y, 0.0, 0.0, 0.0, 0.0,
                                     kDetectionVariance, kDetectionVariance, 0.0);
      if (!predicted.cov_dist_may_be_below(detection_pose, gate)) continue;
      const double distance = predicted.cov_dist(detection_pose);
      // Strict, and false for NaN: a non-finite detection gates nothing.
      if (!(distance < gate)) continue;
      track_no_associated_[flag] = false;
      OneDetection_ntracks_association_[i].push_back(id);
      vector_distances_[i].push_back(distance);
    }
  }
}

void Cmht::joint_association() {
  const std::vector<int> chosen =
      assign_jointly(OneDetection_ntracks_association_, vector_distances_);
  // A gated track is carried forward unless it is assigned a detection.
  for (const std::vector<int>& candidates : OneDetection_ntracks_association_) {
    for (const int id : candidates)
      track_no_associated_[static_cast<std::size_t>(static_cast<unsigned int>(id))] = true;
  }
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    std::vector<int>& candidates = OneDetection_ntracks_association_[i];
    std::vector<double>& distances = vector_distances_[i];
    if (chosen[i] == kNoTrack) {
      // Left without a track, it starts one: most often a newcomer beside a tracked person.
      candidates.clear();
      distances.clear();
      continue;
    }
    track_no_associated_[static_cast<std::size_t>(static_cast<unsigned int>(chosen[i]))] = false;
    const std::size_t k = static_cast<std::size_t>(
        std::find(candidates.begin(), candidates.end(), chosen[i]) - candidates.begin());
    assert(k < distances.size());
    const double distance = distances[k];
    candidates.assign(1, chosen[i]);
    distances.assign(1, distance);
  }
}

void Cmht::mht_update_tracks(std::vector<Sdetection>& obs) {
  mht_association_det_with_tracks(obs);
  mht_continuation_tracks(obs);
  mht_inicialization_tracks(obs);
  mht_remove_tracks_by_probability();
  mht_confirm_tracks_by_bool();
  mht_propagation_tracks();
  if (console_output_) return_results_Checkout_with_matlab();
}

void Cmht::mht_association_det_with_tracks(std::vector<Sdetection>& obs) {
  assert(OneDetection_ntracks_association_.size() == obs.size());
  assert(vector_distances_.size() == obs.size());
  for (std::size_t i = 0; i < obs.size(); ++i) {
    const std::vector<int>& candidates = OneDetection_ntracks_association_[i];
    // A detection between several tracks updates none of them.
    if (candidates.size() != 1) continue;
    assert(vector_distances_[i].size() == 1);
    const std::size_t flag =
        static_cast<std::size_t>(static_cast<unsigned int>(candidates.front()));
    assert(flag < tracks_by_id_.size() && tracks_by_id_[flag] != nullptr);
    Ctrack& track = *tracks_by_id_[flag];
    Spose_cov predicted;
    [[maybe_unused]] const bool known = propagated_pose(scene_tracks_augur_, track, dt_, predicted);
    assert(known);
    track.set_laser_distance(vector_distances_[i].front());
    const auto type = static_cast<Ctrack::detection_type>(obs[i].type);
    if (joint_association_) {
      track.update_track(obs[i].returnSpoint(), predicted, type, detection_variance_);
    } else {
      track.update_track(obs[i].returnSpoint(), predicted, type);
    }
    misses(flag) = 0;
  }
}

void Cmht::mht_continuation_tracks(std::vector<Sdetection>& /*obs*/) {
  for (Ctrack& track : mytracks_list_) {
    const std::size_t flag = flag_index(track);
    assert(flag < track_no_associated_.size());
    if (!track_no_associated_[flag]) continue;
    // A track the scene does not know follows the default pose.
    Spose_cov predicted;
    propagated_pose(scene_tracks_augur_, track, dt_, predicted);
    track.set_laser_distance(kNoDetectionDistance);
    track.update_track(predicted, Ctrack::Laser);
    int& count = misses(flag);
    if (count < std::numeric_limits<int>::max()) ++count;
  }
}

void Cmht::mht_inicialization_tracks(std::vector<Sdetection>& obs) {
  const struct {
    Parameter parameter;
    double value;
    Track_setter set;
  } stored[] = {
      {Gate, threshold_distance_, &Ctrack::set_threshold_distance_InTrack},
      {Confirmation, mht_threshold_confirmation_track_,
       &Ctrack::set_threshold_confirmation_track_InTrack},
      {Pd, mht_laser_Pd_, &Ctrack::set_laser_Pd_InTrack},
      {BetaFalseTarget, mht_laser_beta_ft_, &Ctrack::set_laser_beta_ft_InTrack},
      {BetaNewTarget, mht_laser_beta_nt_, &Ctrack::set_laser_beta_nt_InTrack},
      {BetaNoDetection, mht_laser_beta_no_detection_, &Ctrack::set_laser_beta_no_detection_InTrack},
      {BetaTrackNoConfirmed, mht_laser_beta_track_no_confirmed_,
       &Ctrack::set_laser_beta_track_no_confirmed_InTrack},
      {IncrementNoConfirmed, mht_increment_iteration_track_no_confirmed_,
       &Ctrack::set_increment_iteration_track_no_confirmed_InTrack},
  };

  // tracks_by_id_ holds the ids live before these births; only after a restart can the
  // counter meet one of them. Births of this update take increasing ids and cannot collide.
  assert(OneDetection_ntracks_association_.size() == obs.size());
  for (std::size_t i = 0; i < obs.size(); ++i) {
    if (!OneDetection_ntracks_association_[i].empty()) continue;
    while (count_my_tracks_ < tracks_by_id_.size() && tracks_by_id_[count_my_tracks_] != nullptr) {
      ++count_my_tracks_;
    }

    const auto place = insertion_place(mytracks_list_, count_my_tracks_);
    Ctrack track(static_cast<int>(count_my_tracks_));
    ++count_my_tracks_;
    if (parameters_for_new_tracks_) {
      for (const auto& p : stored) {
        if (parameters_set_ & bit(p.parameter)) (track.*p.set)(p.value);
      }
    }
    track.set_laser_distance(kNoDetectionDistance);
    track.ini_track(obs[i].returnSpoint(), static_cast<Ctrack::detection_type>(obs[i].type));
    misses(flag_index(track)) = 0;
    mytracks_list_.insert(place, track);
  }
}

void Cmht::mht_remove_tracks_by_probability() {
  // Collected first so that the walk is not disturbed; a NaN probability is kept.
  std::vector<std::list<Ctrack>::iterator> improbable;
  for (auto it = mytracks_list_.begin(); it != mytracks_list_.end(); ++it) {
    // In the joint mode a track that was never confirmed coasts only briefly: it is most
    // often clutter, and while it lives it can take a real person's detection.
    const bool stale = joint_association_ && !it->get_track_confirmed() &&
                       misses(flag_index(*it)) > max_unconfirmed_misses_;
    if (it->get_probability() < threshold_no_deteccion_ || stale) improbable.push_back(it);
  }
  for (const auto& it : improbable) mytracks_list_.erase(it);
}

void Cmht::mht_confirm_tracks_by_bool() {
  exit_params_mht_.clear();
  for (Ctrack& track : mytracks_list_) {
    if (!track.get_track_confirmed()) continue;
    // Held back, not removed: a track coasting through a few missed scans keeps its id for
    // when its person is detected again, but its guess is not reported as a person.
    if (joint_association_ && misses(flag_index(track)) > max_reported_misses_) continue;
    const Spose_cov estimate = track.get_kalman_update();
    exit_params_mht_.emplace_back(estimate.x, estimate.y, 0.0, 0.0, 0.0, 0.0, estimate.cov_xx,
                                  estimate.cov_yy, estimate.cov_xy, track.get_idTracker(),
                                  track.get_probability());
  }
}

void Cmht::mht_propagation_tracks() {
  kalman_tracks_out_.clear();
  for (Ctrack& track : mytracks_list_) {
    const Spose_cov estimate = track.get_kalman_update();
    kalman_tracks_out_.emplace_back(track.get_idTracker(), time_stamp_, estimate.x, estimate.y, 0.0,
                                    0.0);
  }
  scene_tracks_augur_.update_scene(kalman_tracks_out_);
  time_stamp_anterior_ = time_stamp_;
}

void Cmht::return_results_Checkout_with_matlab() {
  std::printf("\n  ");
  for (std::size_t k = 0; k < exit_params_mht_.size(); ++k) {
    Strack& track = exit_params_mht_[k];
    const Spose_cov pose = track.returnPose_cov();
    std::cout << " STRACKS = tracks que envio fuera! \n " << std::endl;
    std::cout << " id_track:" << track.returnId() << std::endl;
    std::cout << " track confirmado" << std::endl;
    std::cout << " iteration:(num track que envio):" << k << std::endl;
    std::cout << " kalman_state.x:" << pose.x << std::endl;
    std::cout << " kalman_state.y:" << pose.y << std::endl;
    std::cout << " kalman_state.cov_xx:" << pose.cov_xx << std::endl;
    std::cout << " kalman_state.cov_xy:" << pose.cov_xy << std::endl;
    std::cout << " kalman_state.cov_yy:" << pose.cov_yy << std::endl;
    std::cout << " probability:" << track.returnProbability() << std::endl;
  }
  std::puts("\n ");
}
