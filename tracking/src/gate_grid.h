#pragma once
// Detections of one scan in a grid of square cells, so that gating a track looks only at
// the detections in the cells under its gate's bounding box instead of at all of them.
//
// Each cell keeps its detections in two parts, open and closed. A caller closes a detection
// it no longer needs to meet (one that already has all the candidates it can use) and can
// still search the closed ones apart. The cells only narrow the search: every distance is
// still the caller's to compute, so a result never depends on the cell size.

#include "mhtStructs.h"

#include <cstddef>
#include <utility>
#include <vector>

class Cgate_grid {
 public:
  // Closed bounds; infinite ones reach the edge of the grid.
  struct Sbox {
    double x_min, x_max, y_min, y_max;
  };

  // Bounds of the positions of a detection, of variance detection_variance on each axis
  // and no correlation, whose cov_dist from the prediction can be below the gate: the
  // bounding box of the gate's ellipse, widened for rounding. Unbounded when the
  // prediction is not finite or its weighted covariance is too near singular for a box
  // to be safe; empty-handed callers then measure everything.
  static Sbox gate_box(const Spose_cov& predicted, double detection_variance, double gate);

  // Buckets the detections with finite positions (the others can gate nothing), all open,
  // in cells about cell_size wide; wider when that would give more than a few cells per
  // detection. A cell_size that is not finite and positive makes one cell.
  void build(const std::vector<Sdetection>& detections, double cell_size);

  // Calls close(i) for each open detection i in the cells the box covers; i is closed
  // when close returns true.
  template <class Close>
  void visit_open(const Sbox& box, Close&& close);

  // Calls found(i) for each closed detection i in the cells the box covers, until it
  // returns true; returns whether it did.
  template <class Found>
  bool find_closed(const Sbox& box, Found&& found) const;

 private:
  struct Scells {
    std::size_t col_min, col_max, row_min, row_max;
  };
  Scells cells_under(const Sbox& box) const;
  std::size_t column(double x) const;
  std::size_t row(double y) const;

  double x0_ = 0.0;
  double y0_ = 0.0;
  double cell_ = 1.0;
  std::size_t columns_ = 0;
  std::size_t rows_ = 0;
  // Detections of cell k: items_[start_[k]] up to items_[start_[k + 1]], the open ones
  // before open_end_[k]. Kept between scans so that a steady scan allocates nothing.
  std::vector<std::size_t> start_;
  std::vector<std::size_t> open_end_;
  std::vector<std::size_t> items_;
  std::vector<std::size_t> cell_of_;  // scratch of build, by detection
};

template <class Close>
void Cgate_grid::visit_open(const Sbox& box, Close&& close) {
  if (items_.empty()) return;
  const Scells c = cells_under(box);
  for (std::size_t r = c.row_min; r <= c.row_max; ++r) {
    for (std::size_t k = r * columns_ + c.col_min; k <= r * columns_ + c.col_max; ++k) {
      std::size_t p = start_[k];
      while (p < open_end_[k]) {
        if (close(items_[p])) {
          // The last open one takes its place and is visited next.
          std::swap(items_[p], items_[--open_end_[k]]);
        } else {
          ++p;
        }
      }
    }
  }
}

template <class Found>
bool Cgate_grid::find_closed(const Sbox& box, Found&& found) const {
  if (items_.empty()) return false;
  const Scells c = cells_under(box);
  for (std::size_t r = c.row_min; r <= c.row_max; ++r) {
    for (std::size_t k = r * columns_ + c.col_min; k <= r * columns_ + c.col_max; ++k) {
      for (std::size_t p = open_end_[k]; p < start_[k + 1]; ++p) {
        if (found(items_[p])) return true;
      }
    }
  }
  return false;
}
