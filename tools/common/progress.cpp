/*
 * Writes each report as a flushed line once the quiet period since construction has passed; the
 * steady clock keeps system time changes out of the elapsed seconds.
 */
#include "progress.h"

#include <iostream>

void Progress::report(std::size_t done, std::size_t total, const std::string& what) {
  constexpr std::chrono::seconds kQuietPeriod{1};
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  if (elapsed < kQuietPeriod) return;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  std::cerr << task_ << ": " << done << '/' << total << ' ' << what << " ("
            << static_cast<int>(seconds) << " s)" << std::endl;
}
