/*
 * Checks bit for bit that matrix2's fixed-size operations round exactly as the same formulas
 * written with Eigen's dynamic-size matrices. cases() supplies hand-picked and random matrices,
 * the test pairs each with another from the list and computes the formulas on both sides, and the
 * same() overloads compare the results entry by entry. The Eigen side is the reference, so
 * matrix2's calls must follow its order of operations.
 */
#include "matrix2.h"

#include <Eigen/LU>

#include <crng.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The dynamic-size formulation the filter was written in, which matrix2 must reproduce.
using Dynamic = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, 2, 2>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Dynamic as_eigen(const matrix2::Smatrix& a) {
  Dynamic d(2, 2);
  // Eigen's comma initializer fills row by row whatever the storage order, so the entries are
  // listed by row although Dynamic is column-major.
  d << a(0, 0), a(0, 1), a(1, 0), a(1, 1);
  return d;
}

// The same double, bit for bit; any NaN matches any NaN.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Comparing bytes tells 0.0 from -0.0, which == would call equal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult same(const matrix2::Smatrix& mine, const Dynamic& eigen) {
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      if (!same(mine(r, c), eigen(r, c))) {
        return ::testing::AssertionFailure()
               << "(" << r << "," << c << "): " << mine(r, c) << " against " << eigen(r, c);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Matrices of every kind the filter can meet: covariances of all scales and shapes, exact
// ties of the pivot magnitudes, signed zeros, singular ones and non-finite entries.
std::vector<matrix2::Smatrix> cases() {
  std::vector<matrix2::Smatrix> all = {
      {{{1.0, 0.0}, {0.0, 1.0}}},       {{{0.0, 1.0}, {1.0, 0.0}}},
      {{{2.0, 3.0}, {-2.0, 1.0}}},      {{{0.0, 0.0}, {0.0, 0.0}}},
      {{{-0.0, 1.0}, {0.0, 2.0}}},      {{{0.0, 2.0}, {-0.0, 3.0}}},
      {{{1.0, 2.0}, {2.0, 4.0}}},       {{{kNaN, 1.0}, {2.0, 3.0}}},
      {{{1.0, kNaN}, {2.0, 3.0}}},      {{{1.0, 2.0}, {kNaN, 3.0}}},
      {{{0.0, 2.0}, {kNaN, 3.0}}},      {{{kInf, 1.0}, {1.0, 1.0}}},
      {{{1.0, 1.0}, {-kInf, 1.0}}},     {{{1e-300, 1e300}, {1e300, 1e-300}}},
      {{{1e-320, 0.0}, {0.0, 1e-320}}},
  };
  Crng random(3);
  for (int k = 0; k < 4000; ++k) {
    // A uniform exponent spreads the scales evenly over the magnitudes, from about 2e-9 to 4.9e8.
    const double scale = std::exp(random.uniform(-20.0, 20.0));
    matrix2::Smatrix a{};
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) a.m[r][c] = scale * random.uniform(-1.0, 1.0);
    }
    if (k % 3 == 0) {  // symmetric positive definite, as covariances are
      // With b the off-diagonal entry, the determinant (|a|+|b|)(|d|+|b|) - b*b expands to |a||d|
      // + |a||b| + |b||d|, which is not negative.
      a.m[0][0] = std::fabs(a.m[0][0]) + std::fabs(a.m[0][1]);
      a.m[1][1] = std::fabs(a.m[1][1]) + std::fabs(a.m[0][1]);
      a.m[1][0] = a.m[0][1];
    }
    // Runs after the symmetric step, so when k is a multiple of 21 it overwrites the mirrored
    // entry.
    if (k % 7 == 0) a.m[1][0] = -a.m[0][0];  // equal pivot magnitudes: no swap
    all.push_back(a);
  }
  return all;
}

TEST(Matrix2, RoundsLikeEigensDynamicSizeArithmetic) {
  const std::vector<matrix2::Smatrix> all = cases();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const matrix2::Smatrix& a = all[k];
    // The list holds 15 + 4000 matrices and 7 shares no factor with 4015, so each matrix serves as
    // b exactly once: case 0 takes entry 3, case 4 entry 31.
    const matrix2::Smatrix& b = all[(k * 7 + 3) % all.size()];
    const Dynamic ea = as_eigen(a), eb = as_eigen(b);
    const Dynamic e_inverse = ea.inverse();
    EXPECT_TRUE(same(matrix2::inverse(a), e_inverse)) << "inverse, case " << k;
    const Dynamic e_product = ea * eb;
    EXPECT_TRUE(same(matrix2::product(a, b), e_product)) << "product, case " << k;
    // Eigen multiplies this chain from left to right. Floating-point products are not associative,
    // so the nested calls below must group the same way to give equal bits.
    const Dynamic e_chain = eb - eb * ea.transpose() * e_inverse * ea * eb;
    const matrix2::Smatrix chain = matrix2::difference(
        b, matrix2::product(
               matrix2::product(matrix2::product(matrix2::product(b, matrix2::transpose(a)),
                                                 matrix2::inverse(a)),
                                a),
               b));
    EXPECT_TRUE(same(chain, e_chain)) << "chain, case " << k;

    Dynamic ev(2, 1);
    ev << b(0, 1), b(1, 0);
    const Dynamic e_vector = ev + ea * (ev - eb * ev);
    const matrix2::Svector v{{b(0, 1), b(1, 0)}};
    const matrix2::Svector mine =
        matrix2::sum(v, matrix2::product(a, matrix2::difference(v, matrix2::product(b, v))));
    EXPECT_TRUE(same(mine(0), e_vector(0, 0)) && same(mine(1), e_vector(1, 0)))
        << "vector, case " << k;
  }
}

}  // namespace
