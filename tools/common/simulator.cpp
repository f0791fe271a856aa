#include "simulator.h"

#include "random.h"

#include <algorithm>

std::vector<Scan> simulate_detections(const Sequence& truth, const Detector_model& model,
                                      std::uint64_t seed) {
  Portable_random random(seed);
  Extent box;
  box.add(truth);
  const bool have_box = !box.empty();
  std::vector<Scan> scans;
  scans.reserve(truth.size());
  for (const Frame& frame : truth) {
    Scan scan{frame.time, {}};
    for (const Labelled_point& p : frame.points) {
      // Both draws are made for every person so that pd does not shift the noise sequence.
      const bool detected = random.uniform() < model.pd;
      const double dx = model.sigma * random.normal();
      const double dy = model.sigma * random.normal();
      if (detected) scan.detections.push_back(Detection{p.x + dx, p.y + dy, kLaserType, 1.0});
    }
    const int false_detections = random.poisson(model.clutter);
    for (int i = 0; i < false_detections && have_box; ++i) {
      const double x = random.uniform(box.min_x, box.max_x);
      const double y = random.uniform(box.min_y, box.max_y);
      scan.detections.push_back(Detection{x, y, kLaserType, 1.0});
    }
    // Real detectors report in no particular person order; shuffle so order carries no identity.
    for (std::size_t i = scan.detections.size(); i > 1; --i) {
      const auto j = static_cast<std::size_t>(random.uniform() * static_cast<double>(i));
      std::swap(scan.detections[i - 1], scan.detections[std::min(j, i - 1)]);
    }
    scans.push_back(scan);
  }
  return scans;
}
