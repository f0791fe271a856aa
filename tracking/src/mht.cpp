// One update runs these stages in order; each reads what the earlier ones wrote.
//
//  1. count          counter_ += 1                           (prints the iteration)
//  2. clock          time_stamp_, dt_ from the scan time and time_stamp_anterior_
//  3. prepare        initialization_param_of_associations:
//     a. index_live_tracks   tracks_by_id_: the first track of the list with each live id
//     b. reset_scratch       candidates_ one empty entry per detection
//     c. restart_id_counter  count_my_tracks_ back to 1 past the last id
//     d. apply_gate_rule     threshold_distance_ forced to 1.0 past 50 ids (not in the joint
//                            mode)
//  4. gate           association_by_distances: gated_tracks_, the live tracks in list order
//                    with the scene's predictions; per detection in candidates_ the number
//                    of tracks within its gate (0, 1, or 2 for more) and the first one with
//                    its distance; gated set for every track within some detection's gate.
//                    In the joint mode instead each detection's nearest gated pairs (up
//                    to kMaxJointCandidates of the first kMaxJointMeetings), into
//                    joint_candidates_ and joint_distances_, a coasting confirmed track's
//                    gate widened and its distances shrunk by coast_scale
//  4b. assign        joint mode only, joint_association: candidates_ from the assignment,
//                    each detection with its assigned track as its only candidate, or none
//                    and so starts a track; gated set only for the assigned tracks
//  5. update         mht_association_det_with_tracks: each track that is the only candidate
//                    of a detection (in the joint mode with the detector's noise); its miss
//                    count back to 0 (in the joint mode its detection count up, its second
//                    detection weighed against the birth speed limit, the exit margin's
//                    box grown by a confirmed track's detection)
//  6. continue       mht_continuation_tracks: each track not gated; its miss count up by one
//  7. birth          mht_inicialization_tracks: a track per detection without candidates;
//                    count_my_tracks_ skips the ids in tracks_by_id_
//  7b. hand over     joint mode with a handover speed only, hand_over_ids: a track confirmed
//                    in this update takes the id of a coasting track it continues, which
//                    ends; the scratch is stale from here on
//  8. remove         mht_remove_tracks_by_probability (in the joint mode also unconfirmed
//                    tracks past their misses)
//  9. confirm        mht_confirm_tracks_by_bool: exit_params_mht_ (in the joint mode without
//                    the tracks past their reported misses, the coasting ones seen too
//                    rarely or heading out of the exit margin's box, and, until their third
//                    detection, those whose start was faster than the birth speed limit)
// 10. propagate      mht_propagation_tracks: kalman_tracks_out_ to the scene,
//                    time_stamp_anterior_ = time_stamp_
// 11. report         return_results_Checkout_with_matlab (console output only)
//
// Scratch contract, from stage 4 to stage 7b: candidates_ has one entry per detection;
// gated_tracks_ holds every live track in list order (the births of stage 7 come after
// it); a candidate's index points into it at a track the scene knows. Stages 5 to 7b rely
// on this and assert it rather than re-check it.
//
// Gating counts only as far as the rule reads (none, one, several), so a detection with
// two candidates is closed in the grid and met again only by tracks that no detection has
// gated yet. The grid changes which pairs are measured, never a distance or a decision.

#include "mht.h"

#include "id_table.h"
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

// Gated tracks the joint mode keeps per detection, the nearest of those it meets, and the
// gated tracks a detection meets before it is closed in the grid: they bound the mode's
// memory and gating time in a crowd packed inside each other's gates. Pedestrian scenes
// stay far below both (at most 8 gated tracks per detection in the recorded data), so
// they change nothing there.
constexpr std::size_t kMaxJointCandidates = 32;
constexpr std::size_t kMaxJointMeetings = 4 * kMaxJointCandidates;

