/*
 * Settings are reached by name through one table, whose rows pair each name with a pointer to the
 * matching field. The setter walks the table to the first row with that name and writes through
 * whichever member pointer is not null. A new setting therefore needs its field and one row here,
 * with no change to the setter.
 */
#include "scan_walls_params.h"

#include <cmath>
#include <limits>

const std::vector<Sscan_walls_param_info>& scan_walls_param_table() {
  using P = Sscan_walls_params;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Sscan_walls_param_info> table = {
      {"min_range", "m", "closer returns are no-returns", &P::min_range, nullptr},
      {"range_noise", "m", "range noise (1 sigma), widens the jump threshold", &P::range_noise,
       nullptr},
      {"jump_angle", "rad", "grazing angle of the range-adaptive jump threshold", &P::jump_angle,
       nullptr},
      {"max_missing_beams", "beams", "longest run of no-returns inside one wall", nullptr,
       &P::max_missing_beams},
      {"split_distance", "m", "farthest a point may lie from its piece's chord", &P::split_distance,
       nullptr},
      {"inlier_distance", "m", "farthest an inlier may lie from its line", &P::inlier_distance,
       nullptr},
      {"merge_angle", "rad", "largest direction change of neighbours merged into one wall",
       &P::merge_angle, nullptr},
      {"min_points", "points", "fewest inliers of a wall", nullptr, &P::min_points},
      {"min_length", "m", "shortest wall", &P::min_length, nullptr},
      {"corner_min_angle", "rad", "smallest angle between walls at a corner", &P::corner_min_angle,
       nullptr},
      {"corner_max_angle", "rad", "largest angle between walls at a corner", &P::corner_max_angle,
       nullptr},
      {"corner_max_gap", "m", "farthest a wall's near end may lie from the corner",
       &P::corner_max_gap, nullptr},
      {"corner_min_length", "m", "shortest wall of a corner", &P::corner_min_length, nullptr},
      {"fitter_noise", "m^2",
       "Ckinkfit noise: mean squared distance above which one line is not enough", &P::fitter_noise,
       nullptr},
  };
  return table;
}

bool set_scan_walls_param(Sscan_walls_params& params, const std::string& name, double value) {
  for (const Sscan_walls_param_info& info : scan_walls_param_table()) {
    if (name != info.name) continue;
    // Doubles are stored as given, even NaN or a negative value.
    if (info.real) {
      params.*info.real = value;
      return true;
    }
    // The negated comparison also turns away NaN, and the limit keeps the cast to int defined. 3.0
    // is stored as 3, while 2.5 and 1e10 leave params unchanged.
    if (!(std::abs(value) <= std::numeric_limits<int>::max()) || std::floor(value) != value)
      return false;
    params.*info.count = static_cast<int>(value);
    return true;
  }
  return false;
}
