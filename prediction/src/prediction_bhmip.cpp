#include <augur/prediction_bhmip.h>

#include "covariance_steps.h"
#include "motion_step.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

bool usable(const SdetectionObservation& o) {
  return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.time_stamp);
}

// Bounds of the id array of the scene, relative to the number of persons.
constexpr std::size_t kIdsPerPerson = 64;
constexpr std::size_t kMinIdArray = 1024;
// Forgotten persons' nodes kept for newcomers: more than a scan's births in the crowds
// measured, few enough that a crowd that has left holds little memory.
constexpr std::size_t kMaxSparePersons = 256;

double sanitized_dt(double dt) { return (std::isfinite(dt) && dt > 0.0) ? dt : 0.0; }

// Pulls the speed of (vx, vy) toward the model's walking speed, keeping the heading;
// fraction is Ccovariance_steps::relax_fraction(dt, model).
void relax_speed(double dt, const Smotion_model& model, double fraction, double& vx, double& vy) {
  if (!(model.speed_relax_time > 0.0) || !(dt > 0.0)) return;
  const double speed = std::hypot(vx, vy);
  if (!(speed > model.moving_speed) || !(speed > 0.0)) return;
  const double scale = (speed + fraction * (model.walking_speed - speed)) / speed;
  // A model value that is not finite or would reverse the heading changes nothing.
  if (!(std::isfinite(scale) && scale >= 0.0)) return;
  vx *= scale;
  vy *= scale;
}

}  // namespace

Cperson_bhmip::Cperson_bhmip(const SdetectionObservation& first, const Smotion_model& model)
    : state_{first.x, first.y, 0.0, 0.0}, cov_{}, time_stamp_(first.time_stamp), model_(model) {
  cov_[0] = cov_[5] = model_.observation_var;
  cov_[10] = cov_[15] = model_.initial_speed_var;
  cov_hash_ = Ccovariance_steps::hash(cov_);
}

void Cperson_bhmip::predict(double dt, Ccovariance_steps* steps) {
  if (predicted_valid_ && predicted_dt_ == dt) return;
  predicted_state_ = motion_step::predicted_state(state_, dt);
  if (steps != nullptr) {
    predicted_step_ = steps->find(cov_, cov_hash_, cov_step_, dt, model_);
    predicted_cov_ = steps->at(predicted_step_).predicted;
  } else {
    predicted_cov_ = motion_step::predicted_covariance(cov_, dt, model_.accel_noise);
    predicted_step_ = Sstep_ref{};
  }
  predicted_dt_ = dt;
  predicted_valid_ = true;
  pose_valid_ = false;
}

Spose_cov Cperson_bhmip::pose_cov_propagation(double dt) {
  dt = sanitized_dt(dt);
  predict(dt, nullptr);
  if (!pose_valid_) {
    const std::array<double, 4>& s = predicted_state_;
    const double speed = std::hypot(s[2], s[3]);
    const double heading = speed > 0.0 ? std::atan2(s[3], s[2]) : 0.0;
    pose_ = Spose_cov(s[0], s[1], time_stamp_ + dt, heading, speed, 0.0, predicted_cov_[0],
                      predicted_cov_[5], predicted_cov_[1]);
    pose_valid_ = true;
  }
  return pose_;
}

Spose_cov Cperson_bhmip::position_propagation(double dt) {
  return position_propagation(dt, nullptr);
}

Spose_cov Cperson_bhmip::position_propagation(double dt, Ccovariance_steps* steps) {
  dt = sanitized_dt(dt);
  predict(dt, steps);
  return Spose_cov(predicted_state_[0], predicted_state_[1], time_stamp_ + dt, 0.0, 0.0, 0.0,
                   predicted_cov_[0], predicted_cov_[5], predicted_cov_[1]);
}

std::array<double, 2> Cperson_bhmip::velocity_propagation(double dt) {
  // Without the shared steps: the covariance is not read, and a tracker asks after gating,
  // when the prediction is there already.
  predict(sanitized_dt(dt), nullptr);
  return {predicted_state_[2], predicted_state_[3]};
}

void Cperson_bhmip::observe(const SdetectionObservation& obs) { observe(obs, nullptr); }

