#include "scan_walls.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every fitting frame puts the points at x >= kMargin and y <= -kMargin: far from the
// fitter's excluded values x == 0 and y == 1 and below its y < 4 cut.
constexpr double kMargin = 1.0;
// A jump is measured against three standard deviations of range noise.
constexpr double kNoiseSigmas = 3.0;
// Two fitted corner lines closer to parallel than this slope difference meet nowhere useful.
constexpr double kMinSlopeDifference = 1e-6;
constexpr std::size_t kNoPiece = static_cast<std::size_t>(-1);
// A return on both lines of a corner, up to rounding, stays with the wall it is in.
constexpr double kTieDistance = 1e-9;  // m
// Refits of a wall on its run while a refit leaves an end return off the line.
constexpr int kMaxRefits = 4;

// A line through p with unit direction d.
struct Line {
  double px = 0.0, py = 0.0, dx = 1.0, dy = 0.0;
  double distance(const Cpoint& q) const { return std::abs((q.x - px) * dy - (q.y - py) * dx); }
  double along(const Cpoint& q) const { return (q.x - px) * dx + (q.y - py) * dy; }
  Cpoint at(double s) const { return Cpoint(px + s * dx, py + s * dy); }
};

bool finite(const Line& l) {
  return std::isfinite(l.px) && std::isfinite(l.py) && std::isfinite(l.dx) && std::isfinite(l.dy);
}

// A rigid frame: q = R (p - c) + s, with R's first row the axis u.
class Frame {
 public:
  // The frame with x along (ux, uy) about c, shifted so that pts land at x >= kMargin and
  // y <= -kMargin.
  template <class It>
  Frame(double cx, double cy, double ux, double uy, It begin, It end)
      : cx_(cx), cy_(cy), ux_(ux), uy_(uy) {
    double min_x = INFINITY, max_y = -INFINITY;
    for (It it = begin; it != end; ++it) {
      const Cpoint q = rotate(*it);
      min_x = std::min(min_x, q.x);
      max_y = std::max(max_y, q.y);
    }
    sx_ = kMargin - min_x;
    sy_ = -kMargin - max_y;
  }

  Cpoint to(const Cpoint& p) const {
    const Cpoint q = rotate(p);
    return Cpoint(q.x + sx_, q.y + sy_);
  }
  Cpoint from(double qx, double qy) const {
    const double a = qx - sx_, b = qy - sy_;
    return Cpoint(cx_ + a * ux_ - b * uy_, cy_ + a * uy_ + b * ux_);
  }
  // The frame's line y = a*x + b in the sensor frame.
  Line line(double a, double b) const {
    const Cpoint p0 = from(0.0, b);
    const Cpoint p1 = from(1.0, a + b);
    const double n = std::hypot(p1.x - p0.x, p1.y - p0.y);
    return {p0.x, p0.y, (p1.x - p0.x) / n, (p1.y - p0.y) / n};
  }

 private:
  Cpoint rotate(const Cpoint& p) const {
    const double dx = p.x - cx_, dy = p.y - cy_;
    return Cpoint(dx * ux_ + dy * uy_, -dx * uy_ + dy * ux_);
  }

  double cx_, cy_, ux_, uy_;
  double sx_ = 0.0, sy_ = 0.0;
};

// Running sums of x, y, xx, yy, xy over the points before each index: any piece's
// total least-squares line then costs the same, however long the piece.
constexpr std::size_t kMoments = 5;

void running_sums(const std::vector<Cpoint>& pts, std::vector<double>& sums) {
  sums.assign((pts.size() + 1) * kMoments, 0.0);
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const double* before = &sums[k * kMoments];
    double* after = &sums[(k + 1) * kMoments];
    const Cpoint& p = pts[k];
    after[0] = before[0] + p.x;
    after[1] = before[1] + p.y;
    after[2] = before[2] + p.x * p.x;
    after[3] = before[3] + p.y * p.y;
    after[4] = before[4] + p.x * p.y;
  }
}

// Total least-squares line of the points [first, last): centroid and principal direction.
Line principal_line(const std::vector<double>& sums, std::size_t first, std::size_t last) {
  const double* a = &sums[first * kMoments];
  const double* b = &sums[last * kMoments];
  const double n = static_cast<double>(last - first);
  const double mx = (b[0] - a[0]) / n, my = (b[1] - a[1]) / n;
  const double sxx = (b[2] - a[2]) - n * mx * mx;
  const double syy = (b[3] - a[3]) - n * my * my;
  const double sxy = (b[4] - a[4]) - n * mx * my;
  const double theta = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  return {mx, my, std::cos(theta), std::sin(theta)};
}

