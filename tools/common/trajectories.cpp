/*
 * Loads recorded person trajectories into frames ordered by time, and offers ways to change their
 * timing. Loading infers the frame step from the rows and scales it to the annotation step, so
 * files with different numbering end up in seconds. Resampling interpolates each person separately
 * on a common grid, while gap filling only inserts empty frames. Both expect frames in time order,
 * which loading guarantees by grouping through a sorted map.
 */
#include "trajectories.h"

#include "text_reader.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr std::size_t kObsmatColumns = 8;
constexpr std::size_t kUcyColumns = 4;

struct Row {
  double frame;
  int id;
  double x;
  double y;
};

struct Stamped_point {
  double time;
  double x;
  double y;
};

std::vector<Row> read_rows(const std::string& path) {
  Text_reader reader(path);
  std::vector<Row> rows;
  std::size_t columns = 0;
  std::string line;
  while (reader.next(line)) {
    const std::vector<std::string_view> fields = split_blanks(line);
    if (fields.empty()) continue;
    // The first row that is not blank decides the format for the whole file.
    if (columns == 0) {
      columns = fields.size();
      if (columns != kObsmatColumns && columns != kUcyColumns)
        throw reader.error(
            "expected 8 columns (frame id x z y vx vz vy) or 4 (frame id x y), found " +
            std::to_string(columns));
    }
    // Also keeps the loop below inside the array, since columns is 4 or 8 by now.
    if (fields.size() != columns)
      throw reader.error("expected " + std::to_string(columns) + " columns, found " +
                         std::to_string(fields.size()));
    double values[kObsmatColumns];
    for (std::size_t i = 0; i < columns; ++i)
      if (!parse_double(fields[i], values[i]))
        throw reader.error(bad_number("column " + std::to_string(i + 1), fields[i]));
    const double id = values[1];
    // The limit keeps the later cast to int within range; a larger whole number gets the same
    // message.
    if (id != std::floor(id) || std::fabs(id) > 1e9)
      throw reader.error("person id is not an integer");
    // The wide format has z between x and y, so y moves from index 3 to 4.
    const double y = columns == kObsmatColumns ? values[4] : values[3];
    rows.push_back(Row{values[0], static_cast<int>(id), values[2], y});
  }
  if (rows.empty()) throw Input_error(path, reader.line_number(), "no trajectory rows");
  return rows;
}

// Smallest positive frame difference between consecutive rows of one person.
double frame_step(const std::vector<Row>& rows) {
  std::map<int, double> last_frame;
  double step = 0.0;
  for (const Row& row : rows) {
    // Differences are taken per person: one seen at frames 780, 786 and 798 gives 6, whatever the
    // rows of others in between.
    const auto it = last_frame.find(row.id);
    if (it != last_frame.end()) {
      const double difference = std::fabs(row.frame - it->second);
      if (difference > 0.0 && (step == 0.0 || difference < step)) step = difference;
    }
    last_frame[row.id] = row.frame;
  }
  return step;
}

Sequence to_sequence(const std::map<double, std::vector<Labelled_point>>& by_time) {
  Sequence sequence;
  sequence.reserve(by_time.size());
  for (const auto& [time, points] : by_time) sequence.push_back(Frame{time, points});
  return sequence;
}

}  // namespace

Sequence load_trajectories(const std::string& path) {
  const std::vector<Row> rows = read_rows(path);
  const double step = frame_step(rows);
  // A file where nobody is seen twice has no step; its frames are taken as annotation steps.
  const double seconds_per_frame = step > 0.0 ? kAnnotationStep / step : kAnnotationStep;
  std::map<double, std::vector<Labelled_point>> by_time;
  for (const Row& row : rows)
    by_time[row.frame * seconds_per_frame].push_back(Labelled_point{row.id, row.x, row.y});
  return to_sequence(by_time);
}

// A person appears only at grid times between their first and last point, with gaps in between
// interpolated. Grid times that fall to nobody produce no frame. An empty sequence or a step that
// is not positive returns the input as it is.
Sequence resample(const Sequence& sequence, double step) {
  if (sequence.empty() || !(step > 0.0)) return sequence;
  std::map<int, std::vector<Stamped_point>> tracks;
  for (const Frame& frame : sequence)
    for (const Labelled_point& p : frame.points)
      tracks[p.id].push_back(Stamped_point{frame.time, p.x, p.y});

  const double origin = sequence.front().time;
  // Grid times are rounded to a millionth of a step so that equal times compare equal.
  const auto grid_index = [&](double time, bool up) {
    const double k = (time - origin) / step;
    // In floating point 0.3 / 0.1 falls just below 3, and a plain floor would lose that grid time.
    const double rounded = std::round(k * 1e6) / 1e6;
    return static_cast<long>(up ? std::ceil(rounded) : std::floor(rounded));
  };
  std::map<long, std::vector<Labelled_point>> by_index;
  for (const auto& [id, points] : tracks) {
    // Never moves back, because t grows with k; each person's points are walked once.
    std::size_t segment = 0;
    for (long k = grid_index(points.front().time, true); k <= grid_index(points.back().time, false);
         ++k) {
      const double t = origin + static_cast<double>(k) * step;
      while (segment + 1 < points.size() && points[segment + 1].time < t) ++segment;
      const Stamped_point& a = points[segment];
      // At the last point a and b are the same, so the span is 0 and the weight too.
      const Stamped_point& b = points[std::min(segment + 1, points.size() - 1)];
      const double span = b.time - a.time;
      // Between x = 1 at time 0 and x = 3 at 0.4, time 0.1 has weight 0.25 and gives 1.5. Clamping
      // stops rounding at the ends from reaching beyond the points.
      const double w = span > 0.0 ? std::clamp((t - a.time) / span, 0.0, 1.0) : 0.0;
      by_index[k].push_back(Labelled_point{id, a.x + w * (b.x - a.x), a.y + w * (b.y - a.y)});
    }
  }
  Sequence out;
  out.reserve(by_index.size());
  for (const auto& [k, points] : by_index)
    out.push_back(Frame{origin + static_cast<double>(k) * step, points});
  return out;
}

// The smallest positive distance between neighbouring frames: times 0, 0.4 and 1.2 give 0.4. Fewer
// than two frames give 0, which resample and fill_gaps treat as nothing to do.
double frame_interval(const Sequence& sequence) {
  double interval = 0.0;
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    const double difference = sequence[i].time - sequence[i - 1].time;
    if (difference > 0.0 && (interval == 0.0 || difference < interval)) interval = difference;
  }
  return interval;
}

Sequence fill_gaps(const Sequence& sequence, double step) {
  constexpr double kGapFactor = 1.5;
  if (!(step > 0.0)) return sequence;
  Sequence out;
  out.reserve(sequence.size());
  for (const Frame& frame : sequence) {
    if (!out.empty()) {
      // Read before the loop, since each inserted frame changes out.back().
      const double previous = out.back().time;
      // With step 0.4, a jump from 1.0 to 2.2 is three steps, so two frames are missing, at 1.4
      // and 1.8.
      const long missing = std::lround((frame.time - previous) / step) - 1;
      // Up to one and a half steps counts as jitter and is left alone; so are times that go back.
      if (frame.time - previous > kGapFactor * step)
        for (long k = 1; k <= missing; ++k)
          out.push_back(Frame{previous + static_cast<double>(k) * step, {}});
    }
    out.push_back(frame);
  }
  return out;
}
