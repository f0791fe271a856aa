#pragma once
// Reads a text file line by line, counting lines and dropping a trailing '\r' so that
// CRLF files read like LF files. A line longer than kMaxLineBytes is refused, so that a
// file without line ends (/dev/zero, a runaway field) cannot fill the memory.

#include "input_error.h"

#include <text/fields.h>  // split and trim, for the readers built on this one

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kMaxLineBytes = 1 << 22;

class Text_reader {
 public:
  // Throws Input_error (line 0) when the file cannot be opened or is a folder.
  explicit Text_reader(const std::string& path);

  // False at the end of the file; throws Input_error when reading fails or the line is
  // longer than kMaxLineBytes.
  bool next(std::string& line);

  int line_number() const { return line_number_; }
  const std::string& path() const { return path_; }

  // An Input_error at the current line.
  Input_error error(const std::string& problem) const {
    return Input_error(path_, line_number_, problem);
  }

 private:
  std::string path_;
  std::ifstream in_;
  int line_number_ = 0;
};

// A finite decimal number filling the whole field (blanks around it allowed).
bool parse_double(std::string_view field, double& value);
// A decimal integer filling the whole field.
bool parse_int(std::string_view field, int& value);
// Why parse_double or parse_int refused the field, for a message naming the value `what`:
// `WHAT is out of range: "1e999"`, `WHAT is not a number: "abc"` (an excerpt, escaped).
std::string bad_number(std::string_view what, std::string_view field, bool integer = false);
