// Runs the tracker on a scripted walk of two people: seven scans with both detected,
// then thirteen scans without detections.

#include "mht.h"
#include "mhtStructs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

constexpr double kScanPeriod = 0.2;
constexpr unsigned int kLastScriptedScan = 6;
constexpr int kLaser = 0;  // Ctrack::Laser
constexpr double kDetectionProbability = 0.0;

struct Scan_positions {
  double x, y, x2, y2;
};

// First person (x, y) and second person (x2, y2), one row per scan.
constexpr Scan_positions kScript[] = {
    {-0.1022, -0.2414, -0.1022, 5.2414}, {0.6351, 1.4699, 0.6351, 6.4699},
    {1.2859, 1.5865, 1.2859, 6.5865},    {2.0, 2.3093, 2.0, 7.3093},
    {2.7303, 3.1714, 2.7303, 8.1714},    {3.2303, 3.9714, 3.2303, 8.9714},
    {3.9403, 4.5714, 3.9403, 9.5714},
};

}  // namespace

// The status, or 1 with a message when standard output could not be written (a full disk, a
// closed pipe): a transcript that did not arrive must not pass for a complete one.
static int written(int status) {
  std::cout.flush();
  if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "strider_demo: cannot write to standard output\n");
  return 1;
}

int main(int argc, char** argv) {
  // Any other argument is ignored, as it always was.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "usage: strider_demo\n"
                 "  runs the tracker on two scripted walkers (seven scans with both detected,\n"
                 "  then thirteen without) and prints the tracker's report of every update\n";
    return written(0);
  }
  const unsigned int laser_size = 20;
  std::vector<double> laser_detection_x, laser_detection_y, laser_detection_x2, laser_detection_y2;
  laser_detection_x.reserve(laser_size);
  laser_detection_y.reserve(laser_size);
  laser_detection_x2.reserve(laser_size);
  laser_detection_y2.reserve(laser_size);
  // Scans past the script repeat its last row; they never reach the tracker.
  for (unsigned int scan = 0; scan < laser_size; ++scan) {
    const Scan_positions& row = kScript[std::min(scan, kLastScriptedScan)];
    laser_detection_x.push_back(row.x);
    laser_detection_y.push_back(row.y);
    laser_detection_x2.push_back(row.x2);
    laser_detection_y2.push_back(row.y2);
  }

  std::cout << " laser_size:" << laser_size << std::endl;

  std::vector<Sdetection> obs_test;
  Sdetection detection1;
  Sdetection detection2;
  Cmht mh1;

  for (unsigned int iteration = 0; iteration < laser_size; ++iteration) {
    const double time_stamp = iteration * kScanPeriod;
    detection1 = Sdetection(laser_detection_x[iteration], laser_detection_y[iteration], time_stamp,
                            kLaser, kDetectionProbability);
    detection2 = Sdetection(laser_detection_x2[iteration], laser_detection_y2[iteration],
                            time_stamp, kLaser, kDetectionProbability);
    obs_test.clear();
    obs_test.push_back(detection1);
    obs_test.push_back(detection2);

    std::printf("\n \n ITERATION:%u \n", iteration);
    if (iteration <= kLastScriptedScan) {
      mh1.mht_update(obs_test);
    } else {
      obs_test.clear();
      mh1.mht_update(obs_test);
    }
  }
  return written(0);
}
