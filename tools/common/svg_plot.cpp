/*
 * Draws detections, ground truth and tracks as one SVG page. Points inside the time window are
 * first gathered into a path per id and into a common extent, which fixes the scale and the page
 * height. The same mapping then serves the axes and all layers, so they line up. Layers are
 * written from back to front, because SVG paints later elements over earlier ones.
 */
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kWidthPx = 1000.0;
constexpr double kLeftPx = 60.0;  // room for the y labels
constexpr double kRightPx = 20.0;
constexpr double kTopPx = 60.0;              // title and legend
constexpr double kBottomPx = 45.0;           // x labels
constexpr double kGoldenAngleDeg = 137.508;  // spreads consecutive ids around the colour wheel
constexpr int kTargetTicks = 8;

// Metres to pixels with one scale for both axes, so shapes are not distorted. The point (min_x,
// max_y) lands on the plot's top left corner, (60, 60).
struct Mapping {
  double scale;
  double min_x;
  double max_y;
  double px(double x) const { return kLeftPx + (x - min_x) * scale; }
  double py(double y) const { return kTopPx + (max_y - y) * scale; }  // y up on the page
};

using Paths = std::map<int, std::vector<std::pair<double, double>>>;

// Points keep the order of the frames, and a path runs straight across frames where its id is
// absent. An id enters the map only with a point, so no path is empty; write_tracks relies on that
// when it takes the first one.
Paths paths_of(const Sequence& sequence, const Time_window& window) {
  Paths paths;
  for (const Frame& frame : sequence)
    if (window.contains(frame.time))
      for (const Labelled_point& p : frame.points) paths[p.id].emplace_back(p.x, p.y);
  return paths;
}

// 1, 2 or 5 times a power of ten, giving about kTargetTicks ticks over span.
double tick_step(double span) {
  // A span of 10 gives raw 1.25 and power 1, so the step is 2; a span of 70 gives raw 8.75, which
  // is above 5, so the step is 10.
  const double raw = span / kTargetTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10.0 * power;
}

// The tick positions in [low, high]; none when the span is not finite. Counted, not
// accumulated, so that huge coordinates cannot stall the loop.
std::vector<double> ticks(double low, double high) {
  std::vector<double> positions;
  const double step = tick_step(high - low);
  // A zero span yields step 0 and an infinite one an infinite step; both end here before the
  // division.
  if (!std::isfinite(step) || !(step > 0.0)) return positions;
  // An index in steps, not a position: low -3.2 with step 2 gives -1, so the first tick is at -2.
  const double first = std::ceil(low / step);
  for (int i = 0; i <= 2 * kTargetTicks; ++i) {
    const double at = (first + i) * step;
    // The small tolerance keeps a tick that rounding has pushed just past high.
    if (at > high + 1e-9 * step) break;
    positions.push_back(at);
  }
  return positions;
}

std::string number_text(double value) {
  // Two decimals are enough for the ticks: write_svg widens the extent to about a metre, where the
  // step is 0.2. The text starts with six decimals, so 2.5 is "2.500000" before trimming.
  std::string text = std::to_string(std::round(value * 100.0) / 100.0);
  // The decimal point stops the trimming, so 100 becomes "100." and then "100", not "1". A tiny
  // negative value ends as "-0", which is replaced below.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

void write_tracks(std::ostream& out, const Paths& paths, const Mapping& m) {
  for (const auto& [id, points] : paths) {
    const std::string colour = track_colour(id);
    out << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.6\" points=\"";
    for (const auto& [x, y] : points) out << m.px(x) << ',' << m.py(y) << ' ';
    out << "\"/>\n";
    // The label sits at the path's first point within the window, which also makes a track of one
    // point visible.
    out << "<text x=\"" << m.px(points.front().first) << "\" y=\"" << m.py(points.front().second)
        << "\" font-size=\"10\" fill=\"" << colour << "\">" << id << "</text>\n";
  }
}

// A pale band under the tracks: where a track follows its person it runs inside the band.
void write_truth(std::ostream& out, const Paths& paths, const Mapping& m) {
  // The style is set once on the group and inherited by each line in it.
  out << "<g fill=\"none\" stroke=\"#000\" stroke-opacity=\"0.18\" stroke-width=\"6\" "
         "stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const auto& [id, points] : paths) {
    out << "<polyline points=\"";
    for (const auto& [x, y] : points) out << m.px(x) << ',' << m.py(y) << ' ';
    out << "\"/>\n";
  }
  out << "</g>\n";
}

void write_axes(std::ostream& out, const Extent& e, const Mapping& m, double height) {
  const double bottom = height - kBottomPx;
  const double right = kWidthPx - kRightPx;
  // Children inherit the stroke, which the frame and tick marks need; the labels switch it off, or
  // their glyphs would be drawn with an outline.
  out << "<g font-size=\"11\" fill=\"#333\" stroke=\"#333\">\n"
      << "<rect x=\"" << kLeftPx << "\" y=\"" << kTopPx << "\" width=\"" << right - kLeftPx
      << "\" height=\"" << bottom - kTopPx << "\" fill=\"none\"/>\n";
  for (const double x : ticks(e.min_x, e.max_x))
    out << "<line x1=\"" << m.px(x) << "\" y1=\"" << bottom << "\" x2=\"" << m.px(x) << "\" y2=\""
        << bottom + 5 << "\"/><text stroke=\"none\" text-anchor=\"middle\" x=\"" << m.px(x)
        << "\" y=\"" << bottom + 17 << "\">" << number_text(x) << "</text>\n";
  // The label is moved 4 px down because SVG places text by its baseline; this centres it roughly
  // on the tick.
  for (const double y : ticks(e.min_y, e.max_y))
    out << "<line x1=\"" << kLeftPx - 5 << "\" y1=\"" << m.py(y) << "\" x2=\"" << kLeftPx
        << "\" y2=\"" << m.py(y) << "\"/><text stroke=\"none\" text-anchor=\"end\" x=\""
        << kLeftPx - 8 << "\" y=\"" << m.py(y) + 4 << "\">" << number_text(y) << "</text>\n";
  out << "<text stroke=\"none\" text-anchor=\"middle\" x=\"" << (kLeftPx + right) / 2 << "\" y=\""
      << height - 8 << "\">x (m)</text>\n"
      << "<text stroke=\"none\" text-anchor=\"middle\" transform=\"translate(16,"
      << (kTopPx + bottom) / 2 << ") rotate(-90)\">y (m)</text>\n</g>\n";
}

