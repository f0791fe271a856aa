/*
 * Turns one scan and its detections into a complete SVG document. It first converts the beams to
 * points and grows a box around them, the detections and the sensor; only then are the shapes
 * written, because the conversion to pixels depends on the finished box. The returns are kept from
 * the first step for the second, so the scan is walked once.
 */
#include "scan_plot.h"

#include <cmath>
#include <ostream>

namespace {

constexpr double kPixelsPerMetre = 60.0;
constexpr double kMargin = 0.5;      // m around the returns
constexpr double kLegRadius = 0.08;  // m: drawn size of a leg

}  // namespace

void write_scan_svg(std::ostream& out, const legs::Laser_scan& scan,
                    const legs::Detections& detections) {
  // The extent: the returns, the detections and the sensor itself.
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  // The box starts as the single point 0,0, so the sensor is inside it even if no beam came back.
  auto add = [&](double x, double y) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  };
  std::vector<legs::Point> returns;
  for (std::size_t i = 0; i < scan.ranges.size(); ++i) {
    const float r = scan.ranges[i];
    if (!legs::is_return(scan, r)) continue;
    // The index counts skipped beams too; numbering just the returns would turn the later ones to
    // wrong angles.
    const double a = scan.angle_min + static_cast<double>(i) * scan.angle_increment;
    returns.push_back({r * std::cos(a), r * std::sin(a)});
    add(returns.back().x, returns.back().y);
  }
  for (const legs::Leg& l : detections.legs) add(l.position.x, l.position.y);
  for (const legs::Person& p : detections.people) add(p.position.x, p.position.y);
  // Besides leaving a border, the margin keeps the picture from having zero size for an empty
  // scan: it is then 1 m, or 60 pixels, on each side.
  min_x -= kMargin;
  min_y -= kMargin;
  max_x += kMargin;
  max_y += kMargin;
  const double width = (max_x - min_x) * kPixelsPerMetre;
  const double height = (max_y - min_y) * kPixelsPerMetre;
  // Screen x = sensor y mirrored, screen y = sensor x mirrored: the sensor looks up.
  auto sx = [&](double y) { return (max_y - y) * kPixelsPerMetre; };
  // With the farthest return at x = 3 the top edge is at 3.5: that return lands 30 pixels below it
  // and the sensor at 210.
  auto sy = [&](double x) { return (max_x - x) * kPixelsPerMetre; };
  // Width and height are swapped on purpose, as the sensor's y axis runs across the picture.
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << height << "\" height=\"" << width
      << "\" viewBox=\"0 0 " << height << ' ' << width << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"5\" y=\"15\" font-size=\"12\">t = " << scan.time
      << " s: " << detections.legs.size() << " legs, " << detections.people.size()
      << " people</text>\n";
  // The sensor's mark has a fixed size in pixels, with its tip towards positive x.
  out << "<polygon points=\"" << sx(0) - 6 << ',' << sy(0) + 6 << ' ' << sx(0) + 6 << ','
      << sy(0) + 6 << ' ' << sx(0) << ',' << sy(0) - 8 << "\" fill=\"black\"/>\n";
  for (const legs::Point& p : returns)
    out << "<circle cx=\"" << sx(p.y) << "\" cy=\"" << sy(p.x) << "\" r=\"1.5\" fill=\"#555\"/>\n";
  for (const legs::Leg& l : detections.legs)
    out << "<circle cx=\"" << sx(l.position.y) << "\" cy=\"" << sy(l.position.x) << "\" r=\""
        << kLegRadius * kPixelsPerMetre
        << "\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\"/>\n";
  // Drawn last, so that a cross is not hidden by dots or leg circles.
  for (const legs::Person& p : detections.people) {
    const double x = sx(p.position.y), y = sy(p.position.x), s = 8;
    out << "<path d=\"M" << x - s << ',' << y - s << 'L' << x + s << ',' << y + s << 'M' << x - s
        << ',' << y + s << 'L' << x + s << ',' << y - s
        << "\" stroke=\"#d62728\" stroke-width=\"3\"/>\n";
  }
  out << "</svg>\n";
}
