#include "track.h"

#include "matrix2.h"

#include <Eigen/LU>  // inverse()

#include <cmath>

using Eigen::MatrixXd;

namespace {

constexpr double kDefaultThresholdDistance = 2.0;
constexpr double kDefaultThresholdConfirmation = 0.9;
constexpr double kDefaultLaserPd = 0.9;
constexpr double kDefaultBetaFalseTarget = 0.1;
constexpr double kDefaultBetaNewTarget = 0.11;
constexpr double kDefaultBetaNoDetection = 0.95;
constexpr double kDefaultBetaTrackNoConfirmed = 0.02;
constexpr double kDefaultIncrementNoConfirmed = 0.003;

// Set at birth so that the Kalman step takes the detection alone.
constexpr double kDistanceBeyondGate = 100.0;

// Hypothesis labels; row r of the hypothesis matrix always holds label r.
constexpr int kFalseTarget = 0;
constexpr int kTarget = 1;
// One surviving hypothesis expanded against one detection.
constexpr int kHypothesesPerDetection = 2;

// Prior of a newborn track. The hypothesis formula's normalising factor 1/c is fixed
// at 1 throughout and so does not appear: normalisation is the explicit division.
constexpr int kBirthPrior = 1;

// "Size to" keeps the contents of a matrix that already has the size; a freshly sized
// one starts at zero instead of uninitialised memory.
template <class Matrix>
void size_to(Matrix& m, Eigen::Index rows, Eigen::Index cols) {
  if (m.rows() != rows || m.cols() != cols) m.setZero(rows, cols);
}

template <class Matrix>
bool is_position(const Matrix& m) {
  return m.rows() == 2 && m.cols() == 1;
}
template <class Matrix>
bool is_covariance(const Matrix& m) {
  return m.rows() == 2 && m.cols() == 2;
}

// Dynamic-size like the members, so every product and inverse takes the same path and
// rounds the same way, but held on the stack.
using Small = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, 2, 2>;

matrix2::Smatrix as_matrix(const Small& a) { return {{{a(0, 0), a(0, 1)}, {a(1, 0), a(1, 1)}}}; }

void store(const matrix2::Smatrix& a, Small& to) { to << a(0, 0), a(0, 1), a(1, 0), a(1, 1); }

bool gate_open(bool have_detection, double distance, double threshold) {
  return have_detection && distance <= threshold;
}

// pow for the hypothesis counts, which are almost always 0 or 1: pow(x, 0) is 1 for every
// x and pow(x, 1) is x for every x but NaN, so those skip the library call.
double power(double base, int count) {
  if (count == 0) return 1.0;
  if (count == 1 && !std::isnan(base)) return base;
  return std::pow(base, static_cast<double>(count));
}

Spose_cov published_pose(const Spoint& position, double xx, double yy, double xy) {
  return Spose_cov(position.x, position.y, 0.0, 0.0, 0.0, 0.0, xx, yy, xy);
}

}  // namespace

Ctrack::Ctrack(int id) {
  // A hypothesis set never holds more than one detection's two rows: reserved once, the
  // counts then never reallocate.
  for (std::vector<int>* counts :
       {&laser_N_tgt_, &laser_N_ft_, &laser_N_dt_, &laser_N_nt_, &laser_N_no_detection_}) {
    counts->reserve(kHypothesesPerDetection);
  }
  restart(id);
}

Ctrack::~Ctrack() = default;