// The largest distance from `line` that three neighbouring points of [first, last) all
// exceed, and where (the middle point); 0 for fewer than three points.
double bend(const std::vector<Cpoint>& pts, std::size_t first, std::size_t last, const Line& line,
            std::size_t& at) {
  double worst = 0.0;
  for (std::size_t k = first + 1; k + 1 < last; ++k) {
    const double d =
        std::min({line.distance(pts[k - 1]), line.distance(pts[k]), line.distance(pts[k + 1])});
    if (d > worst) {
      worst = d;
      at = k;
    }
  }
  return worst;
}

// Nine in ten returns of [first, last) lie within `distance` of the line.
bool mostly_on(const std::vector<Cpoint>& pts, std::size_t first, std::size_t last,
               const Line& line, double distance) {
  std::size_t on = 0;
  for (std::size_t k = first; k < last; ++k) on += line.distance(pts[k]) <= distance;
  return 10 * on >= 9 * (last - first);
}

double angle_between(double ax, double ay, double bx, double by) {
  return std::atan2(std::abs(ax * by - ay * bx), ax * bx + ay * by);
}

// The angle between two lines whatever their directions' signs, 0 to pi/2.
double line_angle(const Line& a, const Line& b) {
  const double angle = angle_between(a.dx, a.dy, b.dx, b.dy);
  return std::min(angle, kPi - angle);
}

// Fits pts (already in `frame`) with the fitter's single line; false when degenerate.
bool fit_one_line(Ckinkfit& fitter, const Frame& frame, const std::vector<Cpoint>& in_frame,
                  Line& line, double& mse) {
  double a = 0.0, b = 0.0;
  mse = fitter.one_line_regression(in_frame, a, b);
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(mse)) return false;
  line = frame.line(a, b);
  return finite(line);
}

// The line from a to b; false when they coincide.
bool chord_line(const Cpoint& a, const Cpoint& b, Line& chord) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  chord = {a.x, a.y, (b.x - a.x) / len, (b.y - a.y) / len};
  return true;
}

Line segment_line(const Swall_segment& s) {
  const double n = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
  return {s.x1, s.y1, (s.x2 - s.x1) / n, (s.y2 - s.y1) / n};
}

// q lies nearer line a than line b.
bool line_closer(const Line& a, const Line& b, const Cpoint& q) {
  return a.distance(q) < b.distance(q);
}

// Intersection of two lines; false when (nearly) parallel.
bool intersect(const Line& a, const Line& b, Cpoint& x) {
  const double det = a.dx * b.dy - a.dy * b.dx;
  if (std::abs(det) < kMinSlopeDifference) return false;
  const double t = ((b.px - a.px) * b.dy - (b.py - a.py) * b.dx) / det;
  x = a.at(t);
  return std::isfinite(x.x) && std::isfinite(x.y);
}

void check(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("Sscan_walls_params: ") + what);
}

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

// Two neighbouring walls as seen from the crossing of their lines.
struct Corner_setup {
  Cpoint meet{0.0, 0.0};
  double ux = 0.0, uy = 0.0, vx = 0.0, vy = 0.0;  // from meet toward each far end
  double angle = 0.0;                             // between u and v, radians
};

// The walls' lines cross near both near ends at an angle in the corner range.
bool corner_setup(const Swall_segment& a, const Swall_segment& b, const Sscan_walls_params& p,
                  Corner_setup& setup) {
  if (!(a.length() >= p.corner_min_length) || !(b.length() >= p.corner_min_length)) return false;
  const Line la = segment_line(a);
  const Line lb = segment_line(b);
  if (!intersect(la, lb, setup.meet)) return false;
  const Cpoint& m = setup.meet;
  if (!(std::hypot(a.x2 - m.x, a.y2 - m.y) <= p.corner_max_gap) ||
      !(std::hypot(b.x1 - m.x, b.y1 - m.y) <= p.corner_max_gap))
    return false;
  // Directions from the lines, so that a near end overshooting the crossing still points
  // the right way.
  const double sa = la.along(Cpoint(a.x1, a.y1)) - la.along(m);
  const double sb = lb.along(Cpoint(b.x2, b.y2)) - lb.along(m);
  if (sa == 0.0 || sb == 0.0) return false;
  setup.ux = sa > 0 ? la.dx : -la.dx;
  setup.uy = sa > 0 ? la.dy : -la.dy;
  setup.vx = sb > 0 ? lb.dx : -lb.dx;
  setup.vy = sb > 0 ? lb.dy : -lb.dy;
  setup.angle = angle_between(setup.ux, setup.uy, setup.vx, setup.vy);
  return setup.angle >= p.corner_min_angle && setup.angle <= p.corner_max_angle;
}

// The frame of the bisector that puts both walls within 45 degrees of its x axis.
Frame corner_frame(const Corner_setup& c, const std::vector<Cpoint>& pts) {
  const double sign = c.angle <= kPi / 2 ? 1.0 : -1.0;
  const double bx = c.ux + sign * c.vx, by = c.uy + sign * c.vy;
  const double n = std::hypot(bx, by);
  return Frame(c.meet.x, c.meet.y, bx / n, by / n, pts.begin(), pts.end());
}

