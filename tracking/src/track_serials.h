#pragma once
// Serial numbers for confirmed tracks that are never reused. Track ids are: the manager's
// counter starts again after its largest id, and a program that restarts the tracker starts
// it again too, so a person seen later can carry the id of one seen earlier. A serial
// follows one track from the first update that reports it confirmed to the last; the next
// track to appear gets the next serial, however its id compares.
//
// Opt-in and outside the manager: the manager's ids and records stay as they are.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mhtStructs.h"

class Ctrack_serials {
 public:
  // The serials of `tracks` (the confirmed tracks of one update, as get_persons_mht() gives
  // them), in their order. A track keeps its serial while its id is reported in consecutive
  // updates: a confirmed track stays confirmed until it is removed, and an id is never
  // given to a new track while the old one lives.
  const std::vector<std::uint64_t>& assign(const std::vector<Strack>& tracks);

  // Forgets which ids the last update reported, for a tracker that was restarted; the
  // count goes on.
  void restart() { previous_.clear(); }

  // The serial the next new track will get (the first is 1).
  std::uint64_t next() const { return next_; }

 private:
  std::uint64_t next_ = 1;
  std::unordered_map<int, std::uint64_t> previous_;
  std::unordered_map<int, std::uint64_t> current_;
  std::vector<std::uint64_t> serials_;
};
