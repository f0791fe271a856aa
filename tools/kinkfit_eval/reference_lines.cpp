#include "reference_lines.h"

#include <crng.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Least-squares refits of a line on its run, at most.
constexpr int kMaxRefits = 10;

// ax + by = c with a^2 + b^2 = 1.
struct Normal_line {
  double a = 0.0, b = 0.0, c = 0.0;
  double distance(double x, double y) const { return std::abs(a * x + b * y - c); }
};

bool through(const Ref_point& p, const Ref_point& q, Normal_line& l) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double n = std::hypot(dx, dy);
  if (!(n > 0.0)) return false;
  l.a = -dy / n;
  l.b = dx / n;
  l.c = l.a * p.x + l.b * p.y;
  return true;
}

Normal_line total_least_squares(const std::vector<Ref_point>& pts,
                                const std::vector<std::size_t>& idx) {
  double mx = 0.0, my = 0.0;
  for (std::size_t i : idx) {
    mx += pts[i].x;
    my += pts[i].y;
  }
  mx /= static_cast<double>(idx.size());
  my /= static_cast<double>(idx.size());
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i : idx) {
    sxx += (pts[i].x - mx) * (pts[i].x - mx);
    syy += (pts[i].y - my) * (pts[i].y - my);
    sxy += (pts[i].x - mx) * (pts[i].y - my);
  }
  // The normal is the eigenvector of the smaller eigenvalue.
  const double theta = 0.5 * std::atan2(2.0 * sxy, sxx - syy) + kPi / 2;
  Normal_line l;
  l.a = std::cos(theta);
  l.b = std::sin(theta);
  l.c = l.a * mx + l.b * my;
  return l;
}

// The longest run of inliers of l among the unused points (in beam order).
std::vector<std::size_t> best_run(const std::vector<Ref_point>& pts, const std::vector<char>& used,
                                  const Normal_line& l, const Ref_settings& s) {
  std::vector<std::size_t> best, run;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (used[i] || l.distance(pts[i].x, pts[i].y) > s.inlier_distance) continue;
    if (!run.empty()) {
      const Ref_point& prev = pts[run.back()];
      const double step = std::abs(pts[i].bearing - prev.bearing);
      const double range = std::min(std::hypot(prev.x, prev.y), std::hypot(pts[i].x, pts[i].y));
      const bool far =
          step >= s.jump_angle ||
          std::hypot(pts[i].x - prev.x, pts[i].y - prev.y) >
              range * std::sin(step) / std::sin(s.jump_angle - step) + 3.0 * s.range_noise;
      if (pts[i].beam - prev.beam > s.max_beam_gap || far) {
        if (run.size() > best.size()) best = run;
        run.clear();
      }
    }
    run.push_back(i);
  }
  if (run.size() > best.size()) best = run;
  return best;
}

}  // namespace

double Ref_segment::length() const { return std::hypot(x2 - x1, y2 - y1); }

