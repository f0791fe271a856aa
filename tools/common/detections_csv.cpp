/*
 * Converts scans to CSV text and back. The reader checks the header first, takes the column count
 * from it, then folds consecutive rows of equal time into one scan, throwing at the first bad row.
 * The writer emits one row per detection, or a lone time with blank fields for an empty scan,
 * which the reader turns back into an empty scan.
 */
#include "detections_csv.h"

#include "exact_number.h"
#include "text_reader.h"

#include <ostream>

namespace {

const std::vector<std::string> kRequired = {"time", "x", "y"};
const std::vector<std::string> kOptional = {"type", "probability"};

std::string expected_header() { return "time,x,y[,type[,probability]]"; }

}  // namespace

std::vector<Scan> read_detections_csv(const std::string& path) {
  Text_reader reader(path);
  std::string line;
  if (!reader.next(line))
    throw Input_error(path, 1, "empty file, expected header " + expected_header());

  const std::vector<std::string_view> header = split(line, ',');
  bool header_ok =
      header.size() >= kRequired.size() && header.size() <= kRequired.size() + kOptional.size();
  for (std::size_t i = 0; header_ok && i < header.size(); ++i) {
    // Optional columns match by position, so probability is accepted only after type: index 3 is
    // compared with kOptional[0].
    const std::string& want = i < kRequired.size() ? kRequired[i] : kOptional[i - kRequired.size()];
    header_ok = trim(header[i]) == want;
  }
  if (!header_ok)
    throw reader.error("bad header " + quoted_excerpt(line) + ", expected " + expected_header());
  const std::size_t columns = header.size();

  std::vector<Scan> scans;
  while (reader.next(line)) {
    if (trim(line).empty()) continue;
    const std::vector<std::string_view> fields = split(line, ',');
    if (fields.size() != columns)
      throw reader.error("expected " + std::to_string(columns) + " fields, found " +
                         std::to_string(fields.size()));
    double time = 0.0;
    if (!parse_double(fields[0], time)) throw reader.error(bad_number("time", fields[0]));
    // Equal times pass, since they add to the same scan: rows at 0.4, 0.4 and 0.8 make two scans.
    if (!scans.empty() && time < scans.back().time)
      throw reader.error("time " + escaped(trim(fields[0])) + " goes back");
    if (scans.empty() || time != scans.back().time) scans.push_back(Scan{time, {}});

    // The scan was already added above, so skipping the row keeps it, without a detection.
    const bool no_detection = trim(fields[1]).empty() && trim(fields[2]).empty();
    if (no_detection) continue;
    Detection detection;
    if (!parse_double(fields[1], detection.x)) throw reader.error(bad_number("x", fields[1]));
    if (!parse_double(fields[2], detection.y)) throw reader.error(bad_number("y", fields[2]));
    // A blank optional field leaves the value the Detection was constructed with.
    if (columns > 3 && !trim(fields[3]).empty() && !parse_int(fields[3], detection.type))
      throw reader.error(bad_number("type", fields[3], true));
    if (columns > 4 && !trim(fields[4]).empty() && !parse_double(fields[4], detection.probability))
      throw reader.error(bad_number("probability", fields[4]));
    scans.back().detections.push_back(detection);
  }
  return scans;
}

void write_detections_csv(std::ostream& out, const std::vector<Scan>& scans) {
  out << "time,x,y,type,probability\n";
  for (const Scan& scan : scans) {
    // Four commas after the time give the five fields the header announces.
    if (scan.detections.empty()) out << Exact{scan.time} << ",,,,\n";
    for (const Detection& d : scan.detections)
      out << Exact{scan.time} << ',' << Exact{d.x} << ',' << Exact{d.y} << ',' << d.type << ','
          << Exact{d.probability} << '\n';
  }
}
