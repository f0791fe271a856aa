// The joint mode's id handover (set_handover_speed in mht.h): a track confirmed in this
// update continues the id of a confirmed track that lost its person just before its birth.

#include "mht.h"

#include "id_table.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <list>

void Cmht::set_handover_speed(double speed) {
  if (std::isfinite(speed) && speed >= 0.0) handover_speed_ = speed;
}

void Cmht::set_handover_max_misses(int misses) {
  if (misses >= 0) handover_max_misses_ = misses;
}

void Cmht::record_confirmations() {
  if (!joint_association_ || !(handover_speed_ > 0.0)) return;
  confirmed_before_.assign(gated_tracks_.size(), false);
  for (std::size_t t = 0; t < gated_tracks_.size(); ++t)
    confirmed_before_[t] = gated_tracks_[t].track->get_track_confirmed();
}

// Recorded in the joint mode whether or not the handover is on, so that switching it on
// finds every live track's last update; the velocity only while it is on.
void Cmht::record_detection_update(Ctrack& track) {
  const Spose_cov estimate = track.get_kalman_update();
  Ssighting seen{time_stamp_, estimate.x, estimate.y, 0.0, 0.0, counter_};
  // The velocity the scene predicted for this scan, the one the track was following (the
  // velocity after the update, measured, hands over worse).
  if (handover_speed_ > 0.0)
    scene_tracks_augur_.predict_velocity(static_cast<unsigned int>(track.get_idTracker()), dt_,
                                         seen.vx, seen.vy);
  id_table::slot(last_updates_, id_table::index(track)) = seen;
}

void Cmht::record_birth(Ctrack& track, const Sdetection& detection) {
  if (!joint_association_) return;
  const Ssighting start{time_stamp_, detection.x, detection.y, 0.0, 0.0, counter_};
  id_table::slot(birth_sightings_, id_table::index(track)) = start;
  id_table::slot(last_updates_, id_table::index(track)) = start;
}

void Cmht::hand_over_ids() {
  if (!joint_association_ || !(handover_speed_ > 0.0)) return;
  assert(confirmed_before_.size() == gated_tracks_.size());
  handovers_.clear();
  // The older side: confirmed tracks not updated in this scan. The pairs weighed are these
  // times the tracks confirmed now, both few but in a crowd that shifted out of its gates.
  coasting_.clear();
  for (std::size_t o = 0; o < gated_tracks_.size(); ++o) {
    if (!confirmed_before_[o]) continue;
    const Ssighting& seen = id_table::slot(last_updates_, id_table::index(*gated_tracks_[o].track));
    if (seen.scan != 0 && seen.scan != counter_) coasting_.push_back(o);
  }
  if (coasting_.empty()) return;
  for (std::size_t n = 0; n < gated_tracks_.size(); ++n) {
    Ctrack& newer = *gated_tracks_[n].track;
    if (confirmed_before_[n] || !newer.get_track_confirmed()) continue;
    const Ssighting born = id_table::slot(birth_sightings_, id_table::index(newer));
    if (born.scan == 0) continue;
    for (const std::size_t o : coasting_) {
      const Ssighting seen =
          id_table::slot(last_updates_, id_table::index(*gated_tracks_[o].track));
      // Scans the older track had missed by the birth; an older track updated at or after
      // the birth follows someone else. (After the update counter restarts the difference
      // is negative once, and that scan hands nothing over.)
      const long long missed = static_cast<long long>(born.scan) - seen.scan;
      if (missed < 1 || missed > handover_max_misses_) continue;
      // Scan times and estimates that are not finite hand nothing over (the comparisons are
      // false for NaN), so every ratio below is finite and the sort well defined.
      const double elapsed = born.time - seen.time;
      const double reach = handover_speed_ * elapsed;
      if (!(elapsed > 0.0) || !std::isfinite(reach)) continue;
      const double off =
          std::hypot(born.x - (seen.x + seen.vx * elapsed), born.y - (seen.y + seen.vy * elapsed));
      if (off <= reach) handovers_.push_back(Shandover{off / reach, n, o});
    }
  }
  if (handovers_.empty()) return;

  std::stable_sort(
      handovers_.begin(), handovers_.end(),
      [](const Shandover& a, const Shandover& b) { return a.reach_used < b.reach_used; });
  std::vector<bool> taken(gated_tracks_.size(), false);
  for (const Shandover& h : handovers_) {
    if (taken[h.newer] || taken[h.older]) continue;
    taken[h.newer] = taken[h.older] = true;
    Ctrack& newer = *gated_tracks_[h.newer].track;
    const Ctrack* older = gated_tracks_[h.older].track;
    const std::size_t new_id = id_table::index(newer);
    const std::size_t old_id = id_table::index(*gated_tracks_[h.older].track);
    // Everything kept per id follows the track to its new id (a record added per id in
    // mht.h belongs here too).
    misses(old_id) = misses(new_id);
    detections(old_id) = detections(new_id);
    implausible_start(old_id) = implausible_start(new_id);
    id_table::slot(last_updates_, old_id) = id_table::slot(last_updates_, new_id);
    id_table::slot(birth_sightings_, old_id) = id_table::slot(birth_sightings_, new_id);
    newer.set_idTracker(static_cast<int>(old_id));
    // The scene's person follows the track: its motion is the one the detections show.
    scene_tracks_augur_.rename_person(static_cast<unsigned int>(new_id),
                                      static_cast<unsigned int>(old_id));
    const auto it = std::find_if(mytracks_list_.begin(), mytracks_list_.end(),
                                 [older](const Ctrack& track) { return &track == older; });
    assert(it != mytracks_list_.end());
    mytracks_list_.erase(it);
  }
}