// Consecutive missed scans in the joint mode: a confirmed track is reported through one,
// an unconfirmed one is removed at its first.
constexpr int kDefaultMaxReportedMisses = 1;
constexpr int kDefaultMaxUnconfirmedMisses = 0;
// The id handover reaches a track that lost its person at the new track's birth scan.
constexpr int kDefaultHandoverMaxMisses = 1;

// The birth speed limit's allowance for noise, in standard deviations of the difference of
// two detections; and the detections from which a track with an implausible start is
// reported after all.
constexpr double kNoiseSpread = 2.0;
constexpr int kDetectionsPastImplausibleStart = 3;

// Removed tracks kept for births to reuse: more than a scan's births in the crowds measured,
// few enough that a crowd that has left holds little memory.
constexpr std::size_t kMaxSpareTracks = 256;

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

// One past the largest live id (0 without tracks).
std::size_t live_id_span(std::list<Ctrack>& tracks) {
  std::size_t span = 0;
  for (Ctrack& track : tracks) span = std::max(span, id_table::index(track) + 1);
  return span;
}

// The scene's prediction of a track's person at the scan, if the scene knows it: the
// position and covariance of its pose_cov_propagation, the only parts gating reads.
bool propagated_pose(Cprediction_bhmip& scene, Ctrack& track, double dt, Spose_cov& pose) {
  return scene.predict_position(static_cast<unsigned int>(track.get_idTracker()), dt, pose);
}

// The candidate count at which a detection updates nothing: two or more.
constexpr unsigned char kSeveral = 2;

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
      seen_x_min_(std::numeric_limits<double>::infinity()),
      seen_x_max_(-std::numeric_limits<double>::infinity()),
      seen_y_min_(std::numeric_limits<double>::infinity()),
      seen_y_max_(-std::numeric_limits<double>::infinity()),
      joint_association_(false),
      detection_variance_(kDefaultDetectionVariance),
      max_reported_misses_(kDefaultMaxReportedMisses),
      max_unconfirmed_misses_(kDefaultMaxUnconfirmedMisses),
      coast_gate_growth_(0.0),
      confirmed_gate_scale_(1.0),
      min_coast_report_detections_(0),
      birth_speed_limit_(0.0),
      exit_margin_(0.0),
      joint_likelihood_cost_(false),
      handover_speed_(0.0),
      handover_max_misses_(kDefaultHandoverMaxMisses),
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

void Cmht::set_coast_gate_growth(double growth) {
  if (std::isfinite(growth) && growth >= 0.0) coast_gate_growth_ = growth;
}

void Cmht::set_confirmed_gate_scale(double scale) {
  if (std::isfinite(scale) && scale >= 1.0) confirmed_gate_scale_ = scale;
}

int& Cmht::misses(std::size_t id) { return id_table::slot(misses_, id); }

void Cmht::set_min_coast_report_detections(int detections) {
  if (detections >= 0) min_coast_report_detections_ = detections;
}

int& Cmht::detections(std::size_t id) { return id_table::slot(detections_, id); }

void Cmht::set_birth_speed_limit(double speed) {
  if (std::isfinite(speed) && speed >= 0.0) birth_speed_limit_ = speed;
}

char& Cmht::implausible_start(std::size_t id) { return id_table::slot(implausible_starts_, id); }

void Cmht::set_exit_margin(double margin) {
  if (std::isfinite(margin) && margin >= 0.0) exit_margin_ = margin;
}

Cmht::Ssighting& Cmht::last_update(std::size_t id) { return id_table::slot(last_updates_, id); }

Cmht::Ssighting& Cmht::birth_sighting(std::size_t id) {
  return id_table::slot(birth_sightings_, id);
}

