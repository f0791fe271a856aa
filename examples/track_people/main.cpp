// Two people walk side by side along x, seen by a laser people detector ten times a second;
// the tracker follows them and the program prints the confirmed tracks every second.
#include <strider/mht.h>
#include <strider/mhtStructs.h>
#include <strider/track.h>

#include <cstdio>

int main() {
  constexpr double kScanPeriod = 0.1;  // s
  constexpr double kSpeed = 1.2;       // m/s
  constexpr int kScans = 40;

  Cmht tracker;
  tracker.set_console_output(false);               // no report on every update
  tracker.set_parameters_for_new_tracks(true);     // later tracks get the settings below too
  tracker.set_laser_beta_track_no_confirmed(0.5);  // confirm within a few scans

  for (int scan = 0; scan < kScans; ++scan) {
    const double t = scan * kScanPeriod;
    const double x = kSpeed * t;
    // One batch per scan: x, y, time, detector type, detection probability.
    tracker.mht_update(
        {Sdetection(x, 1.0, t, Ctrack::Laser, 0.0), Sdetection(x, 3.0, t, Ctrack::Laser, 0.0)}, t);
    if (scan % 10 != 9) continue;
    std::printf("t = %.1f s:", t);
    for (const Strack& person : tracker.get_persons_mht())
      std::printf("  track %d at (%.2f, %.2f)", person.id, person.x, person.y);
    std::printf("\n");
  }
  return 0;
}
