#include "kinkfit_demo_run.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "kinkfit.h"

namespace {

constexpr double kStdLaserNoise = 0.05;
// The count comes from the user; room beyond this grows only as points arrive.
constexpr std::size_t kMaxReservedPoints = 4096;

}  // namespace

int run_kinkfit_demo(std::FILE* in, std::FILE* out, std::FILE* err) {
  Ckinkfit reg_line(kStdLaserNoise);
  std::vector<Cpoint> laser;
  unsigned int laser_size = 0;

  std::fprintf(out, "Enter laser size: ");
  // An unreadable count leaves laser_size at 0: an empty scan.
  if (std::fscanf(in, "%u", &laser_size) != 1) laser_size = 0;
  std::fprintf(out, "Enter laser points: ");

  laser.reserve(std::min<std::size_t>(laser_size, kMaxReservedPoints));
  for (unsigned int i = 0; i < laser_size; ++i) {
    double x = 0.0;
    double y = 0.0;
    // The last y has no trailing whitespace directive, so reading stops right
    // after the last number instead of waiting for more input.
    const char* y_format = (i + 1 == laser_size) ? "%lf" : "%lf\n";
    if (std::fscanf(in, "%lf\n", &x) != 1 || std::fscanf(in, y_format, &y) != 1) {
      std::fflush(out);
      std::fprintf(err, "kinkfit_demo: %u laser points announced, but only %u could be read\n",
                   laser_size, i);
      return 1;
    }
    laser.emplace_back(x, y);
  }

  double a1 = 0.0;
  double b1 = 0.0;
  double a2 = 0.0;
  double b2 = 0.0;
  double error = 0.0;
  if (reg_line.linear_regression(laser, a1, b1, a2, b2, error) == Ckinkfit::Line_unknown) {
    std::fprintf(out, "\n too much error in linear regression");
  } else {
    std::fprintf(out, "\n a1= %lf b1= %lf a2= %lf b2= %lf with error=%fl", a1, b1, a2, b2, error);
  }
  return 0;
}