void Ctrack::restart(int id) {
  // Every member, in the order of the class; the containers are emptied, not released.
  id_tracker_ = static_cast<unsigned int>(id);
  inicialization_laser_ = false;
  index_number_of_hypothesis_ = 0;
  track_confirmed_ = false;
  no_hay_deteccion_track_propagacion_ = false;
  probability_of_detection_ = 0.0;
  matrix_hipotesis_anterior_.resize(0, 0);
  matrix_hipotesis_actual_.resize(0, 0);
  hipotesis_anterior = kFalseTarget;
  Pi_zero_ = 0.0;
  kalmanState_x_k_ = Spoint();
  kalmanState_p_k_.resize(0, 0);
  SIGMA_track_kalman_.resize(0, 0);
  kalmanState_pose_ = Spose_cov();
  vector_probability_before_.resize(0, 0);
  vector_probability_actual_.resize(0, 0);
  threshold_distance_ = kDefaultThresholdDistance;
  threshold_probability_ = 0.0;
  threshold_confirmation_track_ = kDefaultThresholdConfirmation;
  H_ = Matrix_d::Identity(2, 2);
  laser_Pd_ = kDefaultLaserPd;
  laser_beta_ft_ = kDefaultBetaFalseTarget;
  laser_beta_nt_ = kDefaultBetaNewTarget;
  laser_beta_no_detection_ = kDefaultBetaNoDetection;
  laser_beta_track_no_confirmed_ = kDefaultBetaTrackNoConfirmed;
  increment_iteration_track_no_confirmed_ = kDefaultIncrementNoConfirmed;
  laser_distance_ = 0.0;
  num_detections_ = 0;
  have_detection_laser_ = false;
  K_matrix_.resize(0, 0);
  laser_P_track_.resize(0, 0);
  laser_R_detection_.resize(0, 0);
  detection_laser_gaussian_detection_.clear();
  detection_laser_gaussian_track_.clear();
  clear_hypothesis_counts();
  laser_detection_Zm_.resize(0, 0);
  laser_mean_track_.resize(0, 0);
}

void Ctrack::clear_hypothesis_counts() {
  laser_N_tgt_.clear();
  laser_N_ft_.clear();
  laser_N_dt_.clear();
  laser_N_nt_.clear();
  laser_N_no_detection_.clear();
}

void Ctrack::add_hypothesis_counts(int tgt, int ft, int dt, int nt, int no_detection) {
  laser_N_tgt_.push_back(tgt);
  laser_N_ft_.push_back(ft);
  laser_N_dt_.push_back(dt);
  laser_N_nt_.push_back(nt);
  laser_N_no_detection_.push_back(no_detection);
}

double Ctrack::get_threshold_distance_InTrack() { return threshold_distance_; }
void Ctrack::set_threshold_distance_InTrack(double threshold_distance_in) {
  threshold_distance_ = threshold_distance_in;
}
double Ctrack::get_threshold_confirmation_track_InTrack() { return threshold_confirmation_track_; }
void Ctrack::set_threshold_confirmation_track_InTrack(double threshold_confirmation_track_in) {
  threshold_confirmation_track_ = threshold_confirmation_track_in;
}
double Ctrack::get_laser_Pd_InTrack() { return laser_Pd_; }
void Ctrack::set_laser_Pd_InTrack(double laser_Pd_in) { laser_Pd_ = laser_Pd_in; }
double Ctrack::get_laser_beta_ft_InTrack() { return laser_beta_ft_; }
void Ctrack::set_laser_beta_ft_InTrack(double laser_beta_ft_in) {
  laser_beta_ft_ = laser_beta_ft_in;
}
double Ctrack::get_laser_beta_nt_InTrack() { return laser_beta_nt_; }
void Ctrack::set_laser_beta_nt_InTrack(double laser_beta_nt_in) {
  laser_beta_nt_ = laser_beta_nt_in;
}
double Ctrack::get_laser_beta_no_detection_InTrack() { return laser_beta_no_detection_; }
void Ctrack::set_laser_beta_no_detection_InTrack(double laser_beta_no_detection_in) {
  laser_beta_no_detection_ = laser_beta_no_detection_in;
}
double Ctrack::get_laser_beta_track_no_confirmed_InTrack() {
  return laser_beta_track_no_confirmed_;
}
void Ctrack::set_laser_beta_track_no_confirmed_InTrack(double laser_beta_track_no_confirmed_in) {
  laser_beta_track_no_confirmed_ = laser_beta_track_no_confirmed_in;
}
double Ctrack::get_increment_iteration_track_no_confirmed_InTrack() {
  return increment_iteration_track_no_confirmed_;
}
void Ctrack::set_increment_iteration_track_no_confirmed_InTrack(
    double increment_iteration_track_no_confirmed_in) {
  increment_iteration_track_no_confirmed_ = increment_iteration_track_no_confirmed_in;
}

