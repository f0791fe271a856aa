#pragma once
// Per-track records the manager keeps by id: ids are handed out in order from a counter that
// restarts, so a vector grown on first use is the whole index.

#include <cstddef>
#include <vector>

#include "track.h"

namespace id_table {

// A track's id as an index; the unsigned cast keeps a negative id from widening to a huge one.
inline std::size_t index(Ctrack& track) {
  return static_cast<std::size_t>(static_cast<unsigned int>(track.get_idTracker()));
}

// The record of id, value-initialised the first time the table reaches it.
template <class Record>
Record& slot(std::vector<Record>& table, std::size_t id) {
  if (id >= table.size()) table.resize(id + 1, Record{});
  return table[id];
}

}  // namespace id_table