void wall_inliers(const std::vector<Cpoint>& pts, const Swall_segment& s, double distance,
                  std::vector<Cpoint>& out) {
  const Line l = segment_line(s);
  for (std::size_t k = s.first; k <= s.last; ++k)
    if (l.distance(pts[k]) <= distance) out.push_back(pts[k]);
}

// The inliers of both walls nearest their meeting, as many of each: the two-line fit starts
// from the halves of its input, which are then exactly one wall each.
void corner_points(const std::vector<Cpoint>& pts, const Swall_segment& a, const Swall_segment& b,
                   double distance, std::vector<Cpoint>& scratch, std::vector<Cpoint>& out) {
  scratch.clear();
  wall_inliers(pts, a, distance, scratch);
  const std::size_t na = scratch.size();
  wall_inliers(pts, b, distance, scratch);
  const std::size_t nb = scratch.size() - na;
  const std::size_t k = std::min(na, nb);
  out.assign(scratch.begin() + static_cast<std::ptrdiff_t>(na - k),
             scratch.begin() + static_cast<std::ptrdiff_t>(na + k));
}

// The two-line fit of the corner's points in its bisector frame.
bool fit_corner(Ckinkfit& fitter, const Corner_setup& setup, const std::vector<Cpoint>& points,
                const Sscan_walls_params& p, Swall_corner& corner) {
  if (points.size() < 4) return false;
  const Frame frame = corner_frame(setup, points);
  std::vector<Cpoint> in_frame;
  in_frame.reserve(points.size());
  for (const Cpoint& q : points) in_frame.push_back(frame.to(q));
  double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
  const double error = fitter.two_lines_regression(std::move(in_frame), a1, b1, a2, b2);
  // An exactly zero second line is the fitter's rejection of it.
  if (a2 == 0.0 && b2 == 0.0) return false;
  if (!std::isfinite(error) || !std::isfinite(a1) || !std::isfinite(b1) || !std::isfinite(a2) ||
      !std::isfinite(b2) || !(std::abs(a1 - a2) > kMinSlopeDifference))
    return false;
  const double qx = (b2 - b1) / (a1 - a2);
  const Cpoint x = frame.from(qx, a1 * qx + b1);
  if (!(std::hypot(x.x - setup.meet.x, x.y - setup.meet.y) <= p.corner_max_gap)) return false;
  Line l1 = frame.line(a1, b1), l2 = frame.line(a2, b2);
  if (!finite(l1) || !finite(l2)) return false;
  // Orient each fitted line toward its wall's far end.
  const double s1 = l1.dx * setup.ux + l1.dy * setup.uy < 0 ? -1.0 : 1.0;
  const double s2 = l2.dx * setup.vx + l2.dy * setup.vy < 0 ? -1.0 : 1.0;
  const double angle = angle_between(s1 * l1.dx, s1 * l1.dy, s2 * l2.dx, s2 * l2.dy);
  if (angle < p.corner_min_angle || angle > p.corner_max_angle) return false;
  corner.x = x.x;
  corner.y = x.y;
  corner.angle_deg = angle * 180.0 / kPi;
  corner.inliers = static_cast<int>(points.size());
  corner.rms = std::sqrt(std::max(0.0, error));
  return true;
}

}  // namespace

double Swall_segment::length() const { return std::hypot(x2 - x1, y2 - y1); }

Cscan_walls::Cscan_walls(const Sscan_walls_params& p) : params_(p), fitter_(p.fitter_noise) {
  check(std::isfinite(p.min_range) && p.min_range >= 0.0, "min_range must be >= 0");
  check(std::isfinite(p.range_noise) && p.range_noise >= 0.0, "range_noise must be >= 0");
  check(positive(p.jump_angle) && p.jump_angle < kPi / 2, "jump_angle must be in (0, pi/2)");
  check(p.max_missing_beams >= 0, "max_missing_beams must be >= 0");
  check(positive(p.split_distance), "split_distance must be > 0");
  check(positive(p.inlier_distance), "inlier_distance must be > 0");
  check(std::isfinite(p.merge_angle) && p.merge_angle >= 0.0 && p.merge_angle < kPi / 2,
        "merge_angle must be in [0, pi/2)");
  check(p.min_points >= 2, "min_points must be >= 2");
  check(std::isfinite(p.min_length) && p.min_length >= 0.0, "min_length must be >= 0");
  check(std::isfinite(p.corner_min_angle) && std::isfinite(p.corner_max_angle) &&
            p.corner_min_angle > 0.0 && p.corner_min_angle <= p.corner_max_angle &&
            p.corner_max_angle < kPi,
        "corner angles must satisfy 0 < corner_min_angle <= corner_max_angle < pi");
  check(positive(p.corner_max_gap), "corner_max_gap must be > 0");
  check(std::isfinite(p.corner_min_length) && p.corner_min_length >= 0.0,
        "corner_min_length must be >= 0");
  check(positive(p.fitter_noise), "fitter_noise must be > 0");
}

