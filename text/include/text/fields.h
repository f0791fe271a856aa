#pragma once
// Fields of a line of text, as the readers of the metrics library and the tools cut them.
// The views point into the given text.

#include <string_view>
#include <vector>

// Splits on a single character; "a,,b" gives three fields and "" one empty field.
std::vector<std::string_view> split(std::string_view text, char separator);
// Splits on runs of spaces and tabs; leading and trailing blanks give no field.
std::vector<std::string_view> split_blanks(std::string_view text);
// Without leading and trailing spaces and tabs.
std::string_view trim(std::string_view text);