std::vector<Ref_segment> reference_lines(const std::vector<Ref_point>& pts, const Ref_settings& s) {
  std::vector<Ref_segment> out;
  std::vector<char> used(pts.size(), 0);
  Crng rng(s.seed);
  std::vector<std::size_t> free;
  struct Run {
    std::vector<std::size_t> points;
    Normal_line line;
  };
  std::vector<Run> runs;
  while (true) {
    free.clear();
    for (std::size_t i = 0; i < pts.size(); ++i)
      if (!used[i]) free.push_back(i);
    if (free.size() < static_cast<std::size_t>(s.min_points)) break;
    std::vector<std::size_t> best;
    Normal_line line;  // the line whose run best is
    for (int h = 0; h < s.hypotheses; ++h) {
      const std::size_t k = rng.below(free.size());
      const std::size_t lo =
          k >= static_cast<std::size_t>(s.sample_window) ? k - s.sample_window : 0;
      const std::size_t hi = std::min(free.size() - 1, k + s.sample_window);
      const std::size_t j = lo + rng.below(hi - lo + 1);
      Normal_line l;
      if (j == k || !through(pts[free[k]], pts[free[j]], l)) continue;
      std::vector<std::size_t> run = best_run(pts, used, l, s);
      if (run.size() > best.size()) {
        best = std::move(run);
        line = l;
      }
    }
    if (best.size() < static_cast<std::size_t>(s.min_points)) break;
    // Refit on the run and take the new run until the two agree, so that the line's ends
    // are inliers of the line itself. A refit whose run is too short for a line is not
    // taken: the line kept is always one whose run best is, so none of its returns lies
    // beyond inlier_distance.
    for (int pass = 0; pass < kMaxRefits; ++pass) {
      const Normal_line refit = total_least_squares(pts, best);
      std::vector<std::size_t> run = best_run(pts, used, refit, s);
      if (run.size() < static_cast<std::size_t>(s.min_points)) break;
      line = refit;
      if (run == best) break;
      best = std::move(run);
    }
    for (std::size_t i : best) used[i] = 1;
    runs.push_back({std::move(best), line});
  }
  // Sequential RANSAC gives the returns at a corner to whichever line it found first:
  // between neighbouring runs meeting at a corner, an end return nearer the other line
  // goes to that line.
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.points[0] < b.points[0]; });
  std::vector<Normal_line> fits;
  for (const Run& run : runs) fits.push_back(run.line);
  for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
    std::vector<std::size_t>& a = runs[r].points;
    std::vector<std::size_t>& b = runs[r + 1].points;
    if (b.front() != a.back() + 1 || pts[b.front()].beam - pts[a.back()].beam > s.max_beam_gap)
      continue;
    const Normal_line &la = fits[r], &lb = fits[r + 1];
    // Only where they meet at a corner; at a shallow bend neither line is nearer by much.
    const double crossing =
        std::acos(std::min(1.0, std::abs(la.a * lb.a + la.b * lb.b))) * 180.0 / kPi;
    if (crossing < std::min(s.corner_min_deg, 180.0 - s.corner_max_deg)) continue;
    auto moves_to = [&](std::size_t i, const Normal_line& to, const Normal_line& from) {
      const double d = to.distance(pts[i].x, pts[i].y);
      return d <= s.inlier_distance && d < from.distance(pts[i].x, pts[i].y);
    };
    bool moved = false;
    while (a.size() > static_cast<std::size_t>(s.min_points) && moves_to(a.back(), lb, la)) {
      b.insert(b.begin(), a.back());
      a.pop_back();
      moved = true;
    }
    while (!moved && b.size() > static_cast<std::size_t>(s.min_points) &&
           moves_to(b.front(), la, lb)) {
      a.push_back(b.front());
      b.erase(b.begin());
      moved = true;
    }
    if (moved) {
      fits[r] = total_least_squares(pts, a);
      fits[r + 1] = total_least_squares(pts, b);
    }
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::vector<std::size_t>& run = runs[r].points;
    const Normal_line& l = fits[r];
    // Ends: the first and last run point projected onto the line.
    auto project = [&](const Ref_point& p, double& x, double& y) {
      const double d = l.a * p.x + l.b * p.y - l.c;
      x = p.x - d * l.a;
      y = p.y - d * l.b;
    };
    Ref_segment seg;
    project(pts[run.front()], seg.x1, seg.y1);
    project(pts[run.back()], seg.x2, seg.y2);
    seg.first_beam = pts[run.front()].beam;
    seg.last_beam = pts[run.back()].beam;
    seg.points = static_cast<int>(run.size());
    if (seg.length() >= s.min_length) out.push_back(seg);
  }
  std::sort(out.begin(), out.end(),
            [](const Ref_segment& a, const Ref_segment& b) { return a.first_beam < b.first_beam; });
  return out;
}

std::vector<Ref_corner> reference_corners(const std::vector<Ref_segment>& segs,
                                          const Ref_settings& s) {
  std::vector<Ref_corner> out;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    for (std::size_t j = i + 1; j < segs.size(); ++j) {
      const Ref_segment& a = segs[i];
      const Ref_segment& b = segs[j];
      const double ax = a.x2 - a.x1, ay = a.y2 - a.y1, bx = b.x2 - b.x1, by = b.y2 - b.y1;
      const double det = ax * by - ay * bx;
      if (det == 0.0) continue;
      const double t = ((b.x1 - a.x1) * by - (b.y1 - a.y1) * bx) / det;
      const double u = ((b.x1 - a.x1) * ay - (b.y1 - a.y1) * ax) / det;
      const double x = a.x1 + t * ax, y = a.y1 + t * ay;
      // The nearer end of each wall must lie close to the crossing.
      const double da = std::min(std::hypot(a.x1 - x, a.y1 - y), std::hypot(a.x2 - x, a.y2 - y));
      const double db = std::min(std::hypot(b.x1 - x, b.y1 - y), std::hypot(b.x2 - x, b.y2 - y));
      if (da > s.corner_max_gap || db > s.corner_max_gap) continue;
      // Rays from the crossing toward each wall's far end.
      const double ra = t < 0.5 ? 1.0 : -1.0, rb = u < 0.5 ? 1.0 : -1.0;
      const double cosang =
          (ra * ax * rb * bx + ra * ay * rb * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
      const double angle = std::acos(std::clamp(cosang, -1.0, 1.0)) * 180.0 / kPi;
      if (angle < s.corner_min_deg || angle > s.corner_max_deg) continue;
      out.push_back({x, y, angle});
    }
  }
  return out;
}
