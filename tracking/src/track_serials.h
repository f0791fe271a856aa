#pragma once
// Serial numbers for confirmed tracks that are never reused. Track ids are: the manager's
// counter starts again after its largest id, and a program that restarts the tracker starts
// it again too, so a person seen later can carry the id of one seen earlier. A serial
// follows one track from the first update that reports it confirmed until the track ends,
// also across updates that do not report it (a coasting track in the joint mode); the next
// track to be reported gets the next serial, however its id compares.
//
// Opt-in and outside the manager: the manager's ids and records stay as they are.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mht.h"

class Ctrack_serials {
 public:
  // The serials of the tracks the latest update of `tracker` reports (get_persons_mht()),
  // in their order. Call it after every update: an id keeps its serial while its track
  // lives, and the manager gives a live track's id to no other track.
  const std::vector<std::uint64_t>& assign(Cmht& tracker) {
    return assign(tracker.get_persons_mht(), tracker.get_live_track_ids());
  }
  // The same from the reported tracks and the ids of all live tracks.
  const std::vector<std::uint64_t>& assign(const std::vector<Strack>& reported,
                                           const std::vector<int>& live_ids);

  // Forgets every id, for a tracker that was restarted; the count goes on.
  void restart() { serial_of_id_.clear(); }

  // The serial the next new track will get (the first is 1).
  std::uint64_t next() const { return next_; }

 private:
  std::uint64_t next_ = 1;
  std::unordered_map<int, std::uint64_t> serial_of_id_;  // live tracks reported at least once
  std::vector<std::uint64_t> serials_;
};