bool Cmht::leaving_seen_area(const Spose_cov& estimate, const Ssighting& last) const {
  // Before any confirmed detection the box has no edge (its bounds are infinite), and a
  // track not updated since the mode was switched on has no heading.
  if (!(seen_x_min_ <= seen_x_max_) || last.scan == 0) return false;
  const double vx = estimate.x - last.x;
  const double vy = estimate.y - last.y;
  return (vx < 0.0 && estimate.x < seen_x_min_ + exit_margin_) ||
         (vx > 0.0 && estimate.x > seen_x_max_ - exit_margin_) ||
         (vy < 0.0 && estimate.y < seen_y_min_ + exit_margin_) ||
         (vy > 0.0 && estimate.y > seen_y_max_ - exit_margin_);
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
  // The array spans the ids, which run far ahead of the live tracks: clear only the
  // slots the previous update filled.
  for (const std::size_t id : indexed_ids_) {
    if (id < tracks_by_id_.size()) tracks_by_id_[id] = nullptr;
  }
  indexed_ids_.clear();
  tracks_by_id_.resize(live_id_span(mytracks_list_), nullptr);
  for (Ctrack& track : mytracks_list_) {
    Ctrack*& slot = tracks_by_id_[id_table::index(track)];
    if (slot == nullptr) {
      slot = &track;
      indexed_ids_.push_back(id_table::index(track));
    }
  }
}

void Cmht::reset_scratch(std::vector<Sdetection>& obs) {
  candidates_.assign(obs.size(), Scandidates{0, 0.0, 0});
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
  const double gate = threshold_distance_;
  gated_tracks_.clear();
  gate_widths_.clear();
  for (Ctrack& track : mytracks_list_) {
    Sgated_track entry{&track, Spose_cov(), {}, false, false};
    entry.known = propagated_pose(scene_tracks_augur_, track, dt_, entry.predicted);
    if (entry.known) {
      entry.gate =
          Cgate_grid::gate_box(entry.predicted, kDetectionVariance, gate * coast_scale(track));
      // Cells about as wide as a typical gate.
      const double half_width =
          std::max(entry.gate.x_max - entry.gate.x_min, entry.gate.y_max - entry.gate.y_min) / 2.0;
      if (std::isfinite(half_width)) gate_widths_.push_back(half_width);
    }
    gated_tracks_.push_back(entry);
  }
  if (joint_association_) {
    // Every detection's list starts empty and the tracks are visited in list order, so
    // each list holds its candidates in the order of the track list.
    // Cleared rather than rebuilt, so that each list keeps its room from scan to scan.
    const auto reset = [](auto& lists, std::size_t n) {
      lists.resize(n);
      for (auto& list : lists) list.clear();
    };
    reset(joint_candidates_, obs.size());
    reset(joint_distances_, obs.size());
    reset(joint_costs_, joint_likelihood_cost_ ? obs.size() : 0);
    joint_meetings_.assign(obs.size(), 0);
  }
  // No distance is below a gate that is not positive (NaN included).
  if (!(gate > 0.0)) return;

  double cell = 0.0;
  if (!gate_widths_.empty()) {
    const auto middle = gate_widths_.begin() + static_cast<std::ptrdiff_t>(gate_widths_.size() / 2);
    std::nth_element(gate_widths_.begin(), middle, gate_widths_.end());
    cell = *middle;
  }
  gate_grid_.build(obs, cell);

  for (std::size_t t = 0; t < gated_tracks_.size(); ++t) {
    Sgated_track& entry = gated_tracks_[t];
    if (!entry.known) continue;
    const Spose_cov& predicted = entry.predicted;
    const double scale = coast_scale(*entry.track);
    // With the likelihood cost a pair weighs d^2 + ln det S, S the covariance of the distance:
    // an uncertain track is near everything in d alone and would otherwise take its
    // neighbours' detections. A coasting track's widened reach leaves S as it is (measured:
    // scaling S with it costs identities).
    double log_det = 0.0;
    if (joint_likelihood_cost_) {
      const double w = Spose_cov::kOtherCovarianceWeight * kDetectionVariance;
      const double sxx = predicted.cov_xx + w;
      const double syy = predicted.cov_yy + w;
      log_det = std::log(sxx * syy - predicted.cov_xy * predicted.cov_xy);
    }
    const auto distance_within_gate = [&](std::size_t i, double& distance) {
      const Spose_cov detection_pose(obs[i].x, obs[i].y, 0.0, 0.0, 0.0, 0.0, kDetectionVariance,
                                     kDetectionVariance, 0.0);
      if (!predicted.cov_dist_may_be_below(detection_pose, gate * scale)) return false;
      distance = predicted.cov_dist(detection_pose) / scale;
      // Strict, and false for NaN: a non-finite detection gates nothing.
      return distance < gate;
    };
    if (joint_association_) {
      // The assignment weighs every pair kept, so a detection is closed only at the bound.
      gate_grid_.visit_open(entry.gate, [&](std::size_t i) {
        double distance = 0.0;
        if (!distance_within_gate(i, distance)) return false;
        entry.gated = true;
        keep_nearest_candidate(i, entry.track->get_idTracker(), distance,
                               distance * distance + log_det);
        return ++joint_meetings_[i] >= kMaxJointMeetings;
      });
      continue;
    }
    gate_grid_.visit_open(entry.gate, [&](std::size_t i) {
      double distance = 0.0;
      if (!distance_within_gate(i, distance)) return false;
      entry.gated = true;
      Scandidates& c = candidates_[i];
      if (c.count == 0) {
        c.first = t;
        c.first_distance = distance;
      }
      ++c.count;
      return c.count >= kSeveral;
    });
    // The closed detections only matter to a track that is not gated yet.
    if (!entry.gated) {
      entry.gated = gate_grid_.find_closed(entry.gate, [&](std::size_t i) {
        double distance = 0.0;
        return distance_within_gate(i, distance);
      });
    }
  }
}

