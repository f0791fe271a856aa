#pragma once
// Prediction scene of walking people: one constant-velocity Kalman filter per person id.
//
// Every update_scene observation refines the filter of its id; persons whose id is not in
// the latest update_scene are forgotten, so the scene holds only the persons of the last
// scan. Bad input never poisons other persons:
//  - an observation whose x, y or time stamp is not finite is ignored; a person already
//    known keeps its filter (and stays in the scene), an unknown id is not created;
//  - the observation's vx, vy are not used (velocity is estimated from positions);
//  - an observation time before the person's last one is fused without motion (dt = 0);
//  - pose_cov_propagation with a dt that is negative or not finite propagates by 0.

#include <augur/scene.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class Ccovariance_steps;

// Tuning of the motion model; units are those of the observations (metres, seconds).
// The defaults were measured with the tracker on real pedestrian trajectories (scans every
// 0.1 s and 0.4 s): people start, stop and turn within a few scans, so the acceleration
// noise is high, and the observations are fused track estimates a few centimetres off.
struct Smotion_model {
  double accel_noise = 4.0;        // white-acceleration spectral density, m^2/s^3
  double observation_var = 0.003;  // variance of an observed position, m^2
  double initial_speed_var = 1.0;  // variance of each velocity component at first sight, m^2/s^2
  // After each observation the estimated speed of a moving person relaxes toward a typical
  // walking speed: fused estimates lag a person who has just appeared, so the filter's own
  // speed stays too low for several scans. Persons estimated slower than moving_speed
  // (standing, or not settled) are left alone; a relaxation time of 0 turns this off.
  double walking_speed = 1.2;     // m/s
  double speed_relax_time = 0.5;  // s; fraction 1 - exp(-dt / time) of the gap per observation
  double moving_speed = 0.6;      // m/s
};

class Cperson_bhmip : public Cperson_abstract {
 public:
  Cperson_bhmip(const SdetectionObservation& first, const Smotion_model& model);

  Spose_cov pose_cov_propagation(double dt) override;
  // The position and its covariance of pose_cov_propagation(dt), bit for bit, with heading,
  // speed and turn rate 0: the heading's atan2 and the speed's hypot are most of what a
  // prediction costs, and a tracker gating positions reads neither.
  Spose_cov position_propagation(double dt);
  // The velocity (vx, vy) of that prediction, without heading and speed.
  std::array<double, 2> velocity_propagation(double dt);

  // Fuses one observed position taken at time_stamp.
  void observe(const SdetectionObservation& obs);

  double time_stamp() const { return time_stamp_; }

 private:
  friend class Cprediction_bhmip;
  friend class Ccovariance_steps;

  // Where the scene's memory holds a covariance step (index and stamp 0: nowhere).
  struct Sstep_ref {
    std::size_t index = 0;
    std::uint64_t stamp = 0;
  };

  // State (x, y, vx, vy) and its row-major 4x4 covariance, with the covariance's hash for
  // the scene's memory of covariance steps.
  std::array<double, 4> state_;
  std::array<double, 16> cov_;
  std::uint64_t cov_hash_;
  Sstep_ref cov_step_;  // the step whose update cov_ is, in the scene's memory
  double time_stamp_;
  Smotion_model model_;

  // The prediction over predicted_dt_, kept until the next observation: a tracker asks for
  // it once per scan, and the observation of that scan starts from the same prediction.
  bool predicted_valid_ = false;
  double predicted_dt_ = 0.0;
  std::array<double, 4> predicted_state_{};
  std::array<double, 16> predicted_cov_{};
  Sstep_ref predicted_step_;  // the step of that prediction, in the scene's memory
  // pose_cov_propagation's pose of that prediction, once asked for.
  bool pose_valid_ = false;
  Spose_cov pose_;

  // Brings the prediction to dt (sanitized), computing it only if it is not that one; a
  // scene hands in its memory of covariance steps, a person on its own computes them.
  void predict(double dt, Ccovariance_steps* steps);
  Spose_cov position_propagation(double dt, Ccovariance_steps* steps);
  void observe(const SdetectionObservation& obs, Ccovariance_steps* steps);
  // Drops the references into a scene's memory, for a copy in another scene.
  void forget_steps() { cov_step_ = predicted_step_ = Sstep_ref{}; }
};

class Cprediction_bhmip : public Cscene_abstract {
 public:
  Cprediction_bhmip();
  explicit Cprediction_bhmip(const Smotion_model& model);
  ~Cprediction_bhmip() override;
  // A copy indexes its own persons; moves keep the map's nodes and so the index.
  Cprediction_bhmip(const Cprediction_bhmip& other);
  Cprediction_bhmip& operator=(const Cprediction_bhmip& other);
  Cprediction_bhmip(Cprediction_bhmip&&) noexcept;
  Cprediction_bhmip& operator=(Cprediction_bhmip&&) noexcept;

  void update_scene(std::vector<SdetectionObservation>& observations) override;
  // Final and inline: a tracker asks once per track and scan, so on a scene it holds by
  // value this is an array lookup, with the map only for ids beyond the array.
  bool find_person(unsigned int id, Cperson_abstract** person) final {
    Cperson_bhmip* found = find(id);
    if (found == nullptr) return false;
    *person = found;
    return true;
  }
  // The person's position_propagation(dt) into pose; false, and pose untouched, for an id
  // the scene does not know.
  bool predict_position(unsigned int id, double dt, Spose_cov& pose) {
    Cperson_bhmip* found = find(id);
    if (found == nullptr) return false;
    pose = found->position_propagation(dt, steps_.get());
    return true;
  }

  // The person's velocity_propagation(dt) into vx, vy; false, and both untouched, for an id
  // the scene does not know.
  bool predict_velocity(unsigned int id, double dt, double& vx, double& vy) {
    Cperson_bhmip* found = find(id);
    if (found == nullptr) return false;
    const std::array<double, 2> v = found->velocity_propagation(dt);
    vx = v[0];
    vy = v[1];
    return true;
  }

  // Moves the person known as `from` to the id `to`, in place of any person `to` had, for a
  // tracker that hands a track's id over to another track. False, and nothing changed, when
  // `from` is unknown or equal to `to`.
  bool rename_person(unsigned int from, unsigned int to);

  std::size_t size() const { return persons_.size(); }
  const Smotion_model& motion_model() const { return model_; }
  // Applies to persons first seen after the call.
  void set_motion_model(const Smotion_model& model) { model_ = model; }

 private:
  Smotion_model model_;
  std::unordered_map<unsigned int, Cperson_bhmip> persons_;
  // Nodes of forgotten persons, up to a bound, which newcomers reuse: a birth allocates
  // nothing.
  std::vector<std::unordered_map<unsigned int, Cperson_bhmip>::node_type> spare_persons_;
  std::vector<unsigned int> seen_;  // scratch of update_scene, kept to avoid reallocating
  // Persons by id for the small ids trackers hand out, rebuilt by update_scene; the map
  // stays the owner (its elements do not move) and answers for larger ids.
  std::vector<Cperson_bhmip*> by_id_;
  std::vector<unsigned int> indexed_;  // the ids by_id_ holds, so a rebuild clears only those
  unsigned int max_id_ = 0;
  // Covariance steps shared by the persons (a copy starts without any: it is only memory).
  std::unique_ptr<Ccovariance_steps> steps_;

  void rebuild_index();
  Cperson_bhmip* find(unsigned int id) {
    if (id < by_id_.size()) return by_id_[id];
    if (id > max_id_) return nullptr;
    auto it = persons_.find(id);
    return it == persons_.end() ? nullptr : &it->second;
  }
};
