#pragma once
// Laser scans from a text log: CARMEN (FLASER and ROBOTLASER1 lines; other messages are
// skipped) or CSV with one scan per line, time,angle_min,angle_increment,range_max,r0,r1,...
// The format is told by the first scan line: a letter starts a CARMEN message.

#include <string>
#include <vector>

struct Laser_scan {
  double time = 0.0;             // s, as written in the log
  double angle_min = 0.0;        // rad, bearing of beam 0; 0 ahead, counter-clockwise
  double angle_increment = 0.0;  // rad between neighbouring beams
  double range_max = 0.0;        // m; ranges at or beyond it are no-returns
  std::vector<double> ranges;    // m; an empty CSV field is a no-return (NaN)
  int line = 0;                  // line of the log it came from
};

// Beams a scan may have; longer lines are refused rather than held.
constexpr std::size_t kMaxBeams = 100000;

// Throws Input_error ("FILE:LINE: problem") on the first bad line, or when the log holds
// no scan.
std::vector<Laser_scan> read_laser_log(const std::string& path);
