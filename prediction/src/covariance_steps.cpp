/*
 * Caches the covariance half of a Kalman step in a small two-way set-associative table, so that
 * persons going through the same covariances share the work. A lookup first follows the link left
 * by the step the covariance came from, and otherwise hashes the full key, searches one set and
 * computes the step on a miss. References carry a stamp, so one to a replaced slot is recognised
 * as stale.
 */
#include "covariance_steps.h"

#include <cmath>
#include <cstring>

namespace {

// FNV-1a over 64-bit words: cheap, and any two keys that differ mostly land apart.
constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kHashPrime = 0x100000001b3ULL;

// Comparing bits rather than values keeps 0.0 and -0.0 apart and lets a NaN equal itself.
std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::uint64_t mix(std::uint64_t h, double v) { return (h ^ bits(v)) * kHashPrime; }

}  // namespace

Ccovariance_steps::Ccovariance_steps() : slots_(kSets * kWays) {
  for (Sslot& slot : slots_) {
    slot.key = Skey{};
    slot.step = Sstep{};
    slot.stamp = 0;
    slot.last_used = 0;
    slot.next = Sref{};
  }
}

std::uint64_t Ccovariance_steps::hash(const motion_step::Matrix4& m) {
  std::uint64_t h = kHashStart;
  for (const double v : m) h = mix(h, v);
  return h;
}

// For example, dt = 0.4 with a relaxation time of 0.5 gives 1 - exp(-0.8), about 0.55.
double Ccovariance_steps::relax_fraction(double dt, const Smotion_model& model) {
  return 1.0 - std::exp(-dt / model.speed_relax_time);
}

void Ccovariance_steps::compute(const motion_step::Matrix4& before, double dt,
                                const Smotion_model& model, Sstep& step) {
  const double r = model.observation_var;
  step.predicted = motion_step::predicted_covariance(before, dt, model.accel_noise);
  step.gain = motion_step::gain(step.predicted, r);
  step.updated = motion_step::updated_covariance(step.predicted, step.gain, r);
  step.updated_hash = hash(step.updated);
  step.relax_fraction = relax_fraction(dt, model);
}

bool Ccovariance_steps::same_conditions(const Skey& key, double dt, const Smotion_model& model) {
  return bits(key.dt) == bits(dt) && bits(key.accel_noise) == bits(model.accel_noise) &&
         bits(key.observation_var) == bits(model.observation_var) &&
         bits(key.speed_relax_time) == bits(model.speed_relax_time);
}

Ccovariance_steps::Sref Ccovariance_steps::find(const motion_step::Matrix4& before,
                                                std::uint64_t before_hash, Sref from, double dt,
                                                const Smotion_model& model) {
  // Advancing before any use keeps stamp 0 free for empty slots, and gives each step computed here
  // a stamp of its own.
  ++clock_;
  // A link holds only steps whose `before` is the update of the step it leaves, so a valid
  // one needs no comparison of covariances.
  Sslot* origin = holds(from) ? &slots_[from.index] : nullptr;
  if (origin != nullptr && holds(origin->next)) {
    Sslot& linked = slots_[origin->next.index];
    if (same_conditions(linked.key, dt, model)) {
      linked.last_used = clock_;
      return origin->next;
    }
  }
  const Sref found = look_up(before, before_hash, dt, model);
  // The new step may have taken the origin's slot.
  if (holds(from)) slots_[from.index].next = found;
  return found;
}

Ccovariance_steps::Sref Ccovariance_steps::look_up(const motion_step::Matrix4& before,
                                                   std::uint64_t before_hash, double dt,
                                                   const Smotion_model& model) {
  std::uint64_t h = before_hash;
  for (const double v : {dt, model.accel_noise, model.observation_var, model.speed_relax_time}) {
    h = mix(h, v);
  }
  // Multiplication carries differences only upwards, and round doubles such as 0.5 have zero low
  // bits, so the set is picked from the upper half of the hash.
  const std::size_t first = static_cast<std::size_t>((h >> 32) % kSets) * kWays;
  std::size_t oldest = first;
  for (std::size_t k = first; k < first + kWays; ++k) {
    Sslot& slot = slots_[k];
    // The hash only chooses the set; the whole key is compared, so a collision cannot return
    // another step.
    if (slot.stamp != 0 && same_conditions(slot.key, dt, model) &&
        std::memcmp(slot.key.before.data(), before.data(), sizeof before) == 0) {
      slot.last_used = clock_;
      return Sref{k, slot.stamp};
    }
    // An empty slot wins over a filled one, then the smaller last_used: with 7 and 5, the second
    // is replaced.
    if (slots_[oldest].stamp != 0 &&
        (slot.stamp == 0 || slot.last_used < slots_[oldest].last_used)) {
      oldest = k;
    }
  }
  Sslot& slot = slots_[oldest];
  slot.key = Skey{before, dt, model.accel_noise, model.observation_var, model.speed_relax_time};
  compute(before, dt, model, slot.step);
  slot.stamp = clock_;
  slot.last_used = clock_;
  // The old link followed from the replaced step's update; find would trust it without comparing
  // covariances.
  slot.next = Sref{};
  return Sref{oldest, slot.stamp};
}
