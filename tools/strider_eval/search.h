#pragma once
// Coordinate search of the tracker parameters over the bundled sequences.

#include "evaluation.h"

#include <string>

// Starts from the settings in config (or the defaults), sweeps one parameter at a time
// over a fixed grid, keeps the best value, and repeats until a full pass changes nothing.
// The score of a parameter set is the mean over the sequences of (MOTA + IDF1) / 2.
// Writes the best set to out_path as a --params file whose comments record the search.
void run_search(const Eval_config& config, const std::string& out_path);
