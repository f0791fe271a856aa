#pragma once
// A picture of one scan in the sensor frame: its returns as dots, the detected legs as
// circles and the people as crosses.

#include <legs/detector.h>

#include <iosfwd>

void write_scan_svg(std::ostream& out, const legs::Laser_scan& scan,
                    const legs::Detections& detections);
