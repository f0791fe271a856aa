// An outside program using the installed headers and libraries.
#include <kinkfit/kinkfit.h>
#include <strider/mht.h>
#include <strider/mhtStructs.h>
#include <strider/parameters.h>
#include <strider/track.h>

#include <cstdio>
#include <vector>

int main() {
  Ctrack track(7);
  track.set_laser_distance(100.0);
  track.ini_track(Spoint(1.0, 2.0, 0.0), Ctrack::Laser);
  // Right after initialisation the estimate must still be exactly the given position, so x is
  // compared without a tolerance.
  if (track.get_idTracker() != 7 || track.get_kalman_update().x != 1.0) return 1;

  Cmht tracker;
  std::vector<Sdetection> batch{Sdetection(1.0, 2.0, 0.0, 0, 0.0)};
  tracker.mht_update(batch);
  const Sparameter* pd = find_tracker_parameter("laser_Pd");
  // The null test comes first, as the parameter found by name is then read through the pointer and
  // must agree with the getter.
  if (pd == nullptr || pd->get(tracker) != tracker.get_laser_Pd()) return 1;

  Ckinkfit fitter(0.05);
  std::vector<Cpoint> scan{Cpoint(1, 2), Cpoint(2, 4), Cpoint(3, 6)};
  double a = 0, b = 0;
  fitter.one_line_regression(scan, a, b);
  std::printf("consumer ok: a=%g b=%g\n", a, b);
  // The points lie on y = 2x, so the slope must be 2 up to rounding.
  return (a > 1.99 && a < 2.01) ? 0 : 1;
}