void Cmht::keep_nearest_candidate(std::size_t i, int id, double distance, double cost) {
  std::vector<int>& ids = joint_candidates_[i];
  std::vector<double>& distances = joint_distances_[i];
  if (ids.size() < kMaxJointCandidates) {
    ids.push_back(id);
    distances.push_back(distance);
    if (joint_likelihood_cost_) joint_costs_[i].push_back(cost);
    return;
  }
  // Full: the pair replaces the farthest one kept, by the cost the assignment weighs. A
  // cost that is not finite is never used, so it goes first and never comes in.
  const std::vector<double>& weighed = joint_likelihood_cost_ ? joint_costs_[i] : distances;
  const double incoming = joint_likelihood_cost_ ? cost : distance;
  if (!std::isfinite(incoming)) return;
  std::size_t worst = 0;
  for (std::size_t k = 0; k < weighed.size(); ++k) {
    if (!std::isfinite(weighed[k])) {
      worst = k;
      break;
    }
    if (weighed[k] > weighed[worst]) worst = k;
  }
  if (std::isfinite(weighed[worst]) && !(incoming < weighed[worst])) return;
  ids[worst] = id;
  distances[worst] = distance;
  if (joint_likelihood_cost_) joint_costs_[i][worst] = cost;
}

double Cmht::coast_scale(Ctrack& track) {
  // In the joint mode a confirmed track reaches further, more so while coasting: its person
  // may have turned or sped up while unseen. Exactly 1 otherwise.
  if (!joint_association_ || !track.get_track_confirmed()) return 1.0;
  return confirmed_gate_scale_ +
         coast_gate_growth_ * static_cast<double>(misses(id_table::index(track)));
}