void write_legend(std::ostream& out, bool detections, bool tracks, bool truth) {
  // Moves right only past entries that are present, so a missing layer leaves no hole.
  double x = kLeftPx;
  const double y = kTopPx - 14;
  out << "<g font-size=\"12\" fill=\"#333\">\n";
  if (detections) {
    out << "<circle cx=\"" << x + 6 << "\" cy=\"" << y - 4 << "\" r=\"2.5\" fill=\"#888\"/>"
        << "<text x=\"" << x + 16 << "\" y=\"" << y << "\">detections</text>\n";
    x += 110;
  }
  if (tracks) {
    // The sample line uses the colour of id 1, hue 137.
    out << "<line x1=\"" << x << "\" y1=\"" << y - 4 << "\" x2=\"" << x + 24 << "\" y2=\"" << y - 4
        << "\" stroke=\"" << track_colour(1) << "\" stroke-width=\"1.6\"/>"
        << "<text x=\"" << x + 30 << "\" y=\"" << y << "\">tracks (colour and label: id)</text>\n";
    x += 230;
  }
  if (truth)
    out << "<line x1=\"" << x << "\" y1=\"" << y - 4 << "\" x2=\"" << x + 24 << "\" y2=\"" << y - 4
        << "\" stroke=\"#000\" stroke-opacity=\"0.18\" stroke-width=\"6\"/>"
        << "<text x=\"" << x + 30 << "\" y=\"" << y << "\">ground truth</text>\n";
  out << "</g>\n";
}

// Meant for text between tags: quotes pass through unchanged, so the result does not suit an
// attribute value.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string track_colour(int id) {
  // Id 3 gives 412.524, which wraps to hue 52. The absolute value keeps the hue from going
  // negative, so ids 3 and -3 share a colour.
  const double hue = std::fmod(std::fabs(static_cast<double>(id) * kGoldenAngleDeg), 360.0);
  return "hsl(" + std::to_string(static_cast<int>(hue)) + ",80%,40%)";
}

void write_svg(std::ostream& out, const Plot_input& input) {
  const Time_window& window = input.window;
  // A null input becomes an empty map, so the loops and drawing functions below need no null test.
  const Paths tracks = input.tracks ? paths_of(*input.tracks, window) : Paths{};
  const Paths truth = input.truth ? paths_of(*input.truth, window) : Paths{};
  Extent extent;
  if (input.detections)
    for (const Scan& scan : *input.detections)
      if (window.contains(scan.time))
        for (const Detection& d : scan.detections) extent.add(d.x, d.y);
  for (const Paths* paths : {&tracks, &truth})
    for (const auto& path : *paths)
      for (const auto& [x, y] : path.second) extent.add(x, y);
  // With nothing in the window the box starts at the origin and is widened below to one metre
  // square.
  if (extent.empty()) extent.add(0.0, 0.0);
  // At least a metre each way, so a lone point still gets axes.
  if (extent.max_x - extent.min_x < 1.0) extent.add(extent.min_x + 1.0, extent.min_y);
  // Only max_y moves: heights from 2 to 2.3 become 2 to 3.
  if (extent.max_y - extent.min_y < 1.0) extent.add(extent.min_x, extent.min_y + 1.0);

  // The width alone sets the scale: 10 m across 920 px is 92 px per metre.
  const Mapping m{(kWidthPx - kLeftPx - kRightPx) / (extent.max_x - extent.min_x), extent.min_x,
                  extent.max_y};
  // The page grows with the data: at 92 px per metre, 4 m of height gives 60 + 45 + 368 = 473 px.
  const double height = kTopPx + kBottomPx + (extent.max_y - extent.min_y) * m.scale;

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidthPx << "\" height=\""
      << height << "\" viewBox=\"0 0 " << kWidthPx << ' ' << height << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << kLeftPx << "\" y=\"22\" font-size=\"16\" font-weight=\"bold\">"
      << escaped(input.title) << "</text>\n";
  write_axes(out, extent, m, height);
  if (input.detections) {
    out << "<g fill=\"#888\" fill-opacity=\"0.35\">\n";
    for (const Scan& scan : *input.detections)
      if (window.contains(scan.time))
        for (const Detection& d : scan.detections)
          out << "<circle cx=\"" << m.px(d.x) << "\" cy=\"" << m.py(d.y) << "\" r=\"1.2\"/>\n";
    out << "</g>\n";
  }
  // Truth goes before the tracks, so its wide band lies beneath their thin lines.
  write_truth(out, truth, m);
  write_tracks(out, tracks, m);
  write_legend(out, input.detections != nullptr, input.tracks != nullptr, input.truth != nullptr);
  out << "</svg>\n";
}
