#pragma once
// One tracked person: a Kalman estimate of its planar position plus the two-hypothesis
// bookkeeping (false target / the track's own detection) that decides its probability
// and confirmation.

#include <augur/geometry.h>

#include <Eigen/Core>

#include <cstddef>
#include <vector>

class Ctrack {
 public:
  // Sensor of a detection; only Laser detections carry data into the filter.
  enum detection_type : int { Laser = 0, PointCloud = 1, Vision = 2, ZigBee = 3 };

  explicit Ctrack(int id);
  ~Ctrack();
  // Back to the state Ctrack(id) starts in, keeping the memory already held: a manager
  // reuses the tracks it removes for the ones it starts, so a birth allocates nothing.
  void restart(int id);

  // Tuning parameters; each setter stores its value unchanged, with no range check.
  double get_threshold_distance_InTrack();
  void set_threshold_distance_InTrack(double threshold_distance_in);
  double get_threshold_confirmation_track_InTrack();
  void set_threshold_confirmation_track_InTrack(double threshold_confirmation_track_in);
  double get_laser_Pd_InTrack();
  void set_laser_Pd_InTrack(double laser_Pd_in);
  double get_laser_beta_ft_InTrack();
  void set_laser_beta_ft_InTrack(double laser_beta_ft_in);
  double get_laser_beta_nt_InTrack();
  void set_laser_beta_nt_InTrack(double laser_beta_nt_in);
  double get_laser_beta_no_detection_InTrack();
  void set_laser_beta_no_detection_InTrack(double laser_beta_no_detection_in);
  double get_laser_beta_track_no_confirmed_InTrack();
  void set_laser_beta_track_no_confirmed_InTrack(double laser_beta_track_no_confirmed_in);
  double get_increment_iteration_track_no_confirmed_InTrack();
  void set_increment_iteration_track_no_confirmed_InTrack(
      double increment_iteration_track_no_confirmed_in);

  // Carries the track through a scan without a detection (after a no-detection load).
  void update_no_track();
  // One update with the detection associated with this track and the track's prediction.
  void update_track(Spoint detection, Spose_cov track, detection_type type);
  // The same update with the detector's own noise, detection_variance m^2 per axis, as the
  // measurement covariance instead of the prediction's: the estimate then follows the
  // detection as far as the two uncertainties say rather than stopping halfway. The
  // hypothesis scoring is that of the update above. A Laser detection at exactly (0, 0) is
  // a detection here, not the no-detection marker.
  void update_track(Spoint detection, Spose_cov track, detection_type type,
                    double detection_variance);
  // One update without a detection, from the track's prediction.
  void update_track(Spose_cov track, detection_type type);
  // Load one update's detection and prediction, or a birth measurement.
  void set_tracks_and_detections(Spoint detection, Spose_cov track, detection_type type);
  void set_tracks_and_detections(Spoint detection, detection_type type);
  // Birth from a detection that no track claimed.
  void ini_track(Spoint detection, detection_type type);
  // Squared Mahalanobis distance of the loaded detection from the loaded prediction,
  // into laser_distance_ (which the manager fills with a plain distance instead).
  void calculation_of_distances_detectors();
  void make_matrix_hipotesis_and_parameters_of_probabilities();
  void make_probabilities();
  void prune_probabilities();
  // Kalman measurement step: fuse, take the detection, or keep the prediction.
  void kalman_states();

  bool is_initialized();
  bool have_detection_laser();
  double get_probability();
  Spose_cov get_kalman_update();
  double get_laser_distance();
  double get_threshold_distance();
  int get_idTracker();
  // Gives the track another id (the manager's id handover); its estimate and hypothesis
  // bookkeeping stay as they are.
  void set_idTracker(int id);
  bool get_track_confirmed();
  void set_initialized();
  void set_laser_distance(double distance_mht);

 private:
  // The five per-hypothesis counts below are kept in step: one entry each per hypothesis.
  void clear_hypothesis_counts();
  void add_hypothesis_counts(int tgt, int ft, int dt, int nt, int no_detection);
  // Weight of hypothesis k from its counts: Pd^dt (1-Pd)^(tgt-dt) beta_ft^ft
  // beta_no_detection^no_detection beta_nt^nt, led by beta_track_no_confirmed^dt when the
  // penalty applies. Prior and distance terms are the caller's.
  double hypothesis_weight(std::size_t k, bool unconfirmed_penalty) const;

  // Dynamic sizes, as the filter's arithmetic needs, held in place: no matrix of a track
  // outgrows 2x2, so an update allocates nothing.
  using Matrix_d = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, 2, 2>;
  using Matrix_i = Eigen::Matrix<int, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, 2, 2>;

  unsigned int id_tracker_;
  bool inicialization_laser_;
  int index_number_of_hypothesis_;
  bool track_confirmed_;
  bool no_hay_deteccion_track_propagacion_;
  double probability_of_detection_;
  Matrix_i matrix_hipotesis_anterior_;
  Matrix_i matrix_hipotesis_actual_;
  int hipotesis_anterior;
  double Pi_zero_;
  Spoint kalmanState_x_k_;
  Matrix_d kalmanState_p_k_;
  Matrix_d SIGMA_track_kalman_;
  Spose_cov kalmanState_pose_;
  Matrix_d vector_probability_before_;
  Matrix_d vector_probability_actual_;
  double threshold_distance_;
  [[maybe_unused]] double threshold_probability_;
  double threshold_confirmation_track_;
  Matrix_d H_;
  double laser_Pd_;
  double laser_beta_ft_;
  double laser_beta_nt_;
  double laser_beta_no_detection_;
  double laser_beta_track_no_confirmed_;
  double increment_iteration_track_no_confirmed_;
  // Distance of this update's detection, compared with threshold_distance_ and weighed as
  // exp(-sqrt(d) / 2). Its scale depends on the writer: set_laser_distance (the manager)
  // stores the plain Mahalanobis distance of association, or 100 for no detection and at
  // birth; calculation_of_distances_detectors stores the squared Mahalanobis distance.
  double laser_distance_;
  [[maybe_unused]] int num_detections_;
  bool have_detection_laser_;
  Matrix_d K_matrix_;
  Matrix_d laser_P_track_;
  Matrix_d laser_R_detection_;
  std::vector<double> detection_laser_gaussian_detection_;
  std::vector<double> detection_laser_gaussian_track_;
  std::vector<int> laser_N_tgt_;
  std::vector<int> laser_N_ft_;
  std::vector<int> laser_N_dt_;
  std::vector<int> laser_N_nt_;
  std::vector<int> laser_N_no_detection_;
  Matrix_d laser_detection_Zm_;
  Matrix_d laser_mean_track_;
};
