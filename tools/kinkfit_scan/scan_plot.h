#pragma once
// A picture of one scan in the sensor frame: the returns, each wall's inlier run and the
// corners.

#include "scan_walls.h"

#include <iosfwd>

void write_scan_svg(std::ostream& out, const std::vector<Cpoint>& points, const Sscan_walls& walls,
                    const std::string& title);
