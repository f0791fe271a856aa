/*
 * Builds the help text from tracker_parameters(), so a parameter added to that table appears
 * without a change here.
 */
#include "parameter_help.h"

#include <parameters.h>

#include <sstream>

namespace {

constexpr std::size_t kHelpWidth = 88;
const char* const kIndent = "      ";

// The meaning, wrapped at word boundaries under its name.
void write_wrapped(std::ostream& out, const std::string& text) {
  std::istringstream words(text);
  std::string word;
  std::string line;
  while (words >> word) {
    // The 1 is the joining space and the 6 the length of kIndent, which must change together; this
    // leaves 82 characters for text. A longer word is not split but gets a line to itself, as an
    // empty line is never flushed.
    if (!line.empty() && line.size() + 1 + word.size() + 6 > kHelpWidth) {
      out << kIndent << line << '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out << kIndent << line << '\n';
}

}  // namespace

std::string parameter_help() {
  std::ostringstream out;
  out << "tracker parameters for --set NAME=VALUE and --params FILE (range, default):\n";
  for (const Sparameter& p : tracker_parameters()) {
    out << "  " << p.name << "  " << p.range.text() << ", default " << p.default_value;
    if (!p.unit.empty()) out << ' ' << p.unit;
    if (!p.alias.empty()) out << "  (also spelt " << p.alias << ')';
    out << '\n';
    write_wrapped(out, p.meaning);
  }
  return out.str();
}
