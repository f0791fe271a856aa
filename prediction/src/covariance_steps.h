#pragma once
// A scene's memory of the covariance steps it has computed lately. The covariance half of a
// person's Kalman step (prediction, gain, update) depends on the covariance before it, the
// time step and the motion model, never on a position, and every person starts from the
// same covariance: persons seen at the same rate go through the same few steps, scan
// after scan (the filter settles into a fixed point or a short cycle of covariances). A
// step is found by the exact bits of everything it depends on, so what it holds is what
// computing it again would give, bit for bit.

#include "motion_step.h"

#include <augur/prediction_bhmip.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class Ccovariance_steps {
 public:
  struct Sstep {
    motion_step::Matrix4 predicted;  // F P F^T + Q
    motion_step::Gain gain;
    motion_step::Matrix4 updated;  // after a position is observed
    std::uint64_t updated_hash;    // hash(updated)
    double relax_fraction;         // relax_fraction(dt, model)
  };
  // A step held in the memory, or none (stamp 0). It stays valid while the memory holds
  // that step; a person keeps one for the step its covariance came from, so that its next
  // step is found through that step's link without comparing covariances.
  using Sref = Cperson_bhmip::Sstep_ref;

  Ccovariance_steps();

  // The step from covariance `before` (hash(before) is before_hash) over dt under the
  // model, computed now if it is not held. `from` is the step whose update `before` is,
  // or none.
  Sref find(const motion_step::Matrix4& before, std::uint64_t before_hash, Sref from, double dt,
            const Smotion_model& model);
  bool holds(Sref ref) const { return ref.stamp != 0 && slots_[ref.index].stamp == ref.stamp; }
  // A step that holds(ref).
  const Sstep& at(Sref ref) const { return slots_[ref.index].step; }

  // The step computed without the memory.
  static void compute(const motion_step::Matrix4& before, double dt, const Smotion_model& model,
                      Sstep& step);
  static std::uint64_t hash(const motion_step::Matrix4& m);
  // The fraction of the gap to the walking speed that one observation closes.
  static double relax_fraction(double dt, const Smotion_model& model);

 private:
  // Everything a step depends on, compared bit for bit.
  struct Skey {
    motion_step::Matrix4 before;
    double dt, accel_noise, observation_var, speed_relax_time;
  };
  struct Sslot {
    Skey key;
    Sstep step;
    std::uint64_t stamp;      // when the step was computed; 0 for an empty slot
    std::uint64_t last_used;  // when it was last found
    Sref next;                // the step found last from this one's update
  };
  // Sets of two slots, the less recently used one replaced: a cycle of steps rarely meets
  // itself in one set.
  static constexpr std::size_t kSets = 64;
  static constexpr std::size_t kWays = 2;
  std::vector<Sslot> slots_;
  std::uint64_t clock_ = 0;

  static bool same_conditions(const Skey& key, double dt, const Smotion_model& model);
  Sref look_up(const motion_step::Matrix4& before, std::uint64_t before_hash, double dt,
               const Smotion_model& model);
};
