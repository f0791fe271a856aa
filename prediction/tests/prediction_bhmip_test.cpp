#include <augur/prediction_bhmip.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kScanPeriod = 0.4;

void observe(Cprediction_bhmip& scene, std::vector<SdetectionObservation> obs) {
  scene.update_scene(obs);
}

Spose_cov propagate(Cprediction_bhmip& scene, unsigned id, double dt) {
  Cperson_abstract* person = nullptr;
  EXPECT_TRUE(scene.find_person(id, &person));
  return person ? person->pose_cov_propagation(dt) : Spose_cov();
}

// A person walking at (1.2, -0.5) m/s seen every scan.
void walk(Cprediction_bhmip& scene, int scans) {
  for (int k = 0; k < scans; ++k) {
    const double t = k * kScanPeriod;
    observe(scene, {SdetectionObservation(3, t, 1.0 + 1.2 * t, 2.0 - 0.5 * t, 0.0, 0.0)});
  }
}

TEST(PredictionScene, PredictsAWalkingPersonAhead) {
  Cprediction_bhmip scene;
  walk(scene, 8);
  const double t_last = 7 * kScanPeriod;
  const Spose_cov next = propagate(scene, 3, kScanPeriod);
  const double t = t_last + kScanPeriod;
  EXPECT_NEAR(next.x, 1.0 + 1.2 * t, 0.02);
  EXPECT_NEAR(next.y, 2.0 - 0.5 * t, 0.02);
  // 1.3 m/s, pulled a little toward the model's walking speed.
  EXPECT_NEAR(next.v, 1.25, 0.05);
  EXPECT_NEAR(next.theta, std::atan2(-0.5, 1.2), 0.05);
  EXPECT_DOUBLE_EQ(next.time_stamp, t);
}

// A person walking along x at the given speed, seen every scan for 8 scans.
double estimated_speed(const Smotion_model& model, double speed) {
  Cprediction_bhmip scene(model);
  for (int k = 0; k < 8; ++k) {
    const double t = k * kScanPeriod;
    observe(scene, {SdetectionObservation(3, t, speed * t, 0.0, 0.0, 0.0)});
  }
  return propagate(scene, 3, kScanPeriod).v;
}

TEST(PredictionScene, SpeedRelaxesTowardWalkingSpeedOnlyWhenMoving) {
  Smotion_model off;
  off.speed_relax_time = 0.0;
  const Smotion_model on;
  // Without the pull the filter finds the true speed; with it, a fast walker is slowed
  // toward the walking speed, never past it, and heading is kept (v is a magnitude).
  EXPECT_NEAR(estimated_speed(off, 1.8), 1.8, 0.05);
  const double pulled = estimated_speed(on, 1.8);
  EXPECT_LT(pulled, 1.75);
  EXPECT_GT(pulled, on.walking_speed);
  // A person slower than moving_speed is left alone.
  EXPECT_DOUBLE_EQ(estimated_speed(on, 0.3), estimated_speed(off, 0.3));
  // A model value that is not finite changes nothing instead of poisoning the state.
  Smotion_model bad;
  bad.walking_speed = kNaN;
  EXPECT_DOUBLE_EQ(estimated_speed(bad, 1.8), estimated_speed(off, 1.8));
}

TEST(PredictionScene, CovarianceGrowsWithDtAndPropagationChangesNothing) {
  Cprediction_bhmip scene;
  walk(scene, 4);
  const Spose_cov now = propagate(scene, 3, 0.0);
  const Spose_cov soon = propagate(scene, 3, 0.4);
  const Spose_cov later = propagate(scene, 3, 2.0);
  EXPECT_LT(now.cov_xx, soon.cov_xx);
  EXPECT_LT(soon.cov_xx, later.cov_xx);
  EXPECT_LT(soon.cov_yy, later.cov_yy);
  // Asking again, after a different dt, gives the same answer.
  const Spose_cov again = propagate(scene, 3, 0.4);
  EXPECT_EQ(again.x, soon.x);
  EXPECT_EQ(again.cov_xx, soon.cov_xx);
}

TEST(PredictionScene, ForgetsIdsAbsentFromTheLatestUpdate) {
  Cprediction_bhmip scene;
  observe(scene,
          {SdetectionObservation(1, 0.0, 0, 0, 0, 0), SdetectionObservation(2, 0.0, 5, 5, 0, 0)});
  EXPECT_EQ(scene.size(), 2u);
  observe(scene, {SdetectionObservation(2, 0.4, 5, 5, 0, 0)});
  Cperson_abstract* person = nullptr;
  EXPECT_FALSE(scene.find_person(1, &person));
  EXPECT_EQ(person, nullptr);
  EXPECT_TRUE(scene.find_person(2, &person));
  observe(scene, {});
  EXPECT_EQ(scene.size(), 0u);
}

