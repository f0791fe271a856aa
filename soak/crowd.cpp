#include "crowd.h"

#include <cmath>
#include <limits>

Crowd_simulator::Crowd_simulator(const Crowd_options& options) : opt_(options), rng_(options.seed) {
  // Start steady rather than empty, so the warm-up is about the tracker, not the crowd.
  const int initial = static_cast<int>(std::lround(opt_.mean_people));
  std::uniform_real_distribution<double> in_scene(0.0, opt_.side);
  for (int i = 0; i < initial; ++i) {
    spawn();
    people_.back().x = in_scene(rng_);
    people_.back().y = in_scene(rng_);
  }
}

void Crowd_simulator::spawn() {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_real_distribution<double> speed(0.8, 1.6);  // m/s, walking
  // Enter on a random edge and head for a random point of the opposite edge.
  const int edge = static_cast<int>(unit(rng_) * 4) % 4;
  const double along = unit(rng_) * opt_.side, target = unit(rng_) * opt_.side;
  double x0, y0, x1, y1;
  switch (edge) {
    case 0:
      x0 = 0.0, y0 = along, x1 = opt_.side, y1 = target;
      break;
    case 1:
      x0 = opt_.side, y0 = along, x1 = 0.0, y1 = target;
      break;
    case 2:
      x0 = along, y0 = 0.0, x1 = target, y1 = opt_.side;
      break;
    default:
      x0 = along, y0 = opt_.side, x1 = target, y1 = 0.0;
      break;
  }
  const double heading = std::atan2(y1 - y0, x1 - x0);
  const double v = speed(rng_);
  people_.push_back({next_person_++, x0, y0, v * std::cos(heading), v * std::sin(heading)});
}

const std::vector<Crowd_detection>& Crowd_simulator::next_scan() {
  time_ += opt_.scan_period;
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  // Walk, with a little wobble in heading; whoever crosses the boundary has left.
  std::normal_distribution<double> turn(0.0, 0.05 * opt_.scan_period);
  for (size_t i = 0; i < people_.size();) {
    Person& p = people_[i];
    const double a = turn(rng_), c = std::cos(a), s = std::sin(a);
    const double vx = c * p.vx - s * p.vy, vy = s * p.vx + c * p.vy;
    p.vx = vx, p.vy = vy;
    p.x += p.vx * opt_.scan_period;
    p.y += p.vy * opt_.scan_period;
    if (p.x < 0.0 || p.x > opt_.side || p.y < 0.0 || p.y > opt_.side) {
      people_[i] = people_.back();
      people_.pop_back();
    } else {
      ++i;
    }
  }
  // Arrivals keep the crowd around its mean: each person stays side / speed seconds or so.
  const double stay = opt_.side / 1.2;
  const double arrival_rate = opt_.mean_people / stay * opt_.scan_period;
  std::poisson_distribution<int> arrivals(arrival_rate);
  for (int n = arrivals(rng_); n > 0; --n) spawn();

  scan_.clear();
  if (unit(rng_) < opt_.empty_rate) return scan_;
  std::normal_distribution<double> noise(0.0, opt_.sigma);
  for (const Person& p : people_) {
    if (unit(rng_) < opt_.pd) scan_.push_back({p.x + noise(rng_), p.y + noise(rng_), p.id});
  }
  std::poisson_distribution<int> clutter(opt_.clutter_mean);
  for (int n = clutter(rng_); n > 0; --n)
    scan_.push_back({unit(rng_) * opt_.side, unit(rng_) * opt_.side, -1});
  if (unit(rng_) < opt_.non_finite_rate) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    const double b = bad[static_cast<int>(unit(rng_) * 3) % 3];
    const double ok = unit(rng_) * opt_.side;
    // Anywhere in the batch, the first place included (whose time stamp the tracker reads).
    const size_t at = static_cast<size_t>(unit(rng_) * (scan_.size() + 1)) % (scan_.size() + 1);
    const Crowd_detection d =
        unit(rng_) < 0.5 ? Crowd_detection{b, ok, -1} : Crowd_detection{ok, b, -1};
    scan_.insert(scan_.begin() + static_cast<std::ptrdiff_t>(at), d);
  }
  return scan_;
}
