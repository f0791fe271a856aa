/*
 * Turns a text log into Laser_scan records and stops with an exception at the first line that
 * doesn't fit. read_laser_log settles the format on the first line that is neither blank nor a '#'
 * comment, then passes scan lines to the reader for their kind. The readers check field counts
 * before they index, because the parsing helpers don't check the index themselves. The Text_reader
 * is handed down so that errors are raised through it while it stands on the offending line. Back
 * in the loop, each new scan gets its line number and a last check of its angles.
 */
#include "laser_log.h"

#include "input_error.h"
#include "text_reader.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

constexpr double kPi = 3.14159265358979323846;
// FLASER lines carry no angles or limits. They come from front 180-degree scanners of the
// SICK LMS kind, whose no-return codes lie above its 80 m limit.
constexpr double kFlaserRangeMax = 80.0;
// The old 1-degree scanners give 180 beams covering -90..+89 degrees; other beam counts
// cover -90..+90 with both ends included.
constexpr int kOneDegreeBeams = 180;
// Fields of a FLASER line besides its ranges: tag, count, 2 poses, 2 timestamps, host.
constexpr int kFlaserFixed = 11;
// Equals the index offset beyond n: with 180 beams the ranges are fields 2 to 181, the poses 182
// to 187, and the timestamp is field 188 of 191.
constexpr int kFlaserTimeAt = 8;  // ipc_timestamp's field, counted from num_readings
// ROBOTLASER1 fields besides ranges and remissions (ranges start at field 9).
constexpr int kRobotlaserFixed = 24;
constexpr int kRobotlaserRangesAt = 9;
constexpr int kRobotlaserTimeAfterRemissions = 12;  // 6 pose, 5 motion, then ipc_timestamp

std::string field_name(int index) { return "field " + std::to_string(index); }

// The caller must have made sure that field i exists. The field index goes into the error text
// together with what, since a line can hold hundreds of numbers.
double number(const Text_reader& in, const std::vector<std::string_view>& f, std::size_t i,
              const std::string& what) {
  double v = 0.0;
  if (!parse_double(f[i], v))
    throw in.error(bad_number(what + " (" + field_name(static_cast<int>(i)) + ")", f[i]));
  return v;
}

// Accepts 0 to kMaxBeams. The cap is applied before callers size vectors or add counts: two counts
// at the limit plus 24 fixed fields make 200024, well inside an int.
int count(const Text_reader& in, const std::vector<std::string_view>& f, std::size_t i,
          const std::string& what) {
  int v = 0;
  if (!parse_int(f[i], v) || v < 0)
    throw in.error(what + " (" + field_name(static_cast<int>(i)) +
                   ") is not a count: " + quoted_excerpt(f[i]));
  if (static_cast<std::size_t>(v) > kMaxBeams)
    throw in.error(what + " " + std::to_string(v) + " exceeds " + std::to_string(kMaxBeams));
  return v;
}

// A CARMEN range: a number; the 80-odd metre codes and negative values are left to the
// range checks of the front end.
double range_field(const Text_reader& in, const std::vector<std::string_view>& f, std::size_t i) {
  double v = 0.0;
  if (!parse_double(f[i], v)) throw in.error(bad_number("range " + std::to_string(i), f[i]));
  return v;
}

// Demands an exact count, so a cut-off or overlong line is refused before the fields behind the
// ranges are read at computed positions.
void need_fields(const Text_reader& in, const char* tag, std::size_t have, std::size_t want) {
  if (have != want)
    throw in.error(std::string(tag) + " line has " + std::to_string(have) + " fields, expected " +
                   std::to_string(want));
}

Laser_scan read_flaser(const Text_reader& in, const std::vector<std::string_view>& f) {
  if (f.size() < 2) throw in.error("FLASER line without a beam count");
  const int n = count(in, f, 1, "num_readings");
  if (n < 1) throw in.error("FLASER line with no beams");
  need_fields(in, "FLASER", f.size(), static_cast<std::size_t>(n + kFlaserFixed));
  Laser_scan s;
  s.angle_min = -kPi / 2;
  // 180 beams give 1 degree steps ending at +89, and 361 beams give 180 / 360 = 0.5 degrees ending
  // at +90. The max keeps a single beam from dividing by zero; its step of pi also passes the
  // caller's test for a zero increment.
  s.angle_increment = n == kOneDegreeBeams ? kPi / n : kPi / std::max(1, n - 1);
  s.range_max = kFlaserRangeMax;
  s.ranges.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    s.ranges.push_back(range_field(in, f, 2 + static_cast<std::size_t>(i)));
  s.time = number(in, f, static_cast<std::size_t>(n + kFlaserTimeAt), "ipc_timestamp");
  return s;
}