double Ctrack::hypothesis_weight(std::size_t k, bool unconfirmed_penalty) const {
  // The penalty leads the product so that the factors multiply in one fixed order.
  const double penalty =
      unconfirmed_penalty ? power(laser_beta_track_no_confirmed_, laser_N_dt_[k]) : 1.0;
  return penalty * power(laser_Pd_, laser_N_dt_[k]) *
         power(1.0 - laser_Pd_, laser_N_tgt_[k] - laser_N_dt_[k]) *
         power(laser_beta_ft_, laser_N_ft_[k]) *
         power(laser_beta_no_detection_, laser_N_no_detection_[k]) *
         power(laser_beta_nt_, laser_N_nt_[k]);
}

void Ctrack::update_no_track() {
  clear_hypothesis_counts();

  matrix_hipotesis_actual_.resize(1, 1);
  matrix_hipotesis_actual_ << hipotesis_anterior;
  vector_probability_actual_.setZero(1, 1);
  vector_probability_before_.resize(1, 1);
  vector_probability_before_ << probability_of_detection_;

  // The surviving hypothesis (at most one) meets no detection. A track that was never
  // born has none to carry, and its probability becomes 0.
  double probability = 0.0;
  if (matrix_hipotesis_anterior_.cols() > 0) {
    add_hypothesis_counts(0, 0, 0, 0, 1);
    probability = vector_probability_before_(0) * hypothesis_weight(0, false);
  }
  vector_probability_actual_(0) = probability;
  probability_of_detection_ = probability;

  matrix_hipotesis_anterior_.resize(1, 1);
  matrix_hipotesis_anterior_ << hipotesis_anterior;

  kalman_states();
}

void Ctrack::update_track(Spoint detection, Spose_cov track, detection_type type) {
  set_tracks_and_detections(detection, track, type);
  // A detection outside the gate explains nothing about this track: the scan counts
  // as a missed one, so the track still follows its prediction.
  if (!gate_open(have_detection_laser_, laser_distance_, threshold_distance_)) {
    update_track(track, Laser);
    return;
  }
  make_matrix_hipotesis_and_parameters_of_probabilities();
  make_probabilities();
  prune_probabilities();
  kalman_states();
}

void Ctrack::update_track(Spose_cov track, detection_type /*type*/) {
  // Without a detection the sensor type carries nothing; the prediction is loaded as a
  // laser no-detection so the estimate follows it whatever type was passed.
  set_tracks_and_detections(Spoint(), track, Laser);
  update_no_track();
}

void Ctrack::set_tracks_and_detections(Spoint detection, Spose_cov track, detection_type type) {
  have_detection_laser_ = false;
  laser_detection_Zm_.setZero(2, 1);
  laser_mean_track_.setZero(2, 1);
  laser_R_detection_.setZero(2, 2);
  laser_P_track_.setZero(2, 2);
  no_hay_deteccion_track_propagacion_ = false;
  if (type != Laser) return;

  have_detection_laser_ = true;
  laser_detection_Zm_ << detection.x, detection.y;
  laser_mean_track_ << track.x, track.y;
  // The detection brings no covariance of its own. Written in place: the members are
  // already 2x2, so no temporary has to be allocated.
  laser_R_detection_ << track.cov_xx, track.cov_xy, track.cov_xy, track.cov_yy;
  laser_P_track_ = laser_R_detection_;

  if (laser_detection_Zm_(0, 0) == 0.0 && laser_detection_Zm_(1, 0) == 0.0) {
    no_hay_deteccion_track_propagacion_ = true;
    have_detection_laser_ = false;
  }
}

