#pragma once
// Laser scans as CSV: an optional header line starting with "time", then one scan per row
// time,angle_min,angle_increment,range_max,r0,r1,... (radians, metres; rows may differ in
// their number of beams). A range may be empty, nan or inf; readings below 0.03 m (0 and the
// error codes of laser scanners), at or beyond range_max or not finite are no returns.
// Times never decrease.

#include <legs/scan.h>

#include <string>
#include <vector>

// Throws Input_error naming the file and line of the first problem.
std::vector<legs::Laser_scan> read_scans_csv(const std::string& path);
