#pragma once
// Detections as CSV: header "time,x,y" with optional "type" and "probability" columns.
// Rows of one scan share a time, times never decrease, and a row with empty x and y
// is a scan without any detection.

#include "scan.h"

#include <iosfwd>
#include <string>

// Throws Input_error naming the file and line of the first problem.
std::vector<Scan> read_detections_csv(const std::string& path);

// Writes all five columns; a scan without detections becomes one row with empty x, y.
void write_detections_csv(std::ostream& out, const std::vector<Scan>& scans);
