#pragma once
// Tracking manager: one update per laser scan gates the scan's detections against the live
// tracks through the prediction scene, updates, carries forward, creates, removes and
// confirms tracks, hands every track to the scene and prints a report of the confirmed ones.

#include "gate_grid.h"
#include "mhtStructs.h"
#include "track.h"

#include <augur/prediction_bhmip.h>

#include <cstddef>
#include <list>
#include <vector>

class Cmht {
 public:
  Cmht();
  ~Cmht();

  // One update with the batch of one scan, timed by its first detection. An empty batch
  // has no time of its own and stands for one scan period (the last dt_) after the
  // previous update. In order: gate the detections against the live tracks' predictions,
  // update each track that is the only candidate of a detection, carry forward the tracks
  // no detection gated, start a track for each detection without candidates, remove the
  // improbable tracks, collect the confirmed ones, hand all to the scene, print the report.
  //
  // Ids count up from 1 and restart at 1 once 10000 has been handed out, skipping the ids
  // still live. Once more than 50 ids have been handed out (since construction or the last
  // restart), every update forces the gate to 1.0 before gating, through
  // set_threshold_distance, whatever the caller set in between.
  void mht_update(std::vector<Sdetection>& obs);
  // The same with the scan time given; the detections' time stamps are not read.
  void mht_update(std::vector<Sdetection>& obs, double time_stamp);
  // The same for a batch the caller cannot hand over, such as a temporary
  // (mht_update({...}, t)); the tracker works on a copy.
  void mht_update(const std::vector<Sdetection>& obs);
  void mht_update(const std::vector<Sdetection>& obs, double time_stamp);

  // Confirmed tracks of the latest update.
  std::vector<Strack>& get_persons_mht() { return exit_params_mht_; }
  // Live tracks, confirmed or not.
  std::size_t get_number_of_tracks() const { return mytracks_list_.size(); }
  // Their ids, in list order: what tells a confirmed track that is live but not reported (a
  // coasting track in the joint mode) from one that has ended (see track_serials.h).
  std::vector<int> get_live_track_ids() const;

  // Interval of the latest update; the next update recomputes it.
  double get_dt() const { return dt_; }
  void set_dt(double dt) { dt_ = dt; }

  // Removal threshold of the manager alone: no track holds a copy.
  double get_threshold_no_deteccion() const { return threshold_no_deteccion_; }
  void set_threshold_no_deteccion(double threshold) { threshold_no_deteccion_ = threshold; }

  // Track parameters. Each setter stores its value and forwards it to every live track;
  // set_threshold_distance also sets the manager's own association gate. Until its
  // setter is called a getter returns the Ctrack default.
  double get_threshold_distance() const { return threshold_distance_; }
  void set_threshold_distance(double threshold_distance);
  double get_threshold_confirmation_track() const { return mht_threshold_confirmation_track_; }
  void set_threshold_confirmation_track(double threshold_confirmation_track);
  double get_laser_Pd() const { return mht_laser_Pd_; }
  void set_laser_Pd(double laser_Pd);
  double get_laser_beta_ft() const { return mht_laser_beta_ft_; }
  void set_laser_beta_ft(double laser_beta_ft);
  double get_laser_beta_nt() const { return mht_laser_beta_nt_; }
  void set_laser_beta_nt(double laser_beta_nt);
  double get_laser_beta_no_detection() const { return mht_laser_beta_no_detection_; }
  void set_laser_beta_no_detection(double laser_beta_no_detection);
  double get_laser_beta_track_no_confirmed() const { return mht_laser_beta_track_no_confirmed_; }
  void set_laser_beta_track_no_confirmed(double laser_beta_track_no_confirmed);
  double get_increment_iteration_track_no_confirmed() const {
    return mht_increment_iteration_track_no_confirmed_;
  }
  void set_increment_iteration_track_no_confirmed(double increment_iteration_track_no_confirmed);

  // Off: a track born later starts from the Ctrack defaults, whatever has been set.
  // On: right after construction, before its birth, a new track also receives every
  // parameter above whose setter has been called (the gate as its distance threshold),
  // so the manager's settings hold for all tracks alike. Off by default.
  void set_parameters_for_new_tracks(bool enabled) { parameters_for_new_tracks_ = enabled; }
  bool get_parameters_for_new_tracks() const { return parameters_for_new_tracks_; }