const Sscan_walls& Cscan_walls::extract(const std::vector<double>& ranges, double angle_min,
                                        double angle_increment, double range_max) {
  points_.clear();
  range_.clear();
  beam_angle_.clear();
  beam_.clear();
  beam_step_ = 0.0;
  if (std::isfinite(angle_min) && std::isfinite(angle_increment)) {
    // A scanner's beams keep their bearings from scan to scan: their directions are kept too.
    if (angle_min != table_min_ || angle_increment != table_increment_ ||
        ranges.size() != beam_cos_.size()) {
      table_min_ = angle_min;
      table_increment_ = angle_increment;
      beam_cos_.resize(ranges.size());
      beam_sin_.resize(ranges.size());
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        const double a = angle_min + static_cast<double>(i) * angle_increment;
        beam_cos_[i] = std::cos(a);
        beam_sin_[i] = std::sin(a);
      }
    }
    beam_step_ = std::abs(angle_increment);
    points_.reserve(ranges.size());
    range_.reserve(ranges.size());
    beam_angle_.reserve(ranges.size());
    beam_.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const double r = ranges[i];
      if (!std::isfinite(r) || r < params_.min_range || !(r < range_max)) continue;
      points_.emplace_back(r * beam_cos_[i], r * beam_sin_[i]);
      range_.push_back(r);
      beam_angle_.push_back(angle_min + static_cast<double>(i) * angle_increment);
      beam_.push_back(static_cast<int>(i));
    }
  }
  run();
  return result_;
}

const Sscan_walls& Cscan_walls::extract(const std::vector<Cpoint>& points) {
  points_.clear();
  range_.clear();
  beam_angle_.clear();
  beam_.clear();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Cpoint& p = points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    if (!(r >= params_.min_range) || !std::isfinite(r)) continue;
    points_.push_back(p);
    range_.push_back(r);
    beam_angle_.push_back(std::atan2(p.y, p.x));
    beam_.push_back(static_cast<int>(i));
  }
  run();
  return result_;
}

bool Cscan_walls::joins(std::size_t i, std::size_t j) {
  const Sscan_walls_params& p = params_;
  if (beam_[j] - beam_[i] - 1 > p.max_missing_beams) return false;
  // Ranges come with one step between beams; ordered points only with their bearings.
  double step = beam_step_ > 0.0 ? beam_step_ * (beam_[j] - beam_[i])
                                 : std::abs(beam_angle_[j] - beam_angle_[i]);
  if (step > kPi) step = std::abs(std::remainder(step, 2.0 * kPi));
  if (!(step < p.jump_angle)) return false;
  // Neighbouring beams of one scan share their step: the ratio is worked out once.
  if (step != jump_step_) {
    jump_step_ = step;
    jump_ratio_ = std::sin(step) / std::sin(p.jump_angle - step);
  }
  const double limit = std::min(range_[i], range_[j]) * jump_ratio_ + kNoiseSigmas * p.range_noise;
  const double dx = points_[j].x - points_[i].x, dy = points_[j].y - points_[i].y;
  return dx * dx + dy * dy <= limit * limit;
}