void Cmht::joint_association() {
  const std::vector<int> chosen =
      assign_jointly(joint_candidates_, joint_likelihood_cost_ ? joint_costs_ : joint_distances_);
  joint_entry_by_id_.assign(tracks_by_id_.size(), 0);
  for (std::size_t t = 0; t < gated_tracks_.size(); ++t) {
    // A gated track is carried forward unless it is assigned a detection.
    gated_tracks_[t].gated = false;
    joint_entry_by_id_[id_table::index(*gated_tracks_[t].track)] = t;
  }
  assert(chosen.size() == candidates_.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    // Left without a track, a detection starts one: most often a newcomer beside a
    // tracked person.
    if (chosen[i] == kNoTrack) continue;
    const std::vector<int>& ids = joint_candidates_[i];
    const std::size_t k =
        static_cast<std::size_t>(std::find(ids.begin(), ids.end(), chosen[i]) - ids.begin());
    assert(k < joint_distances_[i].size());
    const std::size_t t =
        joint_entry_by_id_[static_cast<std::size_t>(static_cast<unsigned int>(chosen[i]))];
    gated_tracks_[t].gated = true;
    candidates_[i] = Scandidates{t, joint_distances_[i][k], 1};
  }
}

void Cmht::mht_update_tracks(std::vector<Sdetection>& obs) {
  record_confirmations();
  mht_association_det_with_tracks(obs);
  mht_continuation_tracks(obs);
  mht_inicialization_tracks(obs);
  hand_over_ids();
  mht_remove_tracks_by_probability();
  mht_confirm_tracks_by_bool();
  mht_propagation_tracks();
  if (console_output_) return_results_Checkout_with_matlab();
}

void Cmht::mht_association_det_with_tracks(std::vector<Sdetection>& obs) {
  assert(candidates_.size() == obs.size());
  for (std::size_t i = 0; i < obs.size(); ++i) {
    const Scandidates& c = candidates_[i];
    // A detection between several tracks updates none of them.
    if (c.count != 1) continue;
    assert(c.first < gated_tracks_.size() && gated_tracks_[c.first].known);
    const Sgated_track& entry = gated_tracks_[c.first];
    Ctrack& track = *entry.track;
    track.set_laser_distance(c.first_distance);
    const auto type = static_cast<Ctrack::detection_type>(obs[i].type);
    if (joint_association_) {
      track.update_track(obs[i].returnSpoint(), entry.predicted, type, detection_variance_);
      if (exit_margin_ > 0.0 && track.get_track_confirmed() && std::isfinite(obs[i].x) &&
          std::isfinite(obs[i].y)) {
        seen_x_min_ = std::min(seen_x_min_, obs[i].x);
        seen_x_max_ = std::max(seen_x_max_, obs[i].x);
        seen_y_min_ = std::min(seen_y_min_, obs[i].y);
        seen_y_max_ = std::max(seen_y_max_, obs[i].y);
      }
      int& count = detections(id_table::index(track));
      if (count == 1 && birth_speed_limit_ > 0.0) {
        const Ssighting& start = birth_sighting(id_table::index(track));
        const double reach = birth_speed_limit_ * std::fabs(time_stamp_ - start.time) +
                             kNoiseSpread * std::sqrt(2.0 * detection_variance_);
        // Not within reach, NaN included; a track born before the mode was switched on has
        // no birth to measure from.
        implausible_start(id_table::index(track)) =
            start.scan != 0 && !(std::hypot(obs[i].x - start.x, obs[i].y - start.y) <= reach);
      }
      if (count < std::numeric_limits<int>::max()) ++count;
      record_detection_update(track);
    } else {
      track.update_track(obs[i].returnSpoint(), entry.predicted, type);
    }
    misses(id_table::index(track)) = 0;
  }
}

