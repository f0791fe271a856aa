#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kWidthPx = 1000.0;
constexpr double kMarginPx = 30.0;
constexpr double kGoldenAngleDeg = 137.508;  // spreads consecutive ids around the colour wheel

struct Mapping {
  double scale;
  double min_x;
  double max_y;
  double px(double x) const { return kMarginPx + (x - min_x) * scale; }
  double py(double y) const { return kMarginPx + (max_y - y) * scale; }  // y up on the page
};

using Paths = std::map<int, std::vector<std::pair<double, double>>>;

Paths paths_of(const Sequence& sequence) {
  Paths paths;
  for (const Frame& frame : sequence)
    for (const Labelled_point& p : frame.points) paths[p.id].emplace_back(p.x, p.y);
  return paths;
}

std::string colour_of(int id) {
  const double hue = std::fmod(static_cast<double>(id) * kGoldenAngleDeg, 360.0);
  return "hsl(" + std::to_string(static_cast<int>(hue)) + ",80%,40%)";
}

void write_paths(std::ostream& out, const Paths& paths, const Mapping& m, bool truth) {
  for (const auto& [id, points] : paths) {
    const std::string colour = truth ? "#555" : colour_of(id);
    out << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\""
        << (truth ? 1.0 : 1.6) << '"' << (truth ? " stroke-dasharray=\"4,3\"" : "") << " points=\"";
    for (const auto& [x, y] : points) out << m.px(x) << ',' << m.py(y) << ' ';
    out << "\"/>\n";
    if (!truth && !points.empty())
      out << "<text x=\"" << m.px(points.front().first) << "\" y=\"" << m.py(points.front().second)
          << "\" font-size=\"10\" fill=\"" << colour << "\">" << id << "</text>\n";
  }
}

}  // namespace

void write_svg(std::ostream& out, const Plot_input& input) {
  Extent extent;
  if (input.detections)
    for (const Scan& scan : *input.detections)
      for (const Detection& d : scan.detections) extent.add(d.x, d.y);
  for (const Sequence* sequence : {input.tracks, input.truth})
    if (sequence) extent.add(*sequence);
  if (extent.empty()) extent.add(0.0, 0.0);

  const double span_x = std::max(extent.max_x - extent.min_x, 1.0);
  const double span_y = std::max(extent.max_y - extent.min_y, 1.0);
  const Mapping m{(kWidthPx - 2.0 * kMarginPx) / span_x, extent.min_x, extent.min_y + span_y};
  const double height = 2.0 * kMarginPx + span_y * m.scale;

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidthPx << "\" height=\""
      << height << "\" viewBox=\"0 0 " << kWidthPx << ' ' << height << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  if (input.detections) {
    out << "<g fill=\"#888\" fill-opacity=\"0.25\">\n";
    for (const Scan& scan : *input.detections)
      for (const Detection& d : scan.detections)
        out << "<circle cx=\"" << m.px(d.x) << "\" cy=\"" << m.py(d.y) << "\" r=\"1.2\"/>\n";
    out << "</g>\n";
  }
  if (input.truth) write_paths(out, paths_of(*input.truth), m, true);
  if (input.tracks) write_paths(out, paths_of(*input.tracks), m, false);
  // Scale bar of one metre, bottom left.
  out << "<line x1=\"" << kMarginPx << "\" y1=\"" << height - kMarginPx / 2 << "\" x2=\""
      << kMarginPx + m.scale << "\" y2=\"" << height - kMarginPx / 2
      << "\" stroke=\"black\" stroke-width=\"2\"/>\n"
      << "<text x=\"" << kMarginPx + m.scale + 4 << "\" y=\"" << height - kMarginPx / 2 + 4
      << "\" font-size=\"10\">1 m</text>\n"
      << "</svg>\n";
}