// The velocity alone is the pose's, without its heading and speed; an unknown id is left.
TEST(PredictionScene, PredictedVelocityIsThePosesVelocity) {
  Cprediction_bhmip scene;
  walk(scene, 8);
  const Spose_cov pose = propagate(scene, 3, kScanPeriod);
  double vx = kNaN, vy = kNaN;
  ASSERT_TRUE(scene.predict_velocity(3, kScanPeriod, vx, vy));
  EXPECT_NEAR(vx, pose.v * std::cos(pose.theta), 1e-12);
  EXPECT_NEAR(vy, pose.v * std::sin(pose.theta), 1e-12);
  EXPECT_NEAR(vx, 1.2, 0.05);
  EXPECT_NEAR(vy, -0.5, 0.05);
  EXPECT_FALSE(scene.predict_velocity(4, kScanPeriod, vx, vy));
  EXPECT_NEAR(vx, pose.v * std::cos(pose.theta), 1e-12);
}

// A tracker handing a track's id to another: the walker's filter moves to the id, in place
// of the person there, also to an id beyond the scene's array.
TEST(PredictionScene, RenamedPersonKeepsItsFilterUnderTheNewId) {
  for (const unsigned int to : {7u, 4000000000u}) {
    Cprediction_bhmip scene;
    walk(scene, 8);
    observe(scene, {SdetectionObservation(3, 3.2, 1.0 + 1.2 * 3.2, 2.0 - 0.5 * 3.2, 0, 0),
                    SdetectionObservation(static_cast<int>(to), 3.2, 5, 5, 0, 0)});
    const Spose_cov walker = propagate(scene, 3, kScanPeriod);
    EXPECT_FALSE(scene.rename_person(99, to));  // unknown
    EXPECT_FALSE(scene.rename_person(3, 3));
    ASSERT_TRUE(scene.rename_person(3, to));
    EXPECT_EQ(scene.size(), 1u);
    Cperson_abstract* person = nullptr;
    EXPECT_FALSE(scene.find_person(3, &person));
    const Spose_cov renamed = propagate(scene, to, kScanPeriod);
    EXPECT_EQ(renamed.x, walker.x) << to;
    EXPECT_EQ(renamed.y, walker.y) << to;
    EXPECT_EQ(renamed.cov_xx, walker.cov_xx) << to;
    EXPECT_EQ(renamed.v, walker.v) << to;
  }
}

TEST(PredictionScene, MemoryStaysBoundedOverManyIds) {
  Cprediction_bhmip scene;
  for (int k = 0; k < 5000; ++k) {
    observe(scene, {SdetectionObservation(k, k * 0.1, k, 0, 0, 0),
                    SdetectionObservation(k + 1, k * 0.1, k, 1, 0, 0)});
  }
  EXPECT_EQ(scene.size(), 2u);
}

TEST(PredictionScene, BadDtPropagatesByZero) {
  Cprediction_bhmip scene;
  walk(scene, 4);
  const Spose_cov now = propagate(scene, 3, 0.0);
  for (double dt : {-1.0, kNaN, kInf, -kInf}) {
    const Spose_cov p = propagate(scene, 3, dt);
    EXPECT_EQ(p.x, now.x) << dt;
    EXPECT_EQ(p.cov_xx, now.cov_xx) << dt;
  }
}

TEST(PredictionScene, NonFiniteObservationsPoisonNobody) {
  Cprediction_bhmip scene;
  walk(scene, 4);
  const Spose_cov before = propagate(scene, 3, 0.4);
  const double t = 4 * kScanPeriod;
  observe(scene,
          {SdetectionObservation(3, t, kNaN, 0, 0, 0), SdetectionObservation(9, t, kInf, 1, 0, 0),
           SdetectionObservation(5, t, 1, 1, 0, 0), SdetectionObservation(6, kNaN, 1, 1, 0, 0)});
  // Known person kept unchanged, unknown ids with bad data not created, good ones unaffected.
  const Spose_cov after = propagate(scene, 3, 0.4);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.cov_xx, before.cov_xx);
  Cperson_abstract* person = nullptr;
  EXPECT_FALSE(scene.find_person(9, &person));
  EXPECT_FALSE(scene.find_person(6, &person));
  EXPECT_TRUE(std::isfinite(propagate(scene, 5, 0.4).x));
}

