// Counts the heap allocations of steady-state updates. Replacing the global operator new
// here counts for the whole test program, but only while a count is running.

#include "mht.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

namespace {
void* counted_malloc(std::size_t size) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

// Every plain form, so that no memory from another allocator reaches the free below (the
// aligned forms keep their own pairs).
void* operator new(std::size_t size) {
  if (void* p = counted_malloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_malloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_malloc(size);
}
// GCC takes free after the replaced new for a mismatch; here it is the matching pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// People walking in parallel lines, each seen in every scan, some also missed now and
// then: tracks are updated and carried forward, none is born or removed.
std::vector<Sdetection> scan(int k, bool with_misses) {
  std::vector<Sdetection> batch;
  for (int person = 0; person < 8; ++person) {
    if (with_misses && person == k % 8) continue;
    batch.emplace_back(0.05 * k, 3.0 * person, 0.1 * k, 0, 1.0);
  }
  return batch;
}

TEST(CmhtAllocations, SteadyUpdatesAllocateNothing) {
  Cmht mht;
  mht.set_console_output(false);
  std::vector<std::vector<Sdetection>> scans;
  for (int k = 0; k < 80; ++k) scans.push_back(scan(k, k >= 40));
  // Warm-up: births, confirmation, every scratch vector at its size.
  for (int k = 0; k < 40; ++k) mht.mht_update(scans[k]);
  ASSERT_EQ(mht.get_number_of_tracks(), 8U);
  ASSERT_EQ(mht.get_persons_mht().size(), 8U);
  // The count sees the allocations of this program.
  counting = true;
  std::vector<double>* control = new std::vector<double>(3);
  counting = false;
  delete control;
  ASSERT_EQ(allocations.load(), 2);

  allocations = 0;
  counting = true;
  for (int k = 40; k < 80; ++k) mht.mht_update(scans[k]);
  counting = false;
  EXPECT_EQ(mht.get_number_of_tracks(), 8U);
  EXPECT_EQ(allocations.load(), 0);
}

// Clutter: two detections per scan far from everyone and from each other's last places,
// each starting a track that dies a few scans later.
std::vector<Sdetection> cluttered_scan(int k) {
  std::vector<Sdetection> batch = scan(k, false);
  for (int c = 0; c < 2; ++c) {
    const double angle = 2.399963 * (2 * k + c);  // the golden angle: never the same place
    batch.emplace_back(40.0 + 15.0 * std::cos(angle), 40.0 + 15.0 * std::sin(angle), 0.1 * k, 0,
                       1.0);
  }
  return batch;
}

TEST(CmhtAllocations, BirthsAndRemovalsAllocateNothingOnceWarm) {
  Cmht mht;
  mht.set_console_output(false);
  // Warm-up past a restart of the id counter: the tables by id at their largest, removed
  // tracks and forgotten persons kept for the births.
  constexpr int kWarmUp = 6000;
  for (int k = 0; k < kWarmUp; ++k) mht.mht_update(cluttered_scan(k));
  std::vector<std::vector<Sdetection>> scans;
  for (int k = kWarmUp; k < kWarmUp + 100; ++k) scans.push_back(cluttered_scan(k));
  allocations = 0;
  counting = true;
  for (auto& batch : scans) mht.mht_update(batch);
  counting = false;
  EXPECT_GT(mht.get_number_of_tracks(), 8U);  // clutter tracks alive beside the walkers
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
