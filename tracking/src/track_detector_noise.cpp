// The track update whose measurement covariance is the detector's noise.

#include "track.h"

void Ctrack::update_track(Spoint detection, Spose_cov track, detection_type type,
                          double detection_variance) {
  set_tracks_and_detections(detection, track, type);
  // The manager carries a track without a detection through its own update, so every
  // detection handed here is real: one at exactly (0, 0) is a person there, not the load's
  // no-detection marker (which would fade the track of anyone standing at the origin).
  if (type == Laser) {
    have_detection_laser_ = true;
    no_hay_deteccion_track_propagacion_ = false;
  }
  // As in the update with the prediction's covariance: outside the gate the scan counts as
  // a missed one.
  if (!(have_detection_laser_ && laser_distance_ <= threshold_distance_)) {
    update_track(track, Laser);
    return;
  }
  laser_R_detection_ << detection_variance, 0.0, 0.0, detection_variance;
  make_matrix_hipotesis_and_parameters_of_probabilities();
  make_probabilities();
  prune_probabilities();
  kalman_states();
}