void Ctrack::set_tracks_and_detections(Spoint detection, detection_type type) {
  have_detection_laser_ = false;
  size_to(laser_detection_Zm_, 2, 1);
  size_to(laser_R_detection_, 2, 2);
  if (type != Laser) return;

  have_detection_laser_ = true;
  laser_detection_Zm_ << detection.x, detection.y;
  laser_R_detection_ << 1.0, 0.0, 0.0, 1.0;
}

void Ctrack::ini_track(Spoint detection, detection_type type) {
  set_tracks_and_detections(detection, type);
  track_confirmed_ = false;

  // Birth always starts the hypothesis bookkeeping afresh.
  clear_hypothesis_counts();

  add_hypothesis_counts(0, 1, 0, 0, 0);
  const double false_target_weight = hypothesis_weight(0, false) * kBirthPrior;
  add_hypothesis_counts(0, 0, 0, 1, 0);
  const double new_target_weight = hypothesis_weight(1, false) * kBirthPrior;

  const double total = false_target_weight + new_target_weight;
  const double false_target = false_target_weight / total;
  const double new_target = new_target_weight / total;

  vector_probability_actual_.resize(2, 1);
  vector_probability_actual_ << false_target, new_target;
  matrix_hipotesis_actual_.resize(2, 1);
  matrix_hipotesis_actual_ << kFalseTarget, kTarget;

  // The new-target hypothesis survives a birth whichever is more probable; the track's
  // probability is the larger of the two (the false target's when they tie or one is NaN).
  probability_of_detection_ = new_target > false_target ? new_target : false_target;
  hipotesis_anterior = kTarget;
  matrix_hipotesis_anterior_.resize(1, 1);
  matrix_hipotesis_anterior_ << hipotesis_anterior;

  laser_distance_ = kDistanceBeyondGate;

  if (have_detection_laser_ && laser_distance_ > threshold_distance_) {
    kalman_states();
    return;
  }
  // A non-laser birth, or a gate so wide that it would fuse with a prediction that does
  // not exist: start at the detection with unit covariance all the same.
  size_to(kalmanState_p_k_, 2, 2);
  size_to(SIGMA_track_kalman_, 2, 2);
  kalmanState_p_k_ = Matrix_d::Identity(2, 2);
  kalmanState_x_k_.x = detection.x;
  kalmanState_x_k_.y = detection.y;
  kalmanState_pose_ = published_pose(kalmanState_x_k_, 1.0, 1.0, 0.0);
}

void Ctrack::calculation_of_distances_detectors() {
  // Before a detection and a prediction have been loaded there is nothing to measure.
  if (!is_covariance(laser_P_track_) || !is_covariance(laser_R_detection_) ||
      !is_position(laser_detection_Zm_) || !is_position(laser_mean_track_)) {
    return;
  }
  const MatrixXd innovation_covariance = H_ * laser_P_track_ * H_.transpose() + laser_R_detection_;
  const MatrixXd inverse = innovation_covariance.inverse();

  const MatrixXd innovation = laser_detection_Zm_ - H_ * laser_mean_track_;
  MatrixXd innovation_row(1, 2);
  innovation_row(0, 0) = innovation(0, 0);
  innovation_row(0, 1) = innovation(1, 0);

  const MatrixXd quadratic_form = innovation_row * inverse * innovation;
  // The magnitude of the quadratic form, as the square root of its square.
  laser_distance_ = std::sqrt(quadratic_form(0, 0) * quadratic_form(0, 0));
}

