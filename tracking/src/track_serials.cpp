#include "track_serials.h"

const std::vector<std::uint64_t>& Ctrack_serials::assign(const std::vector<Strack>& tracks) {
  serials_.clear();
  current_.clear();
  for (const Strack& track : tracks) {
    const auto known = previous_.find(track.id);
    // An id reported twice in one update is two tracks: the second gets a serial of its own.
    const bool continues = known != previous_.end() && current_.count(track.id) == 0;
    const std::uint64_t serial = continues ? known->second : next_++;
    current_.emplace(track.id, serial);
    serials_.push_back(serial);
  }
  previous_.swap(current_);
  return serials_;
}
