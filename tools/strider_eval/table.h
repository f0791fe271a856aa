#pragma once
// The metrics table that strider_eval prints: one row per sequence, optionally a mean.

#include <metrics/mot.h>

#include <iosfwd>
#include <string>
#include <vector>

struct Table_row {
  std::string name;
  metrics::MotSummary summary;
};

void print_table(std::ostream& out, const std::vector<Table_row>& rows, bool with_mean);
