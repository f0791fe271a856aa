/*
 * Turns each CSV row into one laser scan, stopping at the first malformed row with an error that
 * carries its line number. Four leading fields describe the geometry and the rest are ranges,
 * whose count may differ from row to row. Missing returns stay in place as nan or inf, so a beam's
 * index still gives its angle.
 */
#include "scan_csv.h"

#include "text_reader.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::size_t kFixedFields = 4;
// The CSV has no range_min column. Scanners report a missing return as 0 or as a small
// error code (a few millimetres), all below this.
constexpr double kRangeMin = 0.03;

// A range: a finite number, or empty, nan or inf (no return; kinkfit_scan takes only empty).
bool parse_range(std::string_view field, float& value) {
  const std::string_view t = trim(field);
  // These spellings are caught here because parse_double refuses anything that is not finite. An
  // empty field becomes nan, not zero.
  if (t.empty() || t == "nan" || t == "NaN" || t == "-nan") {
    value = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  if (t == "inf" || t == "+inf" || t == "Inf") {
    value = std::numeric_limits<float>::infinity();
    return true;
  }
  double v = 0.0;
  if (!parse_double(t, v)) return false;
  value = static_cast<float>(v);
  return true;
}

}  // namespace

std::vector<legs::Laser_scan> read_scans_csv(const std::string& path) {
  Text_reader reader(path);
  std::vector<legs::Laser_scan> scans;
  std::string line;
  while (reader.next(line)) {
    if (trim(line).empty()) continue;
    // Only the first physical line can be a header; later on, a row starting with "time" fails as
    // a bad number.
    if (reader.line_number() == 1 && trim(line).substr(0, 4) == "time") continue;
    const std::vector<std::string_view> fields = split(line, ',');
    if (fields.size() < kFixedFields + 1)
      throw reader.error(
          "expected time,angle_min,angle_increment,range_max and at least one range");
    legs::Laser_scan scan;
    // Parallel arrays: names[i] labels the value stored through values[i], so both must keep the
    // column order.
    const char* const names[kFixedFields] = {"time", "angle_min", "angle_increment", "range_max"};
    double* const values[kFixedFields] = {&scan.time, &scan.angle_min, &scan.angle_increment,
                                          &scan.range_max};
    for (std::size_t i = 0; i < kFixedFields; ++i)
      if (!parse_double(fields[i], *values[i])) throw reader.error(bad_number(names[i], fields[i]));
    if (!(scan.angle_increment > 0)) throw reader.error("angle_increment must be positive");
    if (!(scan.range_max > 0)) throw reader.error("range_max must be positive");
    // Equal times pass; only a step backwards is refused.
    if (!scans.empty() && scan.time < scans.back().time)
      throw reader.error("time " + escaped(trim(fields[0])) + " goes back");
    scan.range_min = kRangeMin;
    // Seven fields give three ranges, reported in errors as r0 to r2.
    scan.ranges.resize(fields.size() - kFixedFields);
    for (std::size_t i = kFixedFields; i < fields.size(); ++i)
      if (!parse_range(fields[i], scan.ranges[i - kFixedFields]))
        throw reader.error(bad_number("range r" + std::to_string(i - kFixedFields), fields[i]));
    scans.push_back(std::move(scan));
  }
  return scans;
}