TEST(PredictionScene, TimeGoingBackFusesWithoutMotion) {
  Cprediction_bhmip scene;
  walk(scene, 4);
  observe(scene, {SdetectionObservation(3, 0.0, 2.0, 2.0, 0, 0)});
  const Spose_cov p = propagate(scene, 3, 0.4);
  EXPECT_TRUE(std::isfinite(p.x));
  EXPECT_GT(p.cov_xx, 0.0);
}

}  // namespace

namespace {

TEST(PredictionScene, CopiesAreIndependentOfTheirSource) {
  auto source = std::make_unique<Cprediction_bhmip>();
  walk(*source, 4);
  const Spose_cov expected = propagate(*source, 3, 0.4);
  Cprediction_bhmip copy(*source);
  Cprediction_bhmip assigned;
  assigned = *source;
  source.reset();  // a copy must not point into the scene it came from
  for (Cprediction_bhmip* scene : {&copy, &assigned}) {
    const Spose_cov p = propagate(*scene, 3, 0.4);
    EXPECT_EQ(p.x, expected.x);
    EXPECT_EQ(p.cov_xx, expected.cov_xx);
  }
}

}  // namespace

namespace {

// The same double, bit for bit.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult same_pose(const Spose_cov& a, const Spose_cov& b) {
  const double fields_a[] = {a.x, a.y,      a.time_stamp, a.theta, a.v,
                             a.w, a.cov_xx, a.cov_yy,     a.cov_xy};
  const double fields_b[] = {b.x, b.y,      b.time_stamp, b.theta, b.v,
                             b.w, b.cov_xx, b.cov_yy,     b.cov_xy};
  for (int k = 0; k < 9; ++k) {
    if (!same_bits(fields_a[k], fields_b[k])) {
      return ::testing::AssertionFailure()
             << "field " << k << ": " << fields_a[k] << " against " << fields_b[k];
    }
  }
  return ::testing::AssertionSuccess();
}

// The scene shares covariance steps between its persons. Against persons filtered on their
// own: a crowd of many more distinct steps than the memory holds (ids coming and going,
// scan periods that jitter, two motion models), with copies of the scene on the way.
TEST(PredictionScene, SharedCovarianceStepsChangeNoResult) {
  std::uint64_t seed = 11;
  const auto uniform = [&seed](double lo, double hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(seed >> 11) * 0x1.0p-53;
  };
  Smotion_model other;
  other.accel_noise = 1.5;
  other.speed_relax_time = 0.2;
  auto scene = std::make_unique<Cprediction_bhmip>();
  std::map<unsigned, Cperson_bhmip> alone;
  double t = 0.0;
  for (int k = 0; k < 600; ++k) {
    if (k == 300) scene->set_motion_model(other);
    // As a tracker measures it: the difference of scan times.
    const double previous = t;
    t += k % 50 < 25 ? 0.1 : uniform(0.05, 0.4);
    const double period = t - previous;
    std::vector<SdetectionObservation> obs;
    for (unsigned id = 1; id <= 60; ++id) {
      // Each id is seen for a stretch of scans, then missed for a few.
      if ((k + 7 * id) % 40 >= 34) continue;
      obs.emplace_back(static_cast<int>(id), t, std::sin(0.01 * k * id) + id, 0.02 * k, 0.0, 0.0);
    }
    // Predictions first, as a tracker asks for them before handing in the scan.
    for (const SdetectionObservation& o : obs) {
      const auto id = static_cast<unsigned>(o.id);
      auto it = alone.find(id);
      if (it == alone.end()) continue;
      Spose_cov predicted;
      ASSERT_TRUE(scene->predict_position(id, period, predicted));
      ASSERT_TRUE(same_pose(predicted, it->second.position_propagation(period))) << k;
      ASSERT_TRUE(
          same_pose(propagate(*scene, id, period), it->second.pose_cov_propagation(period)));
    }
    scene->update_scene(obs);
    std::map<unsigned, Cperson_bhmip> next;
    for (const SdetectionObservation& o : obs) {
      const auto id = static_cast<unsigned>(o.id);
      auto it = alone.find(id);
      if (it == alone.end()) {
        next.emplace(id, Cperson_bhmip(o, scene->motion_model()));
      } else {
        it->second.observe(o);
        next.emplace(id, it->second);
      }
    }
    alone.swap(next);
    if (k % 97 == 0) scene = std::make_unique<Cprediction_bhmip>(*scene);
  }
}

}  // namespace