  // Joint association mode, off by default. Off, a scan is handled as documented above: a
  // detection updates its track only when it is that track's sole candidate, a detection
  // within several gates updates none, and the gate is forced to 1.0 once 50 ids have been
  // handed out. On:
  //  - among the gated detection-track pairs each detection goes to at most one track and
  //    each track takes at most one detection: as many pairs as the gates allow and, among
  //    those, the least total distance;
  //  - a track that receives no detection is carried forward without one, and a detection
  //    left without a track starts one, also when it lies in the gate of a track that took
  //    another detection (most often a newcomer beside a tracked person);
  //  - the Kalman update takes the detector's noise (set_detection_variance) as the
  //    measurement covariance, so the estimate follows the detection as far as the
  //    prediction's uncertainty allows instead of stopping halfway;
  //  - the gate stays where it was set;
  //  - a detection at exactly (0, 0) is a detection like any other (the default update takes
  //    that position for no detection, so a person standing at the origin fades away);
  //  - the cost stays linear in detections plus tracks, also in a crowd packed inside each
  //    other's gates: a detection keeps only its 32 nearest gated tracks of the first 128
  //    it meets, and a group of detections and tracks joined by gates with more than 200
  //    on either side is assigned greedily, nearest pair first, instead of exactly.
  //    Pedestrian scenes stay far below both bounds (at most 8 gated tracks per detection
  //    and groups of 29), so results there are those of the exact rule.
  // The hypothesis scoring (probabilities, confirmation, removal) is the same in both. The
  // settings below apply in the mode only; params/joint_0.4s.txt and joint_0.1s.txt hold
  // values measured on pedestrian data for scans every 0.4 s and 0.1 s.
  void set_joint_association(bool enabled) { joint_association_ = enabled; }
  bool get_joint_association() const { return joint_association_; }
  // Detector's position noise in the joint mode, a variance per axis in m^2 (default
  // 0.0025, 5 cm). Values that are not finite and positive are ignored.
  void set_detection_variance(double variance);
  double get_detection_variance() const { return detection_variance_; }
  // Missed scans in a row, counted per track, in the joint mode: a confirmed track is
  // reported while it has missed at most max_reported_misses (default 1; it lives on
  // unreported, as its probability allows, and keeps its id if its person is seen again),
  // and a track never confirmed is removed once it has missed more than
  // max_unconfirmed_misses (default 0). Negative values are ignored.
  void set_max_reported_misses(int misses);
  int get_max_reported_misses() const { return max_reported_misses_; }
  void set_max_unconfirmed_misses(int misses);
  int get_max_unconfirmed_misses() const { return max_unconfirmed_misses_; }
  // In the joint mode the distance of a confirmed track that has missed m scans in a row is
  // divided by confirmed_gate_scale (below) + growth * m for gating, assignment and scoring
  // alike, so a person who turned or sped up while unseen is found again (default 0: off).
  // Values that are not finite and at least 0 are ignored.
  void set_coast_gate_growth(double growth);
  double get_coast_gate_growth() const { return coast_gate_growth_; }
  // In the joint mode a confirmed track's distance is divided by this scale (added to the
  // coasting growth above), so a tracked person who turns or speeds up stays within reach
  // while a new track, most often clutter, keeps the plain gate (default 1: off). Values
  // that are not finite and at least 1 are ignored.
  void set_confirmed_gate_scale(double scale);
  double get_confirmed_gate_scale() const { return confirmed_gate_scale_; }
  // In the joint mode a coasting confirmed track is reported (within max_reported_misses)
  // only once it has been detected at least this many times, its birth included (default 0:
  // off). A clutter track confirmed at its second detection then coasts unreported, while a
  // person seen a few times is still bridged over a missed scan. Negative values are ignored.
  void set_min_coast_report_detections(int detections);
  int get_min_coast_report_detections() const { return min_coast_report_detections_; }
  // In the joint mode a track whose second detection lies farther from its first than a
  // person walking at this speed (m/s) could have gone in between, plus twice the noise of
  // the difference of two detections (2 sqrt(2 detection_variance)), is reported only from
  // its third detection: two detections that far apart are more often two clutter points
  // than one person (default 0: off). Values that are not finite and at least 0 are ignored.
  void set_birth_speed_limit(double speed);
  double get_birth_speed_limit() const { return birth_speed_limit_; }
  // In the joint mode a coasting confirmed track is not reported while it lies within
  // exit_margin (m) of the edge of the observed area and moves toward that edge: its person
  // has most likely walked out of view rather than been missed. The observed area is learned
  // from the data, as the axis-aligned box of every detection a confirmed track has taken so
  // far, so it suits a sensor that stays put or tracks in a fixed frame (default 0: off).
  // Values that are not finite and at least 0 are ignored.
  void set_exit_margin(double margin);
  double get_exit_margin() const { return exit_margin_; }
  // Off (the default), the joint assignment minimises the total distance. On, it minimises
  // the total of d^2 + ln det S over the pairs, S the covariance the distance d is measured
  // under: the detections' negative log-likelihood, which keeps a track whose prediction
  // is uncertain, and so near everything, from taking its neighbours' detections.
  void set_joint_likelihood_cost(bool enabled) { joint_likelihood_cost_ = enabled; }
  bool get_joint_likelihood_cost() const { return joint_likelihood_cost_; }
  // Id handover in the joint mode, off while handover_speed is 0 (the default). A person who
  // turns or speeds up sharply leaves the gate of their track: a new track is born on the
  // detection and confirmed at the next while the old one coasts out. With the handover, a
  // track confirmed in this update continues the id of a confirmed track that
  //  - has not been updated since before the new track's birth, and had missed at most
  //    handover_max_misses scans in a row by the birth scan (default 1: just that one), and
  //  - whose last updated estimate, carried on at the velocity predicted for that update,
  //    comes within handover_speed (m/s) times the time in between of the birth detection.
  // The old track ends and the new one goes on under its id, with its own estimate, scoring
  // and motion; each takes part in one handover at most, the pairs nearest relative to their
  // reach first. Values that are not finite and at least 0 are ignored.
  void set_handover_speed(double speed);
  double get_handover_speed() const { return handover_speed_; }
  void set_handover_max_misses(int misses);
  int get_handover_max_misses() const { return handover_max_misses_; }

