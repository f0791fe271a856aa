#pragma once
// Tracker parameter settings as NAME=VALUE, from --set options or a --params file
// (one per line, blank lines and '#' comments allowed). Names are checked when the
// settings are applied, so each keeps where it came from.

#include <string>
#include <vector>

struct Param_setting {
  std::string name;
  double value = 0.0;
  std::string source;  // file name, or "--set"
  int line = 0;        // line in source; 0 for --set
};

// Throws Input_error when the text is not NAME=VALUE with a numeric value.
Param_setting parse_param_setting(const std::string& text, const std::string& source, int line);
std::vector<Param_setting> read_params_file(const std::string& path);