void Ctrack::make_matrix_hipotesis_and_parameters_of_probabilities() {
  clear_hypothesis_counts();
  vector_probability_before_.setZero(2, 1);
  index_number_of_hypothesis_ = 0;

  if (!gate_open(have_detection_laser_, laser_distance_, threshold_distance_)) return;

  // The one surviving hypothesis meets the one detection: false target or this track.
  if (hipotesis_anterior == kFalseTarget) {
    // No target yet: the same two rows as at birth.
    add_hypothesis_counts(0, 1, 0, 0, 0);
    add_hypothesis_counts(0, 0, 0, 1, 0);
  } else if (hipotesis_anterior == kTarget) {
    matrix_hipotesis_actual_.resize(2, 1);
    matrix_hipotesis_actual_ << kFalseTarget, kTarget;
    add_hypothesis_counts(1, 1, 0, 0, 0);
    add_hypothesis_counts(1, 0, 1, 0, 0);
  } else {
    return;
  }
  index_number_of_hypothesis_ = kHypothesesPerDetection;
  vector_probability_before_(0) = probability_of_detection_;
  vector_probability_before_(1) = probability_of_detection_;
}

void Ctrack::make_probabilities() {
  // Only a hypothesis set formed for the current detection can be weighed; with none
  // (closed gate, birth, missed scan) the track is left as it is.
  const int n = index_number_of_hypothesis_;
  const auto formed = [n](std::size_t size) { return static_cast<std::size_t>(n) == size; };
  if (n <= 0 || !formed(laser_N_tgt_.size()) || !formed(laser_N_ft_.size()) ||
      !formed(laser_N_dt_.size()) || !formed(laser_N_nt_.size()) ||
      !formed(laser_N_no_detection_.size()) || vector_probability_before_.rows() != n ||
      vector_probability_before_.cols() != 1) {
    return;
  }

  vector_probability_actual_.resize(0, 0);
  Small weights(n, 1);
  double total = 0.0;
  // Every hypothesis of the set explains the same detection at the same distance.
  const double distance_weight = std::exp(-(std::sqrt(laser_distance_) / 2.0));
  for (int j = 0; j < n; ++j) {
    // The unconfirmed-track penalty applies until the track is confirmed.
    weights(j) = hypothesis_weight(static_cast<std::size_t>(j), !track_confirmed_) *
                 distance_weight * vector_probability_before_(j);
    total += weights(j);
  }

  vector_probability_actual_.resize(n, 1);
  for (int j = 0; j < n; ++j) vector_probability_actual_(j) = weights(j) / total;
  Pi_zero_ = vector_probability_actual_(0);
}

void Ctrack::prune_probabilities() {
  if (index_number_of_hypothesis_ != kHypothesesPerDetection ||
      vector_probability_actual_.rows() != kHypothesesPerDetection) {
    return;
  }

  double max_probability = Pi_zero_;
  int most_probable = 0;
  for (int j = 0; j < kHypothesesPerDetection; ++j) {
    // Strict: a tie keeps the false-target hypothesis.
    if (vector_probability_actual_(j) > max_probability) {
      max_probability = vector_probability_actual_(j);
      most_probable = j;
    }
  }
  probability_of_detection_ = max_probability;

  hipotesis_anterior = most_probable > 0 ? kTarget : kFalseTarget;
  matrix_hipotesis_anterior_.resize(1, 1);
  matrix_hipotesis_anterior_ << hipotesis_anterior;

  if (max_probability > threshold_confirmation_track_) {
    track_confirmed_ = true;
  } else if (!track_confirmed_) {
    laser_beta_track_no_confirmed_ =
        laser_beta_track_no_confirmed_ + increment_iteration_track_no_confirmed_;
  }
}

