#pragma once
// Checks a program's file names before any work: writing one output over another, or over
// an input, would lose data that no error message brings back.

#include <string>
#include <vector>

// Throws Input_error when two outputs name the same file, or an output names an input.
// Devices, FIFOs and the like may repeat (two outputs to /dev/null are harmless); empty
// names are skipped.
void check_output_paths(const std::vector<std::string>& outputs,
                        const std::vector<std::string>& inputs);
