#include "gate_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// At most about this many cells per bucketed detection, so a sparse scan over a wide area
// cannot make the grid larger than the scan.
constexpr double kCellsPerDetection = 2.0;

// floor(t) as an index in [0, count - 1]; NaN goes to 0. Monotone in t, so a position
// inside a box always falls in a cell between the box's corner cells. For t in
// (0, count - 1) the conversion truncates, which is floor there.
std::size_t clamped_index(double t, std::size_t count) {
  if (!(t > 0.0)) return 0;
  if (!(t < static_cast<double>(count - 1))) return count - 1;
  return static_cast<std::size_t>(t);
}

// Relative widening of a gate's bounding box: far above the rounding between cov_dist and
// the box, which for the covariances accepted below stays under 1e-8.
constexpr double kBoxMargin = 1e-6;
// A weighted covariance nearer singular than this (det against the product of the
// variances) gets no box: rounding in cov_dist could then pass a detection outside it.
constexpr double kMinDetRatio = 1e-6;

}  // namespace

Cgate_grid::Sbox Cgate_grid::gate_box(const Spose_cov& predicted, double detection_variance,
                                      double gate) {
  // The covariance sum that cov_dist inverts, computed as it does; its ellipse
  // d^T S^-1 d < gate^2 lies within |dx| < gate sqrt(S_xx), |dy| < gate sqrt(S_yy).
  constexpr double w = Spose_cov::kOtherCovarianceWeight;
  const double sxx = predicted.cov_xx + w * detection_variance;
  const double syy = predicted.cov_yy + w * detection_variance;
  const double sxy = predicted.cov_xy + w * 0.0;
  const double det = sxx * syy - sxy * sxy;
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  const double half_x = gate * std::sqrt(sxx);
  const double half_y = gate * std::sqrt(syy);
  // The rounding of x - half_x grows with |x|.
  const double reach_x =
      half_x * (1.0 + kBoxMargin) + 8.0 * kEpsilon * (std::fabs(predicted.x) + half_x);
  const double reach_y =
      half_y * (1.0 + kBoxMargin) + 8.0 * kEpsilon * (std::fabs(predicted.y) + half_y);
  const bool bounded = std::isfinite(predicted.x) && std::isfinite(predicted.y) && sxx > 0.0 &&
                       syy > 0.0 && std::isfinite(det) && det >= kMinDetRatio * sxx * syy &&
                       std::isfinite(reach_x) && std::isfinite(reach_y);
  if (!bounded) return {-INFINITY, INFINITY, -INFINITY, INFINITY};
  return {predicted.x - reach_x, predicted.x + reach_x, predicted.y - reach_y,
          predicted.y + reach_y};
}

void Cgate_grid::build(const std::vector<Sdetection>& detections, double cell_size) {
  items_.clear();
  columns_ = rows_ = 0;
  double x_min = INFINITY, x_max = -INFINITY, y_min = INFINITY, y_max = -INFINITY;
  std::size_t finite = 0;
  for (const Sdetection& d : detections) {
    if (!(std::isfinite(d.x) && std::isfinite(d.y))) continue;
    ++finite;
    x_min = std::min(x_min, d.x);
    x_max = std::max(x_max, d.x);
    y_min = std::min(y_min, d.y);
    y_max = std::max(y_max, d.y);
  }
  if (finite == 0) return;

  const double width = x_max - x_min;  // may overflow to infinity
  const double height = y_max - y_min;
  const double max_cells = kCellsPerDetection * static_cast<double>(finite) + 1.0;
  double cell = std::isfinite(cell_size) && cell_size > 0.0 ? cell_size : INFINITY;
  // Grow the cells until (width / cell + 1) (height / cell + 1) stays within max_cells.
  cell = std::max(
      {cell, std::sqrt(width * height / max_cells), width / max_cells, height / max_cells});
  x0_ = x_min;
  y0_ = y_min;
  cell_ = cell;
  const auto span = [cell, max_cells](double extent) {
    const double cells = std::floor(extent / cell) + 1.0;
    // Not finite (an infinite extent or cell): one cell holds everything.
    if (!(std::isfinite(cells) && cells >= 1.0)) return std::size_t{1};
    return static_cast<std::size_t>(std::min(cells, max_cells));
  };
  columns_ = span(width);
  rows_ = span(height);

  const std::size_t cells = columns_ * rows_;
  start_.assign(cells + 1, 0);
  cell_of_.resize(detections.size());
  for (std::size_t i = 0; i < detections.size(); ++i) {
    const Sdetection& d = detections[i];
    if (!(std::isfinite(d.x) && std::isfinite(d.y))) {
      cell_of_[i] = cells;
      continue;
    }
    cell_of_[i] = cells == 1 ? 0 : row(d.y) * columns_ + column(d.x);
    ++start_[cell_of_[i] + 1];
  }
  for (std::size_t k = 0; k < cells; ++k) start_[k + 1] += start_[k];
  open_end_.assign(start_.begin(), start_.end() - 1);
  items_.resize(finite);
  for (std::size_t i = 0; i < detections.size(); ++i) {
    if (cell_of_[i] < cells) items_[open_end_[cell_of_[i]]++] = i;
  }
  // All open: each cell's open part is the whole cell.
}

std::size_t Cgate_grid::column(double x) const {
  return clamped_index((x - x0_) / cell_, columns_);
}

std::size_t Cgate_grid::row(double y) const { return clamped_index((y - y0_) / cell_, rows_); }

Cgate_grid::Scells Cgate_grid::cells_under(const Sbox& box) const {
  if (columns_ == 1 && rows_ == 1) return {0, 0, 0, 0};
  return {column(box.x_min), column(box.x_max), row(box.y_min), row(box.y_max)};
}
