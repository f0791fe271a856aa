#pragma once
// The crowd sizes of the tracker's benchmarks, shared so an update and its distance floor
// are timed on the same crowds and their figures can be divided.

#include <benchmark/benchmark.h>

namespace bench {

inline void crowd_sizes(benchmark::internal::Benchmark* b) {
  for (int people : {10, 30, 100, 300, 1000}) b->Arg(people);
}

inline void dense_crowd_sizes(benchmark::internal::Benchmark* b) {
  for (int people : {30, 1000}) b->Arg(people);
}

}  // namespace bench
