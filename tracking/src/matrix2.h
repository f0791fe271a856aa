#pragma once
// 2x2 arithmetic that rounds exactly as Eigen's dynamic-size matrices do, without their
// general machinery (runtime size checks, blocked triangular solves): the track filter's
// results stay those of its original Eigen formulation, bit for bit, at a fraction of
// the cost. Products are the two-term sums of Eigen's vectorised lazy product; the inverse is
// Eigen's partial-pivot LU (pivot on the strictly larger magnitude, multiplier by
// division) followed by its unit-lower and upper triangular solves (diagonal by the
// reciprocal). No fused multiply-add: the build does not enable it.

#include <cmath>

namespace matrix2 {

struct Smatrix {
  double m[2][2];  // [row][column]
  double operator()(int r, int c) const { return m[r][c]; }
};

struct Svector {
  double v[2];
  double operator()(int r) const { return v[r]; }
};

// One coefficient of a product as Eigen's vectorised lazy product accumulates it, from a
// zero: the sign of a zero result depends on it.
inline double dot(double a0, double b0, double a1, double b1) { return (0.0 + a0 * b0) + a1 * b1; }

inline Smatrix product(const Smatrix& a, const Smatrix& b) {
  Smatrix p{};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) p.m[r][c] = dot(a.m[r][0], b.m[0][c], a.m[r][1], b.m[1][c]);
  }
  return p;
}

inline Svector product(const Smatrix& a, const Svector& b) {
  return {{dot(a.m[0][0], b.v[0], a.m[0][1], b.v[1]), dot(a.m[1][0], b.v[0], a.m[1][1], b.v[1])}};
}

inline Smatrix transpose(const Smatrix& a) {
  return {{{a.m[0][0], a.m[1][0]}, {a.m[0][1], a.m[1][1]}}};
}

inline Smatrix sum(const Smatrix& a, const Smatrix& b) {
  return {{{a.m[0][0] + b.m[0][0], a.m[0][1] + b.m[0][1]},
           {a.m[1][0] + b.m[1][0], a.m[1][1] + b.m[1][1]}}};
}

inline Smatrix difference(const Smatrix& a, const Smatrix& b) {
  return {{{a.m[0][0] - b.m[0][0], a.m[0][1] - b.m[0][1]},
           {a.m[1][0] - b.m[1][0], a.m[1][1] - b.m[1][1]}}};
}

inline Svector sum(const Svector& a, const Svector& b) {
  return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}};
}

inline Svector difference(const Svector& a, const Svector& b) {
  return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}};
}

inline Smatrix inverse(const Smatrix& a) {
  // LU with the row of the strictly larger first-column magnitude on top (NaN never wins).
  const bool swapped = std::fabs(a.m[1][0]) > std::fabs(a.m[0][0]);
  const int top = swapped ? 1 : 0;
  double u00 = a.m[top][0], u01 = a.m[top][1];
  double l10 = a.m[1 - top][0], u11 = a.m[1 - top][1];
  // An exactly zero column is left undivided, as Eigen leaves it.
  if (std::fabs(u00) != 0.0) l10 = l10 / u00;
  u11 = u11 - l10 * u01;

  const double inv_u11 = 1.0 / u11;
  const double inv_u00 = 1.0 / u00;
  Smatrix x{};
  for (int c = 0; c < 2; ++c) {
    // Column c of the row-permuted identity, then L y = it, then U x = y.
    double y0 = (swapped ? 1 - c : c) == 0 ? 1.0 : 0.0;
    double y1 = (swapped ? 1 - c : c) == 1 ? 1.0 : 0.0;
    y0 = y0 * 1.0;
    y1 = y1 - y0 * l10;
    y1 = y1 * inv_u11;
    y0 = y0 - y1 * u01;
    y0 = y0 * inv_u00;
    x.m[0][c] = y0;
    x.m[1][c] = y1;
  }
  return x;
}

}  // namespace matrix2