void Cperson_bhmip::observe(const SdetectionObservation& obs, Ccovariance_steps* steps) {
  const double dt = sanitized_dt(obs.time_stamp - time_stamp_);
  predict(dt, steps);
  // Position-only measurement, Joseph form: the covariance stays symmetric and positive
  // semi-definite.
  const auto take = [&](const Ccovariance_steps::Sstep& step) {
    state_ = motion_step::updated_state(predicted_state_, step.gain, obs.x, obs.y);
    cov_ = step.updated;
    cov_hash_ = step.updated_hash;
    relax_speed(dt, model_, step.relax_fraction, state_[2], state_[3]);
  };
  if (steps != nullptr) {
    // The prediction's step, unless the memory has let it go since.
    if (!steps->holds(predicted_step_)) {
      predicted_step_ = steps->find(cov_, cov_hash_, cov_step_, dt, model_);
    }
    take(steps->at(predicted_step_));
    cov_step_ = predicted_step_;
  } else {
    Ccovariance_steps::Sstep step;
    Ccovariance_steps::compute(cov_, dt, model_, step);
    take(step);
    cov_step_ = Sstep_ref{};
  }
  time_stamp_ = obs.time_stamp;
  predicted_valid_ = false;
  pose_valid_ = false;
}

Cprediction_bhmip::Cprediction_bhmip() : steps_(std::make_unique<Ccovariance_steps>()) {}

Cprediction_bhmip::Cprediction_bhmip(const Smotion_model& model)
    : model_(model), steps_(std::make_unique<Ccovariance_steps>()) {}

Cprediction_bhmip::~Cprediction_bhmip() = default;
Cprediction_bhmip::Cprediction_bhmip(Cprediction_bhmip&&) noexcept = default;
Cprediction_bhmip& Cprediction_bhmip::operator=(Cprediction_bhmip&&) noexcept = default;

void Cprediction_bhmip::update_scene(std::vector<SdetectionObservation>& observations) {
  seen_.clear();
  for (const SdetectionObservation& obs : observations) {
    const auto id = static_cast<unsigned int>(obs.id);
    seen_.push_back(id);
    auto it = persons_.find(id);
    if (!usable(obs)) continue;
    if (it == persons_.end()) {
      if (spare_persons_.empty()) {
        persons_.emplace(id, Cperson_bhmip(obs, model_));
      } else {
        auto node = std::move(spare_persons_.back());
        spare_persons_.pop_back();
        node.key() = id;
        node.mapped() = Cperson_bhmip(obs, model_);
        persons_.insert(std::move(node));
      }
    } else {
      it->second.observe(obs, steps_.get());
    }
  }
  std::sort(seen_.begin(), seen_.end());
  for (auto it = persons_.begin(); it != persons_.end();) {
    if (std::binary_search(seen_.begin(), seen_.end(), it->first)) {
      ++it;
    } else if (spare_persons_.size() < kMaxSparePersons) {
      const auto forgotten = it++;
      spare_persons_.push_back(persons_.extract(forgotten));
    } else {
      it = persons_.erase(it);
    }
  }

  rebuild_index();
}

bool Cprediction_bhmip::rename_person(unsigned int from, unsigned int to) {
  if (from == to) return false;
  auto node = persons_.extract(from);
  if (node.empty()) return false;
  persons_.erase(to);
  node.key() = to;
  persons_.insert(std::move(node));
  rebuild_index();
  return true;
}

Cprediction_bhmip::Cprediction_bhmip(const Cprediction_bhmip& other)
    : model_(other.model_),
      persons_(other.persons_),
      steps_(std::make_unique<Ccovariance_steps>()) {
  for (auto& entry : persons_) entry.second.forget_steps();
  rebuild_index();
}

Cprediction_bhmip& Cprediction_bhmip::operator=(const Cprediction_bhmip& other) {
  if (this != &other) {
    model_ = other.model_;
    persons_ = other.persons_;
    for (auto& entry : persons_) entry.second.forget_steps();
    if (!steps_) steps_ = std::make_unique<Ccovariance_steps>();
    rebuild_index();
  }
  return *this;
}

void Cprediction_bhmip::rebuild_index() {
  // The array spans the ids and the persons are few: clear only the slots last filled.
  for (const unsigned int id : indexed_) {
    if (id < by_id_.size()) by_id_[id] = nullptr;
  }
  indexed_.clear();
  max_id_ = 0;
  for (const auto& entry : persons_) max_id_ = std::max(max_id_, entry.first);
  const std::size_t span = persons_.empty() ? 0 : static_cast<std::size_t>(max_id_) + 1;
  // The array may hold a few empty slots per person, never more: huge ids stay in the map.
  const std::size_t array_size = std::min(span, kIdsPerPerson * persons_.size() + kMinIdArray);
  by_id_.resize(array_size, nullptr);
  for (auto& entry : persons_) {
    if (entry.first < by_id_.size()) {
      by_id_[entry.first] = &entry.second;
      indexed_.push_back(entry.first);
    }
  }
}
