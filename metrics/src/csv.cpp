/*
 * Turns comma-separated text into Observation rows and stops at the first problem with a
 * ParseError that carries the file name and line. read_observations opens a path and hands the
 * stream to parse_observations, which makes one Reader for one pass. Its read loop takes the first
 * non-blank line as the header and later ones as rows. read_header must succeed before read_row
 * runs, because it fills the column positions that rows are read by. The running line number is
 * shared state behind the messages and the duplicate check.
 */
#include "metrics/csv.h"

#include <text/excerpt.h>
#include <text/fields.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

namespace metrics {
namespace {

// In the order of the Column enumerators, which index this array, found and position_ alike;
// change them together.
constexpr std::array<std::string_view, 4> kColumns = {"time", "id", "x", "y"};
constexpr std::string_view kByteOrderMark =
    "\xEF\xBB\xBF";  // some spreadsheet exports start with it
enum Column : std::size_t { kTime, kId, kX, kY };

// Comma-separated fields without their surrounding blanks.
std::vector<std::string_view> trimmed_fields(std::string_view line) {
  // The fields are views into the caller's line, so they are valid only until that buffer is
  // refilled.
  std::vector<std::string_view> fields = split(line, ',');
  for (std::string_view& field : fields) field = trim(field);
  return fields;
}

// Input quoted in messages, escaped and short (<text/excerpt.h>).
std::string quoted(std::string_view s) { return "'" + escaped(s) + "'"; }

class Reader {
 public:
  explicit Reader(const std::string& name) : name_(escaped(name, kFileNameChars)) {}

  [[noreturn]] void fail(const std::string& problem) const {
    // Reads line_ as it stands, so callers must have counted the current line first.
    throw ParseError(name_, line_, problem);
  }

  // Column positions from the header line.
  void read_header(std::string_view line) {
    std::array<bool, kColumns.size()> found{};
    const auto fields = trimmed_fields(line);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      for (std::size_t c = 0; c < kColumns.size(); ++c) {
        // Unknown columns are ignored and order is free: "vx, y ,time,id,x" gives position_ = {2,
        // 3, 4, 1} for time, id, x, y.
        if (fields[i] != kColumns[c]) continue;
        if (found[c]) fail("column " + std::string(kColumns[c]) + " named twice in the header");
        found[c] = true;
        position_[c] = i;
      }
    }
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
      if (!found[c]) {
        fail("header lacks column " + std::string(kColumns[c]) +
             " (expected a header naming time, id, x, y)");
      }
    }
  }

  Observation read_row(std::string_view line) {
    const auto fields = trimmed_fields(line);
    const auto field = [&](Column c) {
      // Only the four needed positions are checked, so extra fields pass. Under the header
      // time,id,x,y the row "0,1,2" has three fields and y sits at position 3, hence "missing
      // column y".
      if (position_[c] >= fields.size()) fail("missing column " + std::string(kColumns[c]));
      const std::string_view f = fields[position_[c]];
      if (f.empty()) fail("empty value in column " + std::string(kColumns[c]));
      return f;
    };
    Observation o{};
    o.time = number(field(kTime), kTime);
    o.id = integer(field(kId));
    o.x = number(field(kX), kX);
    o.y = number(field(kY), kY);
    // Must come before frame_of, which throws std::invalid_argument for such a time and would lose
    // the file and line.
    if (std::fabs(o.time) > kMaxAbsTime) fail("time out of range: " + quoted(field(kTime)));
    // Keyed by rounded frame, not raw time: 0.4 and 0.4004 are both frame 400. try_emplace leaves
    // an existing entry alone, so it->second is still the line of the first occurrence.
    const auto [it, inserted] = first_line_.try_emplace({frame_of(o.time), o.id}, line_);
    if (!inserted) {
      fail("id " + std::to_string(o.id) + " appears twice in one frame (first on line " +
           std::to_string(it->second) + ")");
    }
    return o;
  }

