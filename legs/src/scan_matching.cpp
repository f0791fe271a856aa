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

Pose2 match_scans(const std::vector<Point>& reference, const std::vector<Point>& current,
                  const Pose2& guess, const Matching_params& params) {
  if (!(params.cell_size > 0) || reference.empty() || current.empty()) return guess;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> grid;
  grid.reserve(reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i)
    grid[cell_key(cell_of(reference[i].x, params.cell_size),
                  cell_of(reference[i].y, params.cell_size))]
        .push_back(i);

  Pose2 pose = guess;
  for (int it = 0; it < params.iterations; ++it) {
    // The first half converges with wide pairing; the second narrows it to shed outliers.
    const double half = 0.5 * (params.iterations - 1);
    const double f = half > 0 ? std::max(0.0, (it - half) / half) : 1.0;
    const double limit = params.start_distance + f * (params.end_distance - params.start_distance);
    const double limit_sq = limit * limit;
    // Sums for the closed-form rigid fit of the pairs.
    double n = 0, sx = 0, sy = 0, tx = 0, ty = 0, sxx = 0, sxy = 0, syx = 0, syy = 0;
    for (const Point& p : current) {
      const Point q = pose.apply(p);
      const std::int64_t ci = cell_of(q.x, params.cell_size);
      const std::int64_t cj = cell_of(q.y, params.cell_size);
      double best = limit_sq;
      const Point* match = nullptr;
      for (std::int64_t di = -1; di <= 1; ++di)
        for (std::int64_t dj = -1; dj <= 1; ++dj) {
          const auto found = grid.find(cell_key(ci + di, cj + dj));
          if (found == grid.end()) continue;
          for (std::size_t k : found->second) {
            const double dx = reference[k].x - q.x, dy = reference[k].y - q.y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
              best = d;
              match = &reference[k];
            }
          }
        }
      if (!match) continue;
      n += 1;
      sx += p.x;
      sy += p.y;
      tx += match->x;
      ty += match->y;
      sxx += p.x * match->x;
      sxy += p.x * match->y;
      syx += p.y * match->x;
      syy += p.y * match->y;
    }
    if (n < params.min_pairs) return guess;
    // Centred cross-covariance of (current, reference) pairs gives the rotation.
    const double mx = sx / n, my = sy / n, rx = tx / n, ry = ty / n;
    const double cxx = sxx / n - mx * rx, cxy = sxy / n - mx * ry;
    const double cyx = syx / n - my * rx, cyy = syy / n - my * ry;
    const double theta = std::atan2(cxy - cyx, cxx + cyy);
    const double c = std::cos(theta), s = std::sin(theta);
    pose = {rx - (c * mx - s * my), ry - (s * mx + c * my), theta};
    if (!std::isfinite(pose.x) || !std::isfinite(pose.y) || !std::isfinite(pose.theta))
      return guess;
  }
  return pose;
}

}  // namespace legs
