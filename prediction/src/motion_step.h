#pragma once
// One person's constant-velocity Kalman step (state x, y, vx, vy; position measured) in
// plain arithmetic that rounds exactly as the scene's first formulation in Eigen's
// fixed-size 4x4 matrices does (tests/motion_step_test.cpp keeps it as the reference):
// the same products summed in the same order, without Eigen's expression machinery.
//
// The transition F = [I dt*I; 0 I] and the Joseph form's I - K H are written out: their
// ones are folded away (x * 1 is x for every x, NaN included), their zeros are kept, since
// 0 * x is NaN for an infinite x and carries x's sign into a sum of zeros.
//
// Eigen's 4x4 products sum their four terms a0 b0 ... a3 b3 in one of three orders, set by
// the operands' storage order and by whether the product lands in a temporary: sequential
// ((a0 b0 + a1 b1) + a2 b2) + a3 b3, pairwise (a0 b0 + a1 b1) + (a2 b2 + a3 b3), or
// interleaved (a0 b0 + a2 b2) + (a1 b1 + a3 b3); each step names the ones it repeats.
// Two-term sums have only one order. No fused multiply-add: the build does not
// enable it.

#include <array>

namespace motion_step {

using Vector4 = std::array<double, 4>;
using Matrix4 = std::array<double, 16>;  // row-major
using Gain = std::array<double, 8>;      // 4x2, row-major

// F s (a matrix-vector product: interleaved).
inline Vector4 predicted_state(const Vector4& s, double dt) {
  return {(s[0] + dt * s[2]) + (0.0 * s[1] + 0.0 * s[3]),
          (0.0 * s[0] + 0.0 * s[2]) + (s[1] + dt * s[3]),
          (0.0 * s[0] + s[2]) + (0.0 * s[1] + 0.0 * s[3]),
          (0.0 * s[0] + 0.0 * s[2]) + (0.0 * s[1] + s[3])};
}

// The white-acceleration process noise over dt for spectral density q.
struct Snoise {
  double position, cross, velocity;  // q dt^3/3, q dt^2/2, q dt
};
inline Snoise process_noise(double dt, double q) {
  const double dt2 = dt * dt;
  return {q * dt2 * dt / 3.0, q * dt2 / 2.0, q * dt};
}

// F P F^T + Q: F P pairwise into a temporary, its product with F^T sequential, then Q.
inline Matrix4 predicted_covariance(const Matrix4& P, double dt, double q) {
  Matrix4 A;  // F P
  for (int j = 0; j < 4; ++j) {
    const double p0 = P[j], p1 = P[4 + j], p2 = P[8 + j], p3 = P[12 + j];
    A[j] = (p0 + 0.0 * p1) + (dt * p2 + 0.0 * p3);
    A[4 + j] = (0.0 * p0 + p1) + (0.0 * p2 + dt * p3);
    A[8 + j] = (0.0 * p0 + 0.0 * p1) + (p2 + 0.0 * p3);
    A[12 + j] = (0.0 * p0 + 0.0 * p1) + (0.0 * p2 + p3);
  }
  const Snoise n = process_noise(dt, q);
  const double Q[16] = {n.position, 0.0,        n.cross,    0.0,      //
                        0.0,        n.position, 0.0,        n.cross,  //
                        n.cross,    0.0,        n.velocity, 0.0,      //
                        0.0,        n.cross,    0.0,        n.velocity};
  Matrix4 Pp;
  for (int i = 0; i < 4; ++i) {
    const double a0 = A[4 * i], a1 = A[4 * i + 1], a2 = A[4 * i + 2], a3 = A[4 * i + 3];
    Pp[4 * i] = (((a0 + a1 * 0.0) + a2 * dt) + a3 * 0.0) + Q[4 * i];
    Pp[4 * i + 1] = (((a0 * 0.0 + a1) + a2 * 0.0) + a3 * dt) + Q[4 * i + 1];
    Pp[4 * i + 2] = (((a0 * 0.0 + a1 * 0.0) + a2) + a3 * 0.0) + Q[4 * i + 2];
    Pp[4 * i + 3] = (((a0 * 0.0 + a1 * 0.0) + a2 * 0.0) + a3) + Q[4 * i + 3];
  }
  return Pp;
}

// K = Pp[:, 0:2] S^-1 with S = Pp[0:2, 0:2] + r I, S inverted in closed form (1 / det,
// then each entry times it), as Eigen inverts a fixed-size 2x2.
inline Gain gain(const Matrix4& Pp, double r) {
  const double s00 = Pp[0] + r * 1.0, s01 = Pp[1] + r * 0.0;
  const double s10 = Pp[4] + r * 0.0, s11 = Pp[5] + r * 1.0;
  const double inverse_det = 1.0 / (s00 * s11 - s10 * s01);
  const double i00 = s11 * inverse_det, i10 = -s10 * inverse_det;
  const double i01 = -s01 * inverse_det, i11 = s00 * inverse_det;
  Gain K;
  for (int i = 0; i < 4; ++i) {
    const double a0 = Pp[4 * i], a1 = Pp[4 * i + 1];
    K[2 * i] = a0 * i00 + a1 * i10;
    K[2 * i + 1] = a0 * i01 + a1 * i11;
  }
  return K;
}

// sp + K (z - H sp).
inline Vector4 updated_state(const Vector4& sp, const Gain& K, double zx, double zy) {
  const double e0 = zx - sp[0], e1 = zy - sp[1];
  Vector4 s;
  for (int i = 0; i < 4; ++i) s[i] = sp[i] + (K[2 * i] * e0 + K[2 * i + 1] * e1);
  return s;
}

// Joseph form (I - K H) Pp (I - K H)^T + r K K^T: both products pairwise, the second term
// as (r K) K^T, then their sum.
inline Matrix4 updated_covariance(const Matrix4& Pp, const Gain& K, double r) {
  // The first two columns of I - K H; the last two are those of I.
  double L[4][2];
  for (int i = 0; i < 4; ++i) {
    L[i][0] = (i == 0 ? 1.0 : 0.0) - K[2 * i];
    L[i][1] = (i == 1 ? 1.0 : 0.0) - K[2 * i + 1];
  }
  Matrix4 B;  // (I - K H) Pp
  for (int j = 0; j < 4; ++j) {
    const double p0 = Pp[j], p1 = Pp[4 + j], p2 = Pp[8 + j], p3 = Pp[12 + j];
    B[j] = (L[0][0] * p0 + L[0][1] * p1) + (0.0 * p2 + 0.0 * p3);
    B[4 + j] = (L[1][0] * p0 + L[1][1] * p1) + (0.0 * p2 + 0.0 * p3);
    B[8 + j] = (L[2][0] * p0 + L[2][1] * p1) + (p2 + 0.0 * p3);
    B[12 + j] = (L[3][0] * p0 + L[3][1] * p1) + (0.0 * p2 + p3);
  }
  Matrix4 P;
  for (int i = 0; i < 4; ++i) {
    const double b0 = B[4 * i], b1 = B[4 * i + 1], b2 = B[4 * i + 2], b3 = B[4 * i + 3];
    const double rk0 = r * K[2 * i], rk1 = r * K[2 * i + 1];
    const auto noise = [&](int j) { return rk0 * K[2 * j] + rk1 * K[2 * j + 1]; };
    P[4 * i] = ((b0 * L[0][0] + b1 * L[0][1]) + (b2 * 0.0 + b3 * 0.0)) + noise(0);
    P[4 * i + 1] = ((b0 * L[1][0] + b1 * L[1][1]) + (b2 * 0.0 + b3 * 0.0)) + noise(1);
    P[4 * i + 2] = ((b0 * L[2][0] + b1 * L[2][1]) + (b2 + b3 * 0.0)) + noise(2);
    P[4 * i + 3] = ((b0 * L[3][0] + b1 * L[3][1]) + (b2 * 0.0 + b3)) + noise(3);
  }
  return P;
}

}  // namespace motion_step