// The second count sits behind the ranges, so its position depends on the first. Hence the order:
// read n, check that the line reaches past the ranges, read m, then check the total length.
Laser_scan read_robotlaser(const Text_reader& in, const std::vector<std::string_view>& f) {
  if (f.size() <= kRobotlaserRangesAt) throw in.error("ROBOTLASER1 line too short");
  Laser_scan s;
  s.angle_min = number(in, f, 2, "start_angle");
  s.angle_increment = number(in, f, 4, "angular_resolution");
  s.range_max = number(in, f, 5, "maximum_range");
  const int n = count(in, f, 8, "num_readings");
  if (n < 1) throw in.error("ROBOTLASER1 line with no beams");
  // With n = 180 the remission count is field 189. If it is 0, the line must have 204 fields and
  // the timestamp is field 189 + 0 + 12 = 201.
  const std::size_t remissions_at = kRobotlaserRangesAt + static_cast<std::size_t>(n);
  if (f.size() <= remissions_at) throw in.error("ROBOTLASER1 line ends inside its ranges");
  const int m = count(in, f, remissions_at, "num_remissions");
  need_fields(in, "ROBOTLASER1", f.size(), static_cast<std::size_t>(n + m + kRobotlaserFixed));
  s.ranges.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    s.ranges.push_back(range_field(in, f, kRobotlaserRangesAt + static_cast<std::size_t>(i)));
  s.time =
      number(in, f, remissions_at + static_cast<std::size_t>(m) + kRobotlaserTimeAfterRemissions,
             "ipc_timestamp");
  return s;
}

Laser_scan read_csv(const Text_reader& in, const std::string& line) {
  const std::vector<std::string_view> f = split(line, ',');
  if (f.size() < 5)
    throw in.error("expected time,angle_min,angle_increment,range_max and at least one range");
  // The subtraction is unsigned and would wrap for fewer than four fields, so it relies on the
  // size check above.
  if (f.size() - 4 > kMaxBeams)
    throw in.error(std::to_string(f.size() - 4) + " ranges exceed " + std::to_string(kMaxBeams));
  const char* names[] = {"time", "angle_min", "angle_increment", "range_max"};
  double head[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!parse_double(f[i], head[i])) throw in.error(bad_number(names[i], f[i]));
  }
  Laser_scan s;
  s.time = head[0];
  s.angle_min = head[1];
  s.angle_increment = head[2];
  s.range_max = head[3];
  if (s.angle_increment == 0.0) throw in.error("angle_increment is 0");
  // Written as a negated comparison so that NaN is refused along with zero and negative limits.
  if (!(s.range_max > 0.0)) throw in.error("range_max must be > 0");
  s.ranges.reserve(f.size() - 4);
  for (std::size_t i = 4; i < f.size(); ++i) {
    double r = 0.0;
    // A blank field still takes its place in ranges, which keeps later beams at their bearings:
    // "1.0,,2.0" puts 2.0 at beam 2.
    if (trim(f[i]).empty())
      r = std::numeric_limits<double>::quiet_NaN();
    else if (!parse_double(f[i], r))
      throw in.error(bad_number("r" + std::to_string(i - 4), f[i]));
    s.ranges.push_back(r);
  }
  return s;
}

bool is_csv_header(std::string_view line) { return trim(line).substr(0, 5) == "time,"; }

}  // namespace

std::vector<Laser_scan> read_laser_log(const std::string& path) {
  Text_reader in(path);
  std::vector<Laser_scan> scans;
  enum class Format { unknown, carmen, csv } format = Format::unknown;
  std::string line;
  while (in.next(line)) {
    const std::string_view text = trim(line);
    // text and the fields split from it are views into line, so they hold only until the next line
    // is read.
    if (text.empty() || text[0] == '#') continue;
    // The cast is needed because isalpha is undefined for negative char values, which non-ASCII
    // bytes can give.
    const bool letter = std::isalpha(static_cast<unsigned char>(text[0])) != 0;
    // A header is accepted only while the format is open; a second one further down is refused as
    // a line starting with a letter.
    if (format == Format::unknown && letter && is_csv_header(text)) {
      format = Format::csv;
      continue;
    }
    if (format == Format::unknown) format = letter ? Format::carmen : Format::csv;
    if (format == Format::csv) {
      if (letter) throw in.error("expected a CSV scan line, found " + quoted_excerpt(text));
      scans.push_back(read_csv(in, line));
    } else {
      // Skipped messages leave the turn by continue, because the code after the branches works on
      // scans.back(): it would relabel the previous scan, or touch an empty vector before the
      // first one.
      const std::vector<std::string_view> f = split_blanks(text);
      if (f[0] == "FLASER")
        scans.push_back(read_flaser(in, f));
      else if (f[0] == "ROBOTLASER1")
        scans.push_back(read_robotlaser(in, f));
      else if (!letter)
        throw in.error("expected a CARMEN message, found " + quoted_excerpt(text));
      else
        continue;  // another CARMEN message (ODOM, NEFF, PARAM, ...)
    }
    scans.back().line = in.line_number();
    // Checked here for every format. For ROBOTLASER1 this is the only test that catches a zero
    // angular resolution.
    if (!std::isfinite(scans.back().angle_min) || !std::isfinite(scans.back().angle_increment) ||
        scans.back().angle_increment == 0.0)
      throw in.error("the beam angles are not usable");
  }
  // Reached for instance by a log with just a CSV header or just ODOM messages; no single line is
  // to blame, so the line number is 0.
  if (scans.empty())
    throw Input_error(path, 0, "no laser scans (FLASER, ROBOTLASER1 or CSV lines)");
  return scans;
}