  // The scene's motion model; applies to persons first seen after the call.
  void set_motion_model(const Smotion_model& model) { scene_tracks_augur_.set_motion_model(model); }
  const Smotion_model& get_motion_model() const { return scene_tracks_augur_.motion_model(); }

  // Off: mht_update prints nothing at all. On by default.
  void set_console_output(bool enabled) { console_output_ = enabled; }
  bool get_console_output() const { return console_output_; }

  // Prints the confirmed tracks of the latest update (mht_update does so after every update).
  void return_results_Checkout_with_matlab();

 private:
  // The stages of mht_update; mht.cpp lists what each reads and writes.
  void initialization_param_of_associations(std::vector<Sdetection>& obs);
  void index_live_tracks();
  void reset_scratch(std::vector<Sdetection>& obs);
  void restart_id_counter();
  void apply_gate_rule();
  void association_by_distances(std::vector<Sdetection>& obs);
  void mht_update_tracks(std::vector<Sdetection>& obs);
  void mht_association_det_with_tracks(std::vector<Sdetection>& obs);
  void joint_association();
  // Detection i's gated pair, kept if it is among its nearest kMaxJointCandidates.
  void keep_nearest_candidate(std::size_t i, int id, double distance, double cost);
  double coast_scale(Ctrack& track);
  void mht_continuation_tracks(std::vector<Sdetection>& obs);
  void mht_inicialization_tracks(std::vector<Sdetection>& obs);
  // The id handover (id_handover.cpp): what it reads, recorded as the stages run, and the
  // handover itself between births and removals.
  void record_confirmations();
  void record_detection_update(Ctrack& track);
  void record_birth(Ctrack& track, const Sdetection& detection);
  void hand_over_ids();
  void mht_remove_tracks_by_probability();
  void mht_confirm_tracks_by_bool();
  void mht_propagation_tracks();

