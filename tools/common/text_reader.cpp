/*
 * Feeds text files to the parsers one line at a time and converts single fields to numbers, with a
 * matching explanation when a conversion fails. The parsers return false and leave the target
 * untouched, so the caller decides how to report it; bad_number then parses the field again to
 * find the reason.
 */
#include "text_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

Text_reader::Text_reader(const std::string& path) : path_(path), in_(path, std::ios::binary) {
  if (!in_) throw Input_error(path, 0, std::string("cannot open: ") + std::strerror(errno));
  // Opening a directory for reading can succeed on POSIX systems, so it is checked separately.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw Input_error(path, 0, "is a directory, not a file");
}

bool Text_reader::next(std::string& line) {
  line.clear();
  std::streambuf* const buffer = in_.rdbuf();
  // Tells the end of the file from an empty line, and lets a last line without '\n' count.
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') break;
    // Tested before appending, so a line of exactly the limit passes. The counter moves only after
    // a whole line, hence the + 1.
    if (line.size() == kMaxLineBytes)
      throw Input_error(path_, line_number_ + 1,
                        "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  ++line_number_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool parse_double(std::string_view field, double& value) {
  const std::string text(trim(field));
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Parsing must reach the end of the text: "1.5x" stops at the x and is refused.
  const double parsed = std::strtod(text.c_str(), &end);
  // strtod reports ERANGE for subnormal results too; only overflow is an error.
  if (end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string bad_number(std::string_view what, std::string_view field, bool integer) {
  const std::string text(trim(field));
  errno = 0;
  char* end = nullptr;
  if (integer) {
    (void)std::strtol(text.c_str(), &end, 10);
  } else {
    (void)std::strtod(text.c_str(), &end);
  }
  // For integers, fully numeric but refused can only mean out of range: "3000000000" is, while
  // "2.5" stops at the point and is "not an integer".
  const bool numeric = !text.empty() && end == text.c_str() + text.size();
  // An integer past int, or a double past the largest finite one, is a number all the same.
  const bool too_large = numeric && (integer || errno == ERANGE);
  std::string problem = std::string(what) + " is ";
  if (too_large)
    problem += "out of range";
  else if (numeric)
    problem += "not a finite number";
  else
    problem += integer ? "not an integer" : "not a number";
  return problem + ": " + quoted_excerpt(field);
}

bool parse_int(std::string_view field, int& value) {
  const std::string text(trim(field));
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // Both tests are needed: long may be wider than int, or just as wide, where only ERANGE reveals
  // the overflow.
  if (end != text.c_str() + text.size() || errno == ERANGE ||
      parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(parsed);
  return true;
}
