/*
 * Draws one scan and its fitted walls as an SVG document, written piece by piece to the stream. A
 * first pass over the points finds their bounding box; one scale and one centre derived from it
 * feed two small mappings that place everything drawn. Elements follow in painting order, so walls
 * and corners lie over the grey returns.
 */
#include "scan_plot.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace {

constexpr double kSizePx = 640.0;
constexpr double kMarginM = 0.5;
constexpr double kMinSpanM = 2.0;
const char* const kWallColours[] = {"#1f77b4", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

}  // namespace

void write_scan_svg(std::ostream& out, const std::vector<Cpoint>& points, const Sscan_walls& walls,
                    const std::string& title) {
  // The sensor sits at the origin, x forward drawn upwards, y to the left drawn leftwards.
  double lo_x = 0.0, hi_x = 0.0, lo_y = 0.0, hi_y = 0.0;
  // The box starts as the single point at the origin, so the sensor stays in the picture even when
  // every return lies to one side.
  for (const Cpoint& p : points) {
    lo_x = std::min(lo_x, p.x);
    hi_x = std::max(hi_x, p.x);
    lo_y = std::min(lo_y, p.y);
    hi_y = std::max(hi_y, p.y);
  }
  // One span for both axes keeps angles true. With no points it is 2 m, giving 320 px per metre;
  // returns reaching 4 m ahead and little sideways give 4 + 2 * 0.5 = 5 m and 128 px.
  const double span = std::max({kMinSpanM, hi_x - lo_x + 2 * kMarginM, hi_y - lo_y + 2 * kMarginM});
  const double scale = kSizePx / span;
  const double cx = (lo_x + hi_x) / 2, cy = (lo_y + hi_y) / 2;
  // The axes swap here: sx takes a y and sy takes an x. The minus signs turn left and forward into
  // smaller pixel values, since SVG counts rightwards and downwards.
  auto sx = [&](double y) { return kSizePx / 2 - (y - cy) * scale; };
  auto sy = [&](double x) { return kSizePx / 2 - (x - cx) * scale; };

  // The page is 640 by 664 px, the square plot and a 24 px strip below it for the caption.
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSizePx << "\" height=\""
      << kSizePx + 24 << "\" viewBox=\"0 0 " << kSizePx << ' ' << kSizePx + 24 << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"6\" y=\"" << kSizePx + 17 << "\" font-family=\"sans-serif\" font-size=\"13\">"
      << title << ": " << walls.segments.size() << " walls, " << walls.corners.size()
      << " corners; 1 m = " << std::lround(scale) << " px</text>\n";
  out << "<circle cx=\"" << sx(0) << "\" cy=\"" << sy(0) << "\" r=\"4\" fill=\"black\"/>\n";
  for (const Cpoint& p : points)
    out << "<circle cx=\"" << sx(p.y) << "\" cy=\"" << sy(p.x)
        << "\" r=\"1.5\" fill=\"#999999\"/>\n";
  // Colours repeat after five walls: the sixth has the first one's.
  for (std::size_t i = 0; i < walls.segments.size(); ++i) {
    const Swall_segment& s = walls.segments[i];
    out << "<line x1=\"" << sx(s.y1) << "\" y1=\"" << sy(s.x1) << "\" x2=\"" << sx(s.y2)
        << "\" y2=\"" << sy(s.x2) << "\" stroke=\"" << kWallColours[i % 5]
        << "\" stroke-width=\"3\"/>\n";
  }
  for (const Swall_corner& c : walls.corners)
    out << "<circle cx=\"" << sx(c.y) << "\" cy=\"" << sy(c.x)
        << "\" r=\"5\" fill=\"none\" stroke=\"#d62728\" stroke-width=\"2\"/>\n";
  out << "</svg>\n";
}
