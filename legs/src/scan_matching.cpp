#include <legs/scan_matching.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace legs {
namespace {

// Cells of a grid that covers far more than any scanner's range: the index of a finite
// coordinate fits 32 bits for any cell size above a micrometre up to 2 km.
std::uint64_t cell_key(std::int64_t i, std::int64_t j) {
  return (static_cast<std::uint64_t>(i) << 32) ^ static_cast<std::uint32_t>(j);
}

std::int64_t cell_of(double v, double size) {
  const double c = std::floor(v / size);
  return std::fabs(c) < 1e9 ? static_cast<std::int64_t>(c) : 0;
}

}  // namespace

Point Pose2::apply(const Point& p) const {
  const double c = std::cos(theta), s = std::sin(theta);
  return {c * p.x - s * p.y + x, s * p.x + c * p.y + y};
}

Pose2 Pose2::compose(const Pose2& next) const {
  const Point t = apply({next.x, next.y});
  return {t.x, t.y, theta + next.theta};
}

Pose2 Pose2::inverse() const {
  const double c = std::cos(theta), s = std::sin(theta);
  return {-(c * x + s * y), s * x - c * y, -theta};
}

std::vector<Point> scan_points(const Laser_scan& scan) {
  std::vector<Point> points;
  points.reserve(scan.ranges.size());
  for (std::size_t i = 0; i < scan.ranges.size(); ++i) {
    const float r = scan.ranges[i];
    if (!is_return(scan, r)) continue;
    const double a = scan.angle_min + static_cast<double>(i) * scan.angle_increment;
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return points;
}

namespace {

// Unit normals of the reference's local surface, from its neighbours in scan order; (0, 0)
// where a point has no neighbour close enough to say which way its surface runs.
std::vector<Point> surface_normals(const std::vector<Point>& reference, double reach) {
  std::vector<Point> normals(reference.size());
  const double reach_sq = reach * reach;
  auto near = [&](std::size_t a, std::size_t b) {
    const double dx = reference[a].x - reference[b].x, dy = reference[a].y - reference[b].y;
    return dx * dx + dy * dy <= reach_sq;
  };
  for (std::size_t k = 0; k < reference.size(); ++k) {
    const std::size_t before = k > 0 && near(k - 1, k) ? k - 1 : k;
    const std::size_t after = k + 1 < reference.size() && near(k + 1, k) ? k + 1 : k;
    const double dx = reference[after].x - reference[before].x;
    const double dy = reference[after].y - reference[before].y;
    const double length = std::hypot(dx, dy);
    if (before != after && length > 0) normals[k] = {-dy / length, dx / length};
  }
  return normals;
}

// Solves the symmetric 3x3 system h x = b by Cramer's rule; false when it is singular.
bool solve3(const double h[3][3], const double b[3], double x[3]) {
  auto det3 = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double d = det3(h);
  if (!(std::fabs(d) > 0) || !std::isfinite(d)) return false;
  for (int c = 0; c < 3; ++c) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = j == c ? b[i] : h[i][j];
    x[c] = det3(m) / d;
  }
  return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

}  // namespace

Pose2 match_scans(const std::vector<Point>& reference, const std::vector<Point>& current,
                  const Pose2& guess, const Matching_params& params) {
  if (!(params.cell_size > 0) || reference.empty() || current.empty()) return guess;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> grid;
  grid.reserve(reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i)
    grid[cell_key(cell_of(reference[i].x, params.cell_size),
                  cell_of(reference[i].y, params.cell_size))]
        .push_back(i);
  const std::vector<Point> normals = surface_normals(reference, params.normal_reach);

  Pose2 pose = guess;
  for (int it = 0; it < params.iterations; ++it) {
    // The first half converges with wide pairing; the second narrows it to shed outliers.
    const double half = 0.5 * (params.iterations - 1);
    const double f = half > 0 ? std::max(0.0, (it - half) / half) : 1.0;
    const double limit = params.start_distance + f * (params.end_distance - params.start_distance);
    const double limit_sq = limit * limit;
    // Gauss-Newton normal equations in (x, y, theta): a pair on a surface counts only its
    // distance across the surface, so walls no longer pull the match along themselves;
    // a pair without a surface counts both axes.
    double h[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, g[3] = {0, 0, 0};
    auto add_row = [&](double nx, double ny, const Point& q, const Point& r) {
      const double j[3] = {nx, ny, nx * -(q.y - pose.y) + ny * (q.x - pose.x)};
      const double e = nx * (q.x - r.x) + ny * (q.y - r.y);
      for (int a = 0; a < 3; ++a) {
        g[a] -= j[a] * e;
        for (int b = 0; b < 3; ++b) h[a][b] += j[a] * j[b];
      }
    };
    int pairs = 0;
    for (const Point& p : current) {
      const Point q = pose.apply(p);
      const std::int64_t ci = cell_of(q.x, params.cell_size);
      const std::int64_t cj = cell_of(q.y, params.cell_size);
      double best = limit_sq;
      std::size_t match = reference.size();
      for (std::int64_t di = -1; di <= 1; ++di)
        for (std::int64_t dj = -1; dj <= 1; ++dj) {
          const auto found = grid.find(cell_key(ci + di, cj + dj));
          if (found == grid.end()) continue;
          for (std::size_t k : found->second) {
            const double dx = reference[k].x - q.x, dy = reference[k].y - q.y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
              best = d;
              match = k;
            }
          }
        }
      if (match == reference.size()) continue;
      ++pairs;
      const Point& n = normals[match];
      if (n.x != 0 || n.y != 0) {
        add_row(n.x, n.y, q, reference[match]);
      } else {
        add_row(1, 0, q, reference[match]);
        add_row(0, 1, q, reference[match]);
      }
    }
    if (pairs < params.min_pairs) return guess;
    // A little damping: along a featureless corridor the step stays at the guess's.
    const double damping = 1e-6 * (h[0][0] + h[1][1] + h[2][2]) + 1e-12;
    for (int a = 0; a < 3; ++a) h[a][a] += damping;
    double step[3];
    if (!solve3(h, g, step)) return guess;
    pose = {pose.x + step[0], pose.y + step[1], pose.theta + step[2]};
    if (!std::isfinite(pose.x) || !std::isfinite(pose.y) || !std::isfinite(pose.theta))
      return guess;
  }
  return pose;
}

}  // namespace legs