void Cscan_walls::run() {
  result_.segments.clear();
  result_.corners.clear();
  const std::vector<Cpoint>& pts = points_;
  const std::size_t n = pts.size();
  const Sscan_walls_params& p = params_;
  running_sums(pts, sums_);
  jump_step_ = -1.0;
  // Lines crossing at less than this meet at a bend, not at a corner of either range.
  const double corner_crossing = std::min(p.corner_min_angle, kPi - p.corner_max_angle);

  // 1. Contours: cut where consecutive returns jump apart or too many beams are missing.
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < n; ++k) {
    const bool cut = !joins(k - 1, k);
    if (cut) cuts.push_back(k);
  }
  cuts.push_back(n);

  // 2. Split each contour where it bends until every piece is one line. The bend is measured
  //    by the deviation from the chord that three neighbouring points all exceed, so that a
  //    single noisy return does not split a wall.
  struct Piece {
    std::size_t first, last;  // [first, last)
    std::size_t contour;
  };
  std::vector<Piece> pieces;
  std::vector<Piece> stack;
  for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
    stack.push_back({cuts[c], cuts[c + 1], c});
    while (!stack.empty()) {
      const Piece piece = stack.back();
      stack.pop_back();
      // Too short to bend, and too short for a wall.
      if (piece.last - piece.first < 3) continue;
      std::size_t at = 0;
      const Cpoint& a = pts[piece.first];
      const Cpoint& b = pts[piece.last - 1];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      const Line chord = len > 0.0 ? Line{a.x, a.y, (b.x - a.x) / len, (b.y - a.y) / len} : Line{};
      if (len > 0.0 && bend(pts, piece.first, piece.last, chord, at) > p.split_distance) {
        // The bend's point belongs to both sides; the later half is pushed first so that
        // pieces come out in scan order.
        stack.push_back({at, piece.last, piece.contour});
        stack.push_back({piece.first, at + 1, piece.contour});
      } else {
        pieces.push_back(piece);
      }
    }
  }

  // 3. Merge neighbours of one contour that are one line after all (a chord bent by a
  //    noisy end, or a short noisy piece, splits a straight wall); pieces too short for a
  //    wall give their returns to the growth of their neighbours below.
  std::vector<Piece> merged;
  for (const Piece& piece : pieces) {
    if (!merged.empty() && merged.back().contour == piece.contour) {
      const Piece& prev = merged.back();
      const Line both = principal_line(sums_, prev.first, piece.last);
      const Line l1 = principal_line(sums_, prev.first, prev.last);
      const Line l2 = principal_line(sums_, piece.first, piece.last);
      std::size_t at = 0;
      if (piece.last - piece.first >= 2 && prev.last - prev.first >= 2 &&
          line_angle(l1, l2) < p.merge_angle &&
          (bend(pts, prev.first, piece.last, both, at) <= p.split_distance ||
           mostly_on(pts, prev.first, piece.last, both, p.inlier_distance))) {
        merged.back().last = piece.last;
        continue;
      }
    }
    merged.push_back(piece);
  }
  merged.erase(std::remove_if(merged.begin(), merged.end(),
                              [&](const Piece& q) {
                                return q.last - q.first < static_cast<std::size_t>(p.min_points);
                              }),
               merged.end());

  // 4. Fit each piece in its own frame, then again on its inlier run grown over the
  //    neighbouring returns of its contour that lie on the line. Longer pieces go first and
  //    keep what they grow over, so a wall's end is not decided by where a chord bent.
  order_.resize(merged.size());
  for (std::size_t q = 0; q < merged.size(); ++q) order_[q] = q;
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    return merged[a].last - merged[a].first > merged[b].last - merged[b].first;
  });
  claimed_.assign(n, 0);
  // Each return's own piece and that piece's line: growth does not take a return that lies
  // nearer its own piece's line, which keeps a corner's returns with their own wall.
  owner_.assign(n, kNoPiece);
  std::vector<Line> piece_line;
  piece_line.reserve(merged.size());
  for (std::size_t q = 0; q < merged.size(); ++q) {
    piece_line.push_back(principal_line(sums_, merged[q].first, merged[q].last));
    for (std::size_t k = merged[q].first; k < merged[q].last; ++k)
      if (owner_[k] == kNoPiece) owner_[k] = q;
  }
  std::vector<Cpoint> in_frame;
  std::vector<Cpoint> inliers;
  std::vector<std::size_t> inlier_index;
  // Pieces split off a wall's run are fitted once, not split again, so the loop ends.
  const std::size_t original_pieces = merged.size();
  // A wall on `line` from return `first` to `last`: its ends are those returns' feet on it.
  auto describe_wall = [&pts](Swall_segment& s, const Line& line, std::size_t first,
                              std::size_t last, std::size_t inlier_count, double mse) {
    const Cpoint e1 = line.at(line.along(pts[first]));
    const Cpoint e2 = line.at(line.along(pts[last]));
    s.first = first;
    s.last = last;
    s.x1 = e1.x;
    s.y1 = e1.y;
    s.x2 = e2.x;
    s.y2 = e2.y;
    s.inliers = static_cast<int>(inlier_count);
    s.rms = std::sqrt(std::max(0.0, mse));
  };
  // The returns of [first, last) within inlier_distance of `line`.
  auto count_on = [&p](const Line& line, std::vector<Cpoint>::const_iterator first,
                       std::vector<Cpoint>::const_iterator last) {
    std::size_t on = 0;
    for (auto it = first; it != last; ++it) on += line.distance(*it) <= p.inlier_distance;
    return on;
  };
  for (std::size_t next = 0; next < order_.size(); ++next) {
    const std::size_t q = order_[next];
    Piece piece = merged[q];
    auto takes = [&](std::size_t k, const Line& line) {
      const double d = line.distance(pts[k]);
      if (!(d <= p.inlier_distance)) return false;
      const std::size_t o = owner_[k];
      // A piece barely long enough for a wall may still straddle a corner: its line does
      // not hold its returns back.
      const bool weak = o == kNoPiece || merged[o].last - merged[o].first <
                                             2 * static_cast<std::size_t>(p.min_points);
      if (weak || o == q) return true;
      // Nor does a piece bending off at less than a corner's angle: there the two lines are
      // barely apart, the split between them is a guess, and a return on the longer line is
      // its inlier (a corner's apex returns are settled after growth).
      const Line& own = piece_line[o];
      return d <= own.distance(pts[k]) || line_angle(line, own) < corner_crossing;
    };
    // What longer walls grew over is theirs; growth reaches a piece only from its ends.
    while (piece.first < piece.last && claimed_[piece.first]) ++piece.first;
    while (piece.last > piece.first && claimed_[piece.last - 1]) --piece.last;
    if (piece.last - piece.first < static_cast<std::size_t>(p.min_points)) continue;
    const Line guess = principal_line(sums_, piece.first, piece.last);
    const auto first = pts.begin() + static_cast<std::ptrdiff_t>(piece.first);
    const auto last = pts.begin() + static_cast<std::ptrdiff_t>(piece.last);
    const Frame frame(guess.px, guess.py, guess.dx, guess.dy, first, last);
    in_frame.clear();
    for (auto it = first; it != last; ++it) in_frame.push_back(frame.to(*it));
    Line line;
    double mse = 0.0;
    if (!fit_one_line(fitter_, frame, in_frame, line, mse)) continue;

    std::size_t lo = piece.first, hi = piece.last;  // grown bounds, [lo, hi)
    // Growth steps over up to max_missing_beams returns off the line (a noisy return, a chair
    // leg in front of the wall) when the line goes on after them without a jump.
    const std::size_t reach = static_cast<std::size_t>(p.max_missing_beams) + 1;
    for (bool chord_fitted = false;;) {
      lo = piece.first;
      hi = piece.last;
      for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t step = 1; step <= reach && step <= lo; ++step) {
          const std::size_t k = lo - step;
          if (claimed_[k]) break;
          if (takes(k, line) && joins(k, lo)) {
            lo = k;
            grew = true;
            break;
          }
        }
      }
      for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t k = hi; k < hi + reach && k < n; ++k) {
          if (claimed_[k]) break;
          if (takes(k, line) && joins(hi - 1, k)) {
            hi = k + 1;
            grew = true;
            break;
          }
        }
      }
      inliers.clear();
      inlier_index.clear();
      for (std::size_t k = lo; k < hi; ++k) {
        if (line.distance(pts[k]) <= p.inlier_distance) {
          inliers.push_back(pts[k]);
          inlier_index.push_back(k);
        }
      }
      // One or two returns off a piece (a chair leg, a glancing return) are too few to split
      // it but can skew its line off the rest: when the line then holds fewer returns than a
      // wall needs, the piece is fitted again on the returns near its chord, which the split
      // test has checked.
      if (chord_fitted || inliers.size() >= static_cast<std::size_t>(p.min_points)) break;
      chord_fitted = true;
      Line chord;
      if (!chord_line(pts[piece.first], pts[piece.last - 1], chord)) break;
      in_frame.clear();
      for (auto it = first; it != last; ++it)
        if (chord.distance(*it) <= p.split_distance) in_frame.push_back(frame.to(*it));
      Line refit;
      double refit_mse = 0.0;
      if (in_frame.size() < static_cast<std::size_t>(p.min_points) ||
          !fit_one_line(fitter_, frame, in_frame, refit, refit_mse) ||
          !(count_on(refit, first, last) > inliers.size()))
        break;
      line = refit;
      mse = refit_mse;
    }
    // The wall is the longest run of inliers with no more than max_missing_beams returns
    // off the line between neighbours; what the piece holds beyond it is fitted on its own.
    std::size_t run_begin = 0, run_size = 0;
    for (std::size_t k = 0, start = 0; k < inlier_index.size(); ++k) {
      if (k > 0 &&
          inlier_index[k] - inlier_index[k - 1] - 1 > static_cast<std::size_t>(p.max_missing_beams))
        start = k;
      if (k - start + 1 > run_size) {
        run_size = k - start + 1;
        run_begin = start;
      }
    }
    if (run_size < inliers.size() && run_size > 0) {
      const std::size_t run_lo = inlier_index[run_begin];
      const std::size_t run_hi = inlier_index[run_begin + run_size - 1] + 1;
      for (const Piece rest :
           {Piece{lo, run_lo, piece.contour}, Piece{run_hi, hi, piece.contour}}) {
        if (q >= original_pieces || rest.last - rest.first < static_cast<std::size_t>(p.min_points))
          continue;
        order_.push_back(merged.size());
        merged.push_back(rest);
      }
      inliers.erase(inliers.begin() + static_cast<std::ptrdiff_t>(run_begin + run_size),
                    inliers.end());
      inliers.erase(inliers.begin(), inliers.begin() + static_cast<std::ptrdiff_t>(run_begin));
      inlier_index.erase(inlier_index.begin() + static_cast<std::ptrdiff_t>(run_begin + run_size),
                         inlier_index.end());
      inlier_index.erase(inlier_index.begin(),
                         inlier_index.begin() + static_cast<std::ptrdiff_t>(run_begin));
      lo = run_lo;
      hi = run_hi;
    }
    // Refit on the run until the run and its line agree: the first line, skewed by a stray
    // return of the piece, can leave the wall's own returns beyond inlier_distance (and the
    // run cut short), and a refit can leave an end return (a wall curving off) off the line.
    // So ends off the refitted line are dropped and neighbours on it taken, then refitted.
    bool fitted = false;
    for (int pass = 0; pass < kMaxRefits; ++pass) {
      if (inliers.size() < static_cast<std::size_t>(p.min_points)) break;
      const Frame refit_frame(line.px, line.py, line.dx, line.dy, inliers.begin(), inliers.end());
      in_frame.clear();
      for (const Cpoint& q : inliers) in_frame.push_back(refit_frame.to(q));
      fitted = fit_one_line(fitter_, refit_frame, in_frame, line, mse);
      if (!fitted || pass + 1 == kMaxRefits) break;
      std::size_t keep_lo = 0, keep_hi = inliers.size();
      while (keep_lo < keep_hi && !(line.distance(inliers[keep_lo]) <= p.inlier_distance))
        ++keep_lo;
      while (keep_hi > keep_lo && !(line.distance(inliers[keep_hi - 1]) <= p.inlier_distance))
        --keep_hi;
      bool changed = keep_lo > 0 || keep_hi < inliers.size();
      inliers.erase(inliers.begin() + static_cast<std::ptrdiff_t>(keep_hi), inliers.end());
      inliers.erase(inliers.begin(), inliers.begin() + static_cast<std::ptrdiff_t>(keep_lo));
      inlier_index.erase(inlier_index.begin() + static_cast<std::ptrdiff_t>(keep_hi),
                         inlier_index.end());
      inlier_index.erase(inlier_index.begin(),
                         inlier_index.begin() + static_cast<std::ptrdiff_t>(keep_lo));
      if (inlier_index.empty()) break;
      // Dropped ends stay free for the neighbouring wall.
      lo = inlier_index.front();
      hi = inlier_index.back() + 1;
      if (!changed) {
        while (lo > 0 && !claimed_[lo - 1] && takes(lo - 1, line) && joins(lo - 1, lo)) {
          --lo;
          inliers.insert(inliers.begin(), pts[lo]);
          inlier_index.insert(inlier_index.begin(), lo);
          changed = true;
        }
        while (hi < n && !claimed_[hi] && takes(hi, line) && joins(hi - 1, hi)) {
          inliers.push_back(pts[hi]);
          inlier_index.push_back(hi);
          ++hi;
          changed = true;
        }
      }
      if (!changed) break;
    }
    if (!fitted || inliers.size() < static_cast<std::size_t>(p.min_points)) continue;

    Swall_segment s;
    describe_wall(s, line, inlier_index.front(), inlier_index.back(), inliers.size(), mse);
    if (!(s.length() >= p.min_length) || s.length() == 0.0) continue;
    for (std::size_t k = lo; k < hi; ++k) claimed_[k] = 1;
    result_.segments.push_back(s);
  }
  std::sort(result_.segments.begin(), result_.segments.end(),
            [](const Swall_segment& a, const Swall_segment& b) { return a.first < b.first; });

  // Refits wall s on the returns of [first, last] within inlier_distance of `line`.
  // False (and s unchanged) when too few returns are left or the fit degenerates.
  auto refit_wall = [&](Swall_segment& s, const Line& line, std::size_t first, std::size_t last) {
    inliers.clear();
    for (std::size_t k = first; k <= last; ++k)
      if (line.distance(pts[k]) <= p.inlier_distance) inliers.push_back(pts[k]);
    if (inliers.size() < static_cast<std::size_t>(p.min_points)) return false;
    const Frame frame(line.px, line.py, line.dx, line.dy, inliers.begin(), inliers.end());
    in_frame.clear();
    for (const Cpoint& q : inliers) in_frame.push_back(frame.to(q));
    Line refit;
    double mse = 0.0;
    if (!fit_one_line(fitter_, frame, in_frame, refit, mse)) return false;
    describe_wall(s, refit, first, last, inliers.size(), mse);
    return true;
  };
  // A return held back for a shorter piece's wall that the wall then left out is taken by
  // no wall; where it lies on a neighbouring wall's line without a jump (and not nearer the
  // wall beyond), it is that wall's, and the wall is refitted.
  for (std::size_t w = 0; w < result_.segments.size(); ++w) {
    Swall_segment& s = result_.segments[w];
    const Line line = segment_line(s);
    auto nearer_other = [&](std::size_t k, std::size_t other) {
      return line_closer(segment_line(result_.segments[other]), line, pts[k]);
    };
    std::size_t first = s.first, last = s.last;
    while (first > 0 && !claimed_[first - 1] &&
           line.distance(pts[first - 1]) <= p.inlier_distance && joins(first - 1, first) &&
           !(w > 0 && nearer_other(first - 1, w - 1)))
      claimed_[--first] = 1;
    while (last + 1 < n && !claimed_[last + 1] &&
           line.distance(pts[last + 1]) <= p.inlier_distance && joins(last, last + 1) &&
           !(w + 1 < result_.segments.size() && nearer_other(last + 1, w + 1)))
      claimed_[++last] = 1;
    if (first != s.first || last != s.last) refit_wall(s, line, first, last);
  }
  // Neighbouring walls of one surface that bend apart by less than merge_angle, and whose
  // joint line holds every return of both within inlier_distance, are one wall by the
  // inlier rule: growth split them where a piece's chord was tilted by a noisy end return.
  for (std::size_t w = 0; w + 1 < result_.segments.size();) {
    Swall_segment& a = result_.segments[w];
    const Swall_segment& b = result_.segments[w + 1];
    bool one = b.first == a.last + 1 && joins(a.last, b.first) &&
               line_angle(segment_line(a), segment_line(b)) < p.merge_angle;
    const Line both = principal_line(sums_, a.first, b.last + 1);
    for (std::size_t k = a.first; one && k <= b.last; ++k)
      one = both.distance(pts[k]) <= p.inlier_distance;
    if (one && refit_wall(a, both, a.first, b.last))
      result_.segments.erase(result_.segments.begin() + static_cast<std::ptrdiff_t>(w + 1));
    else
      ++w;
  }
  // Where two walls meet at a corner, the returns at its apex go to the nearer line: the
  // longer wall, grown first, takes them from a short neighbour otherwise.
  for (std::size_t w = 0; w + 1 < result_.segments.size(); ++w) {
    Swall_segment& a = result_.segments[w];
    Swall_segment& b = result_.segments[w + 1];
    if (b.first != a.last + 1 || !joins(a.last, b.first)) continue;
    const Line la = segment_line(a), lb = segment_line(b);
    if (line_angle(la, lb) < corner_crossing) continue;
    auto moves_to = [&](std::size_t k, const Line& to, const Line& from) {
      return to.distance(pts[k]) <= p.inlier_distance &&
             to.distance(pts[k]) + kTieDistance < from.distance(pts[k]);
    };
    std::size_t a_last = a.last, b_first = b.first;
    while (a_last > a.first + static_cast<std::size_t>(p.min_points) && moves_to(a_last, lb, la))
      b_first = a_last--;
    while (b_first == b.first && b_first + static_cast<std::size_t>(p.min_points) < b.last &&
           moves_to(b_first, la, lb))
      a_last = b_first++;
    if (a_last == a.last && b_first == b.first) continue;
    refit_wall(a, la, a.first, a_last);
    refit_wall(b, lb, b_first, b.last);
  }

  // 5. Corners between neighbouring walls.
  std::vector<Cpoint> scratch;
  std::vector<Cpoint> corner_pts;
  for (std::size_t i = 0; i + 1 < result_.segments.size(); ++i) {
    const Swall_segment& a = result_.segments[i];
    const Swall_segment& b = result_.segments[i + 1];
    Corner_setup setup;
    if (!corner_setup(a, b, p, setup)) continue;
    corner_points(pts, a, b, p.inlier_distance, scratch, corner_pts);
    Swall_corner corner;
    corner.segment = i;
    if (fit_corner(fitter_, setup, corner_pts, p, corner)) result_.corners.push_back(corner);
  }
}