void Ctrack::kalman_states() {
  size_to(kalmanState_p_k_, 2, 2);
  kalmanState_x_k_.x = 0.0;
  kalmanState_x_k_.y = 0.0;
  size_to(SIGMA_track_kalman_, 2, 2);

  const Matrix_d& P = laser_P_track_;
  const Matrix_d& R = laser_R_detection_;
  const Matrix_d& z = laser_detection_Zm_;
  const Matrix_d& m = laser_mean_track_;
  // An outcome whose inputs were never loaded publishes nothing, like a NaN distance.
  const bool detection_loaded = is_position(z) && is_covariance(R);
  const bool prediction_loaded = is_position(m) && is_covariance(P);

  double xx = 0.0;
  double xy = 0.0;
  double yy = 0.0;
  if (have_detection_laser_ && threshold_distance_ >= laser_distance_) {
    if (!detection_loaded || !prediction_loaded) return;
    size_to(K_matrix_, 2, 2);
    // The arithmetic of the dynamic-size Eigen formulation, rounding for rounding:
    //   S = H P H^T + R,  p_k = P - P H^T S^-1 H P,  K = p_k H^T R^-1,  x_k = m + K (z - H m)
    // (covariance first, then the gain from it and R^-1, then the state).
    using namespace matrix2;
    const Smatrix H = as_matrix(H_);
    const Smatrix H_t = transpose(H);
    const Smatrix P_s = as_matrix(P);
    const Smatrix R_s = as_matrix(R);
    const Svector z_s{{z(0, 0), z(1, 0)}};
    const Svector m_s{{m(0, 0), m(1, 0)}};
    const Smatrix innovation_covariance = sum(product(product(H, P_s), H_t), R_s);
    const Smatrix inverse_matrix = inverse(innovation_covariance);
    const Smatrix p_k =
        difference(P_s, product(product(product(product(P_s, H_t), inverse_matrix), H), P_s));
    store(p_k, kalmanState_p_k_);
    const Smatrix K = product(product(p_k, H_t), inverse(R_s));
    store(K, K_matrix_);
    const Svector x_k = sum(m_s, product(K, difference(z_s, product(H, m_s))));
    kalmanState_x_k_.x = x_k(0);
    kalmanState_x_k_.y = x_k(1);
    xx = kalmanState_p_k_(0, 0);
    xy = kalmanState_p_k_(0, 1);
    yy = kalmanState_p_k_(1, 1);
  } else if (have_detection_laser_ && laser_distance_ > threshold_distance_) {
    if (!detection_loaded) return;
    kalmanState_p_k_ = R;
    kalmanState_x_k_.x = z(0, 0);
    kalmanState_x_k_.y = z(1, 0);
    xx = R(0, 0);
    xy = R(0, 1);
    yy = R(1, 1);
  } else if (!have_detection_laser_ || laser_distance_ > threshold_distance_) {
    if (!prediction_loaded) return;
    kalmanState_p_k_ = P;
    kalmanState_x_k_.x = m(0, 0);
    kalmanState_x_k_.y = m(1, 0);
    xx = P(0, 0);
    xy = P(0, 1);
    yy = P(1, 1);
  } else {
    // A laser detection with a NaN distance selects no outcome.
    return;
  }
  kalmanState_pose_ = published_pose(kalmanState_x_k_, xx, yy, xy);
}

bool Ctrack::is_initialized() { return inicialization_laser_; }
bool Ctrack::have_detection_laser() { return have_detection_laser_; }
double Ctrack::get_probability() { return probability_of_detection_; }
Spose_cov Ctrack::get_kalman_update() { return kalmanState_pose_; }
double Ctrack::get_laser_distance() { return laser_distance_; }
double Ctrack::get_threshold_distance() { return threshold_distance_; }
int Ctrack::get_idTracker() { return static_cast<int>(id_tracker_); }
void Ctrack::set_idTracker(int id) { id_tracker_ = static_cast<unsigned int>(id); }
bool Ctrack::get_track_confirmed() { return track_confirmed_; }
void Ctrack::set_initialized() { inicialization_laser_ = true; }
void Ctrack::set_laser_distance(double distance_mht) { laser_distance_ = distance_mht; }
