#include "track_serials.h"

#include <unordered_set>

const std::vector<std::uint64_t>& Ctrack_serials::assign(const std::vector<Strack>& reported,
                                                         const std::vector<int>& live_ids) {
  // A track that ended takes its serial with it; its id may come back for another.
  const std::unordered_set<int> live(live_ids.begin(), live_ids.end());
  for (auto it = serial_of_id_.begin(); it != serial_of_id_.end();)
    it = live.count(it->first) ? std::next(it) : serial_of_id_.erase(it);
  serials_.clear();
  std::unordered_set<int> seen;
  for (const Strack& track : reported) {
    // An id reported twice in one update is two tracks: the second gets a serial of its own.
    const bool repeated = !seen.insert(track.id).second;
    const auto known = serial_of_id_.find(track.id);
    if (known != serial_of_id_.end() && !repeated) {
      serials_.push_back(known->second);
      continue;
    }
    serials_.push_back(next_);
    if (!repeated) serial_of_id_[track.id] = next_;
    ++next_;
  }
  return serials_;
}