Ckinkfit::linear_regression_result Cscan_walls::classify_longest() const {
  const std::vector<Swall_segment>& segs = result_.segments;
  if (segs.empty()) return Ckinkfit::Line_unknown;
  std::size_t longest = 0;
  for (std::size_t i = 1; i < segs.size(); ++i)
    if (segs[i].length() > segs[longest].length()) longest = i;

  // The corner on the longest wall whose other wall is longer, if any.
  const Swall_corner* pair = nullptr;
  double partner = -1.0;
  for (const Swall_corner& c : result_.corners) {
    if (c.segment != longest && c.segment + 1 != longest) continue;
    const std::size_t other = c.segment == longest ? longest + 1 : c.segment;
    if (segs[other].length() > partner) {
      partner = segs[other].length();
      pair = &c;
    }
  }

  std::vector<Cpoint> points;
  std::vector<Cpoint> scratch;
  Corner_setup setup;
  bool two =
      pair != nullptr && corner_setup(segs[pair->segment], segs[pair->segment + 1], params_, setup);
  std::vector<Cpoint> in_frame;
  if (two) {
    corner_points(points_, segs[pair->segment], segs[pair->segment + 1], params_.inlier_distance,
                  scratch, points);
    const Frame frame = corner_frame(setup, points);
    for (const Cpoint& q : points) in_frame.push_back(frame.to(q));
  } else {
    wall_inliers(points_, segs[longest], params_.inlier_distance, points);
    const Line l = segment_line(segs[longest]);
    const Frame frame(l.px, l.py, l.dx, l.dy, points.begin(), points.end());
    for (const Cpoint& q : points) in_frame.push_back(frame.to(q));
  }
  Ckinkfit fitter(params_.fitter_noise);
  double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0, error = 0.0;
  return fitter.linear_regression(std::move(in_frame), a1, b1, a2, b2, error);
}