  // The whole field must be consumed: for "3extra" from_chars succeeds on the 3, and only the end
  // pointer shows the leftover text.
  double number(std::string_view f, Column c) const {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
    if (ec == std::errc::result_out_of_range && end == f.data() + f.size())
      fail("value out of range in column " + std::string(kColumns[c]) + ": " + quoted(f));
    if (ec != std::errc() || end != f.data() + f.size()) {
      fail("not a number in column " + std::string(kColumns[c]) + ": " + quoted(f));
    }
    // from_chars accepts "nan" and "inf" without an error, so they have to be turned away here.
    if (!std::isfinite(value))
      fail("not a finite number in column " + std::string(kColumns[c]) + ": " + quoted(f));
    return value;
  }

  // "1.5" parses as 1 and stops at the point, so the end check is what rejects it.
  int integer(std::string_view f) const {
    int value = 0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
    if (ec == std::errc::result_out_of_range) fail("id out of range: " + quoted(f));
    if (ec != std::errc() || end != f.data() + f.size())
      fail("not an integer in column id: " + quoted(f));
    return value;
  }

  // Like std::getline, but refuses a line longer than kMaxLineBytes instead of reading a
  // file without line ends until the memory runs out.
  bool read_line(std::istream& in, std::string& text) {
    text.clear();
    std::streambuf* const buffer = in.rdbuf();
    bool any = false;
    // A last line without a line end is still returned, since any is set by its first byte; an
    // empty line also returns true, which keeps the line count right.
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
      any = true;
      if (c == '\n') return true;
      // Tested before the append, so a line of exactly kMaxLineBytes passes; a carriage return
      // counts towards it.
      if (text.size() == kMaxLineBytes) {
        // read counts a line only after it is returned, so the unfinished one is counted here for
        // the message.
        ++line_;
        fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      }
      text.push_back(static_cast<char>(c));
    }
    if (!any) in.setstate(std::ios::eofbit);
    return any;
  }

  std::vector<Observation> read(std::istream& in) {
    std::vector<Observation> rows;
    bool have_header = false;
    std::string text;
    while (read_line(in, text)) {
      ++line_;
      std::string_view line = text;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Left in place, the mark would become part of the first column name and "time" would not be
      // recognised.
      if (line_ == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
      // Skipped after counting, so reported numbers match the file's own lines.
      if (trim(line).empty()) continue;
      if (!have_header) {
        read_header(line);
        have_header = true;
      } else {
        rows.push_back(read_row(line));
      }
    }
    if (in.bad()) fail("cannot read file");
    if (!have_header) {
      // Zero makes the message name the file alone, as no single line is at fault.
      line_ = 0;
      fail("empty file (expected a header naming time, id, x, y)");
    }
    return rows;
  }

 private:
  std::string name_;
  // Counts from 1 once reading starts; 0 means no line.
  std::size_t line_ = 0;
  std::array<std::size_t, kColumns.size()> position_{};
  std::map<std::pair<FrameKey, int>, std::size_t> first_line_;
};

std::string located(const std::string& file, std::size_t line, const std::string& problem) {
  return line == 0 ? file + ": " + problem : file + ":" + std::to_string(line) + ": " + problem;
}

}  // namespace

// The base class is initialised before the members, so located reads file before it is moved from.
ParseError::ParseError(std::string file, std::size_t line, const std::string& problem)
    : std::runtime_error(located(file, line, problem)), file_(std::move(file)), line_(line) {}

std::vector<Observation> parse_observations(std::istream& in, const std::string& name) {
  return Reader(name).read(in);
}

std::vector<Observation> read_observations(const std::string& path) {
  std::error_code error;
  // On some platforms a directory opens like a file and fails only on reading. The error_code
  // overload does not throw, so a missing path goes on to the open check below.
  if (std::filesystem::is_directory(path, error))
    throw ParseError(escaped(path, kFileNameChars), 0, "is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ParseError(escaped(path, kFileNameChars), 0, "cannot open file");
  return parse_observations(in, path);
}

}  // namespace metrics
