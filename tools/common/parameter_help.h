#pragma once
// The tracker parameters as the tools' --help lists them: name, range, default, meaning.

#include <string>

std::string parameter_help();
