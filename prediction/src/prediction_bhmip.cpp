#include <augur/prediction_bhmip.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace {

using Vec4 = Eigen::Matrix<double, 4, 1>;
using Mat4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

bool usable(const SdetectionObservation& o) {
  return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.time_stamp);
}

// Bounds of the id array of the scene, relative to the number of persons.
constexpr std::size_t kIdsPerPerson = 64;
constexpr std::size_t kMinIdArray = 1024;

double sanitized_dt(double dt) { return (std::isfinite(dt) && dt > 0.0) ? dt : 0.0; }

// Constant-velocity transition and white-acceleration process noise over dt.
void motion(double dt, double q, Mat4& F, Mat4& Q) {
  F.setIdentity();
  F(0, 2) = dt;
  F(1, 3) = dt;
  const double dt2 = dt * dt;
  const double q11 = q * dt2 * dt / 3.0;
  const double q12 = q * dt2 / 2.0;
  const double q22 = q * dt;
  Q.setZero();
  Q(0, 0) = Q(1, 1) = q11;
  Q(0, 2) = Q(2, 0) = Q(1, 3) = Q(3, 1) = q12;
  Q(2, 2) = Q(3, 3) = q22;
}

// Pulls the speed of (vx, vy) toward the model's walking speed, keeping the heading.
void relax_speed(double dt, const Smotion_model& model, double& vx, double& vy) {
  if (!(model.speed_relax_time > 0.0) || !(dt > 0.0)) return;
  const double speed = std::hypot(vx, vy);
  if (!(speed > model.moving_speed) || !(speed > 0.0)) return;
  const double fraction = 1.0 - std::exp(-dt / model.speed_relax_time);
  const double scale = (speed + fraction * (model.walking_speed - speed)) / speed;
  // A model value that is not finite or would reverse the heading changes nothing.
  if (!(std::isfinite(scale) && scale >= 0.0)) return;
  vx *= scale;
  vy *= scale;
}

}  // namespace

Cperson_bhmip::Cperson_bhmip(const SdetectionObservation& first, const Smotion_model& model)
    : state_{first.x, first.y, 0.0, 0.0}, cov_{}, time_stamp_(first.time_stamp), model_(model) {
  Eigen::Map<Mat4> P(cov_.data());
  P.setZero();
  P(0, 0) = P(1, 1) = model_.observation_var;
  P(2, 2) = P(3, 3) = model_.initial_speed_var;
}

Spose_cov Cperson_bhmip::pose_cov_propagation(double dt) {
  dt = sanitized_dt(dt);
  if (cache_valid_ && cache_dt_ == dt) return cache_pose_;

  Mat4 F, Q;
  motion(dt, model_.accel_noise, F, Q);
  const Vec4 s = F * Eigen::Map<const Vec4>(state_.data());
  const Mat4 P = F * Eigen::Map<const Mat4>(cov_.data()) * F.transpose() + Q;

  const double speed = std::hypot(s(2), s(3));
  const double heading = speed > 0.0 ? std::atan2(s(3), s(2)) : 0.0;
  cache_pose_ =
      Spose_cov(s(0), s(1), time_stamp_ + dt, heading, speed, 0.0, P(0, 0), P(1, 1), P(0, 1));
  cache_dt_ = dt;
  cache_valid_ = true;
  return cache_pose_;
}

void Cperson_bhmip::observe(const SdetectionObservation& obs) {
  const double dt = sanitized_dt(obs.time_stamp - time_stamp_);
  Mat4 F, Q;
  motion(dt, model_.accel_noise, F, Q);
  Eigen::Map<Vec4> s(state_.data());
  Eigen::Map<Mat4> P(cov_.data());
  const Vec4 sp = F * s;
  const Mat4 Pp = F * P * F.transpose() + Q;

  // Position-only measurement: H = [I 0].
  const Eigen::Matrix2d S =
      Pp.topLeftCorner<2, 2>() + model_.observation_var * Eigen::Matrix2d::Identity();
  const Eigen::Matrix<double, 4, 2> K = Pp.leftCols<2>() * S.inverse();
  const Eigen::Vector2d innovation(obs.x - sp(0), obs.y - sp(1));
  s = sp + K * innovation;
  Mat4 I_KH = Mat4::Identity();
  I_KH.leftCols<2>() -= K;
  // Joseph form keeps the covariance symmetric and positive semi-definite.
  P = I_KH * Pp * I_KH.transpose() + model_.observation_var * K * K.transpose();

  relax_speed(dt, model_, s(2), s(3));
  time_stamp_ = obs.time_stamp;
  cache_valid_ = false;
}

void Cprediction_bhmip::update_scene(std::vector<SdetectionObservation>& observations) {
  seen_.clear();
  for (const SdetectionObservation& obs : observations) {
    const auto id = static_cast<unsigned int>(obs.id);
    seen_.push_back(id);
    auto it = persons_.find(id);
    if (!usable(obs)) continue;
    if (it == persons_.end()) {
      persons_.emplace(id, Cperson_bhmip(obs, model_));
    } else {
      it->second.observe(obs);
    }
  }
  std::sort(seen_.begin(), seen_.end());
  for (auto it = persons_.begin(); it != persons_.end();) {
    if (std::binary_search(seen_.begin(), seen_.end(), it->first)) {
      ++it;
    } else {
      it = persons_.erase(it);
    }
  }

  rebuild_index();
}

Cprediction_bhmip::Cprediction_bhmip(const Cprediction_bhmip& other)
    : model_(other.model_), persons_(other.persons_) {
  rebuild_index();
}

Cprediction_bhmip& Cprediction_bhmip::operator=(const Cprediction_bhmip& other) {
  if (this != &other) {
    model_ = other.model_;
    persons_ = other.persons_;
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
