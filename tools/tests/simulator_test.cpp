// The simulated detector: reproducible for a seed, and true to its model.

#include "simulator.h"
#include "detections_csv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Persons walking on a 10 x 6 m area, present in every frame.
Sequence crowd(int frames, int persons) {
  // Person p starts at x = p and moves 0.5 m a frame, back to 0 on reaching 10. Each keeps a lane
  // of its own: with five persons y is 0, 1.2, 2.4, 3.6 and 4.8.
  Sequence truth;
  for (int f = 0; f < frames; ++f) {
    Frame frame{0.4 * f, {}};
    for (int p = 0; p < persons; ++p)
      frame.points.push_back(
          Labelled_point{p + 1, std::fmod(0.5 * f + p, 10.0), 6.0 * p / persons});
    truth.push_back(frame);
  }
  return truth;
}

// Exact comparison, order included: the same detections in another order count as different. The
// sizes are compared before b is indexed.
bool same(const std::vector<Scan>& a, const std::vector<Scan>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].time != b[i].time || a[i].detections.size() != b[i].detections.size()) return false;
    for (std::size_t j = 0; j < a[i].detections.size(); ++j)
      if (a[i].detections[j].x != b[i].detections[j].x ||
          a[i].detections[j].y != b[i].detections[j].y)
        return false;
  }
  return true;
}

TEST(Simulator, SameSeedSameScansOtherSeedOtherScans) {
  const Sequence truth = crowd(50, 5);
  const Detector_model model;
  const std::vector<Scan> first = simulate_detections(truth, model, 7);
  EXPECT_TRUE(same(first, simulate_detections(truth, model, 7)));
  EXPECT_FALSE(same(first, simulate_detections(truth, model, 8)));
  // Pinned: the draws must not depend on the standard library's distributions, so
  // `simulate` files made elsewhere match.
  ASSERT_EQ(first.front().detections.size(), 6u);
  // This lies about 0.04 m from person 5 at (4, 4.8), although it comes first, so the order within
  // a scan is pinned along with the noise.
  EXPECT_NEAR(first.front().detections[0].x, 4.0400551965114948, 1e-12);
  EXPECT_NEAR(first.front().detections[0].y, 4.8092984402012657, 1e-12);
}

TEST(Simulator, PerfectDetectorReportsTheTruth) {
  const Sequence truth = crowd(3, 4);
  // Detection probability 1 with no noise and no clutter.
  const std::vector<Scan> scans = simulate_detections(truth, Detector_model{1.0, 0.0, 0.0}, 3);
  ASSERT_EQ(scans.size(), truth.size());
  for (std::size_t f = 0; f < truth.size(); ++f) {
    EXPECT_EQ(scans[f].time, truth[f].time);
    ASSERT_EQ(scans[f].detections.size(), truth[f].points.size());
    for (const Labelled_point& p : truth[f].points) {
      bool found = false;
      // Searched rather than compared by index, because the order may differ from the truth's.
      // Exact equality is right since no noise is added.
      for (const Detection& d : scans[f].detections) found = found || (d.x == p.x && d.y == p.y);
      EXPECT_TRUE(found) << "person " << p.id << " in frame " << f;
    }
  }
}

TEST(Simulator, MissRateNoiseAndClutterFollowTheModel) {
  constexpr int kFrames = 2000;
  constexpr int kPersons = 5;
  const Sequence truth = crowd(kFrames, kPersons);
  const Detector_model model{0.9, 0.05, 2.0};
  const std::vector<Scan> scans = simulate_detections(truth, model, 11);

  // With no clutter, detections are the detected persons; with clutter, the extra ones.
  const std::vector<Scan> clean = simulate_detections(truth, Detector_model{0.9, 0.05, 0.0}, 11);
  double detected = 0.0, squared_error = 0.0, extra = 0.0;
  for (std::size_t f = 0; f < clean.size(); ++f) {
    detected += static_cast<double>(clean[f].detections.size());
    for (const Detection& d : clean[f].detections) {
      // The nearest person stands for the one detected. Lanes 1.2 m apart against noise of 0.05 m
      // make a mix-up practically impossible.
      double best = 1e9;
      for (const Labelled_point& p : truth[f].points)
        best = std::min(best, std::hypot(d.x - p.x, d.y - p.y));
      squared_error += best * best;
    }
    // Subtracts the expected 0.9 * 5 = 4.5 detected persons, so a scan of 7 adds 2.5. Over all
    // frames the mean is the clutter rate.
    extra += static_cast<double>(scans[f].detections.size()) - model.pd * kPersons;
  }
  // Over 10000 chances the standard error is 0.003, so the tolerance is five of them.
  EXPECT_NEAR(detected / (kFrames * kPersons), 0.9, 0.015);
  // The error is a distance in the plane with 0.05 on both axes, hence the factor sqrt(2): about
  // 0.071.
  EXPECT_NEAR(std::sqrt(squared_error / detected), std::sqrt(2.0) * 0.05, 0.005);
  EXPECT_NEAR(extra / kFrames, 2.0, 0.1);
  for (const Scan& scan : scans)
    for (const Detection& d : scan.detections) {
      // Six standard deviations of the noise below the smallest x.
      EXPECT_GE(d.x, -0.3);  // clutter stays in the persons' bounding box, noise barely outside
      EXPECT_LE(d.x, 10.3);
    }
}

}  // namespace
