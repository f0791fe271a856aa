#pragma once
// Bridges the tools' sequences to the metrics library.

#include "scan.h"

#include <metrics/mot.h>

#include <string>
#include <vector>

std::vector<metrics::Observation> observations_of(const Sequence& sequence);
Sequence sequence_of(const std::vector<metrics::Observation>& observations);

metrics::MotSummary score(const Sequence& truth, const Sequence& tracks,
                          double threshold = metrics::kDefaultThreshold);

// Ground truth / tracks CSV "time,id,x,y": read through the metrics library, written here.
Sequence read_positions_csv(const std::string& path);
void write_positions_csv(std::ostream& out, const Sequence& sequence);