void Cmht::mht_continuation_tracks(std::vector<Sdetection>& /*obs*/) {
  assert(gated_tracks_.size() == mytracks_list_.size());
  for (const Sgated_track& entry : gated_tracks_) {
    if (entry.gated) continue;
    // A track the scene does not know follows the default pose.
    Ctrack& track = *entry.track;
    track.set_laser_distance(kNoDetectionDistance);
    track.update_track(entry.predicted, Ctrack::Laser);
    int& count = misses(id_table::index(track));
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
  assert(candidates_.size() == obs.size());
  for (std::size_t i = 0; i < obs.size(); ++i) {
    if (candidates_[i].count != 0) continue;
    while (count_my_tracks_ < tracks_by_id_.size() && tracks_by_id_[count_my_tracks_] != nullptr) {
      ++count_my_tracks_;
    }

    // Built in its place in the list rather than copied there, in the node of a removed
    // track when there is one: the result is the same.
    const auto place = insertion_place(mytracks_list_, count_my_tracks_);
    std::list<Ctrack>::iterator born;
    if (spare_tracks_.empty()) {
      born = mytracks_list_.emplace(place, static_cast<int>(count_my_tracks_));
    } else {
      born = spare_tracks_.begin();
      mytracks_list_.splice(place, spare_tracks_, born);
      born->restart(static_cast<int>(count_my_tracks_));
    }
    Ctrack& track = *born;
    ++count_my_tracks_;
    if (parameters_for_new_tracks_) {
      for (const auto& p : stored) {
        if (parameters_set_ & bit(p.parameter)) (track.*p.set)(p.value);
      }
    }
    track.set_laser_distance(kNoDetectionDistance);
    track.ini_track(obs[i].returnSpoint(), static_cast<Ctrack::detection_type>(obs[i].type));
    misses(id_table::index(track)) = 0;
    if (joint_association_) {
      detections(id_table::index(track)) = 1;
      implausible_start(id_table::index(track)) = 0;
    }
    record_birth(track, obs[i]);
  }
}

void Cmht::mht_remove_tracks_by_probability() {
  // Erasing a list node disturbs no other, so one walk decides and erases; a NaN
  // probability is kept.
  for (auto it = mytracks_list_.begin(); it != mytracks_list_.end();) {
    // In the joint mode a track that was never confirmed coasts only briefly: it is most
    // often clutter, and while it lives it can take a real person's detection.
    const bool stale = joint_association_ && !it->get_track_confirmed() &&
                       misses(id_table::index(*it)) > max_unconfirmed_misses_;
    if (it->get_probability() < threshold_no_deteccion_ || stale) {
      if (spare_tracks_.size() < kMaxSpareTracks) {
        const auto removed = it++;
        spare_tracks_.splice(spare_tracks_.begin(), mytracks_list_, removed);
      } else {
        it = mytracks_list_.erase(it);
      }
    } else {
      ++it;
    }
  }
}

void Cmht::mht_confirm_tracks_by_bool() {
  exit_params_mht_.clear();
  for (Ctrack& track : mytracks_list_) {
    if (!track.get_track_confirmed()) continue;
    // Held back, not removed: a track coasting through a few missed scans keeps its id for
    // when its person is detected again, but its guess is not reported as a person.
    if (joint_association_) {
      const int missed = misses(id_table::index(track));
      if (missed > max_reported_misses_) continue;
      // A track confirmed on little evidence is as likely clutter as a person: its guess
      // while unseen is not reported.
      const int seen = detections(id_table::index(track));
      if (missed > 0 && seen < min_coast_report_detections_) continue;
      // Unseen at the edge of where people have been seen, heading out: most likely gone.
      if (missed > 0 && exit_margin_ > 0.0 &&
          leaving_seen_area(track.get_kalman_update(), last_update(id_table::index(track))))
        continue;
      // Two detections farther apart than a walk are more often two clutter points.
      if (seen < kDetectionsPastImplausibleStart && birth_speed_limit_ > 0.0 &&
          implausible_start(id_table::index(track)))
        continue;
    }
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

std::vector<int> Cmht::get_live_track_ids() const {
  std::vector<int> ids;
  ids.reserve(mytracks_list_.size());
  // get_idTracker() only reads, but is declared without const.
  for (const Ctrack& track : mytracks_list_)
    ids.push_back(const_cast<Ctrack&>(track).get_idTracker());
  return ids;
}
