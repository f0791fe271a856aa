/*
 * Converts between frames that group points by time and the flat rows the metrics library works
 * on, and uses that for scoring and for reading positions. Flat rows carry no trace of a frame
 * without points, so such frames disappear in a round trip.
 */
#include "scoring.h"

#include "exact_number.h"

#include <metrics/csv.h>

#include <map>
#include <ostream>

std::vector<metrics::Observation> observations_of(const Sequence& sequence) {
  std::vector<metrics::Observation> rows;
  for (const Frame& frame : sequence)
    for (const Labelled_point& p : frame.points)
      rows.push_back(metrics::Observation{frame.time, p.id, p.x, p.y});
  return rows;
}

Sequence sequence_of(const std::vector<metrics::Observation>& observations) {
  // The map sorts and groups by exactly equal time: rows at 0.4, 0.0 and 0.4 give two frames, 0.0
  // first, with row order kept inside each.
  std::map<double, std::vector<Labelled_point>> by_time;
  for (const metrics::Observation& o : observations)
    by_time[o.time].push_back(Labelled_point{o.id, o.x, o.y});
  Sequence sequence;
  for (auto& [time, points] : by_time) sequence.push_back(Frame{time, std::move(points)});
  return sequence;
}

metrics::MotSummary score(const Sequence& truth, const Sequence& tracks, double threshold) {
  return metrics::evaluate(observations_of(truth), observations_of(tracks), threshold);
}

Sequence read_positions_csv(const std::string& path) {
  return sequence_of(metrics::read_observations(path));
}

void write_positions_csv(std::ostream& out, const Sequence& sequence) {
  out << "time,id,x,y\n";
  for (const Frame& frame : sequence)
    for (const Labelled_point& p : frame.points)
      out << Exact{frame.time} << ',' << p.id << ',' << Exact{p.x} << ',' << Exact{p.y} << '\n';
}