  double mht_threshold_distance_;  // kept for the layout; the gate is threshold_distance_
  double mht_threshold_confirmation_track_;
  double mht_laser_Pd_;
  double mht_laser_beta_ft_;
  double mht_laser_beta_nt_;
  double mht_laser_beta_no_detection_;
  double mht_laser_beta_track_no_confirmed_;
  double mht_increment_iteration_track_no_confirmed_;
  int counter_;  // updates run so far
  double dt_;
  double time_stamp_;
  double time_stamp_anterior_;
  std::list<Ctrack> mytracks_list_;
  // Removed tracks, up to kMaxSpareTracks, whose list nodes births reuse.
  std::list<Ctrack> spare_tracks_;
  std::vector<Strack> exit_params_mht_;
  std::vector<SdetectionObservation> kalman_tracks_out_;
  Cprediction_bhmip scene_tracks_augur_;
  double threshold_distance_;      // association gate, strict
  double threshold_no_deteccion_;  // removal threshold, strict
  unsigned int count_my_tracks_;   // id of the next new track
  // Per-update scratch, written by the first stages and read by the later ones (see the
  // stage list in mht.cpp). Association keeps per detection only what its rule reads, so
  // memory grows with detections plus tracks, never with their product.
  struct Sgated_track {
    Ctrack* track;
    Spose_cov predicted;    // the scene's prediction at this scan, or the default pose
    Cgate_grid::Sbox gate;  // where its candidates can lie
    bool known;             // whether the scene knows the track's person
    bool gated;             // whether any detection has the track within its gate
  };
  struct Scandidates {
    std::size_t first;      // gated_tracks_ index of the first candidate found
    double first_distance;  // and its distance
    unsigned char count;    // candidates: 0, 1, or 2 for two or more
  };
  std::vector<Ctrack*> tracks_by_id_;       // live tracks by id, until the removals
  std::vector<std::size_t> indexed_ids_;    // the ids tracks_by_id_ holds
  std::vector<Sgated_track> gated_tracks_;  // the live tracks in list order
  std::vector<Scandidates> candidates_;     // per detection of the batch
  Cgate_grid gate_grid_;
  std::vector<double> gate_widths_;  // scratch of the grid's cell size
  // The joint mode's view of a scan: per detection its nearest gated tracks, in list order
  // until the bound is met, as track ids and distances; and the gated_tracks_ index of
  // each live id.
  std::vector<std::vector<int>> joint_candidates_;
  std::vector<std::vector<double>> joint_distances_;
  std::vector<std::vector<double>> joint_costs_;  // with the likelihood cost only
  std::vector<std::size_t> joint_meetings_;       // gated tracks met, per detection
  std::vector<std::size_t> joint_entry_by_id_;

  // Records kept per track id from update to update: the id handover moves each of them
  // to the id it hands over (id_handover.cpp).
  //
  // Missed scans in a row of the track with this id, kept from update to update.
  int& misses(std::size_t id);
  std::vector<int> misses_;
  // Detections of the track with this id, its birth included, counted in the joint mode.
  int& detections(std::size_t id);
  std::vector<int> detections_;
  // Whether the second detection of the track with this id came too far from its birth
  // for a walking person (joint mode, with the birth speed limit); 0 or 1.
  char& implausible_start(std::size_t id);
  std::vector<char> implausible_starts_;
  // The box of the detections confirmed tracks have taken (joint mode, with the exit margin);
  // empty (lower bounds above upper ones) until the first.
  double seen_x_min_;
  double seen_x_max_;
  double seen_y_min_;
  double seen_y_max_;
  bool joint_association_;
  double detection_variance_;  // m^2 per axis
  int max_reported_misses_;
  int max_unconfirmed_misses_;
  double coast_gate_growth_;
  double confirmed_gate_scale_;
  int min_coast_report_detections_;
  double birth_speed_limit_;
  double exit_margin_;
  bool joint_likelihood_cost_;
  double handover_speed_;  // m/s; 0: no handover
  int handover_max_misses_;
  // Where and when a track was last updated with a detection, or born, and the velocity
  // predicted then; scan is counter_ at the time, 0 for none recorded.
  struct Ssighting {
    double time = 0.0;
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    int scan = 0;
  };
  std::vector<Ssighting> last_updates_;     // by id, joint mode only
  std::vector<Ssighting> birth_sightings_;  // by id, joint mode only
  std::vector<bool> confirmed_before_;      // per gated_tracks_ entry, before this update's updates
  // The two records of the track with this id (read by the birth speed limit and the exit
  // margin as well as by the handover).
  Ssighting& last_update(std::size_t id);
  Ssighting& birth_sighting(std::size_t id);
  // Whether a coasting track at this estimate, last updated there, is leaving the seen box;
  // never while the box is empty.
  bool leaving_seen_area(const Spose_cov& estimate, const Ssighting& last) const;
  struct Shandover {
    double reach_used;  // distance from the prediction over the reach, at most 1
    std::size_t newer;  // gated_tracks_ indices
    std::size_t older;
  };
  std::vector<Shandover> handovers_;
  std::vector<std::size_t> coasting_;  // gated_tracks_ indices of the handover's older side

  bool console_output_;
  bool parameters_for_new_tracks_;
  unsigned int parameters_set_;  // one bit per forwarded parameter whose setter has run
};
