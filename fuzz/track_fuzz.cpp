// Arbitrary sequences of a track's public operations, in any order, with arbitrary
// arguments, on a few tracks that are also copied into each other.

#include "fuzz_input.h"

#include <track.h>

#include <memory>

namespace {

// Also the divisor that splits an op byte into track and operation, so changing it makes every
// stored input decode to a different sequence.
constexpr int kTracks = 3;
constexpr int kMaxOps = 600;

// Coordinates go into locals first because C++ leaves the evaluation order of call arguments open;
// only one read remains inside the constructor call, so the same bytes give the same point with
// any compiler.
Spoint point(Fuzz_input& in) {
  const double x = in.number();
  const double y = in.number(x);
  return Spoint(x, y, in.number());
}

// Nothing ties the three covariance terms together, so the matrix passed on need not be positive
// definite.
Spose_cov pose(Fuzz_input& in) {
  const double x = in.number();
  const double y = in.number(x);
  const double cxx = in.number(1.0);
  const double cyy = in.number(cxx);
  double rest[5];  // time_stamp, theta, v, w, cov_xy
  // A loop fixes the read order, which five reads inside the constructor call would not; rest[4]
  // is read last and passed last, after cxx and cyy.
  for (double& v : rest) v = in.number();
  return Spose_cov(x, y, rest[0], rest[1], rest[2], rest[3], cxx, cyy, rest[4]);
}

// Mostly the four sensors, sometimes any other int.
Ctrack::detection_type type(Fuzz_input& in) {
  const uint8_t b = in.byte();
  // Bytes below 240 wrap onto 0 to 3, so 7 gives 3; the 16 values from 240 up read a further
  // integer, which may be negative.
  return static_cast<Ctrack::detection_type>(b < 240 ? b % 4 : static_cast<int32_t>(in.u32()));
}

// Storing into a volatile keeps the compiler from dropping the getter calls as unused; no value is
// checked.
void read_everything(Ctrack& t) {
  // Reading back may give any number, but never trips a sanitizer.
  volatile double sink = t.get_probability() + t.get_laser_distance() + t.get_threshold_distance();
  const Spose_cov p = t.get_kalman_update();
  sink = sink + p.x + p.y + p.cov_xx + p.cov_yy + p.cov_xy + p.theta + p.v + p.w + p.time_stamp;
  sink = sink + t.get_idTracker() + t.get_track_confirmed() + t.is_initialized() +
         t.have_detection_laser();
  sink = sink + t.get_threshold_distance_InTrack() + t.get_threshold_confirmation_track_InTrack() +
         t.get_laser_Pd_InTrack() + t.get_laser_beta_ft_InTrack() + t.get_laser_beta_nt_InTrack() +
         t.get_laser_beta_no_detection_InTrack() + t.get_laser_beta_track_no_confirmed_InTrack() +
         t.get_increment_iteration_track_no_confirmed_InTrack();
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_input in(data, size);
  // Held by pointer so that a slot can be given a newly copy-constructed track in the middle of a
  // run.
  std::unique_ptr<Ctrack> tracks[kTracks];
  for (int i = 0; i < kTracks; ++i)
    tracks[i] = std::make_unique<Ctrack>(static_cast<int32_t>(in.u32()));

  for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
    const uint8_t code = in.byte();
    Ctrack& t = *tracks[code % kTracks];
    // The remainder by 3 picks the track and the quotient the operation: code 67 is operation 22
    // on track 1. Quotients run from 0 to 85, so all 30 values occur.
    switch ((code / kTracks) % 30) {
      case 0:
        t.set_threshold_distance_InTrack(in.number(2.0));
        break;
      case 1:
        t.set_threshold_confirmation_track_InTrack(in.number(0.9));
        break;
      case 2:
        t.set_laser_Pd_InTrack(in.number(0.9));
        break;
      case 3:
        t.set_laser_beta_ft_InTrack(in.number(0.1));
        break;
      case 4:
        t.set_laser_beta_nt_InTrack(in.number(0.11));
        break;
      case 5:
        t.set_laser_beta_no_detection_InTrack(in.number(0.95));
        break;
      case 6:
        t.set_laser_beta_track_no_confirmed_InTrack(in.number(0.02));
        break;
      case 7:
        t.set_increment_iteration_track_no_confirmed_InTrack(in.number(0.003));
        break;
      case 8:
        t.set_laser_distance(in.number(1.0));
        break;
      case 9:
        t.update_no_track();
        break;
      case 10: {
        const Spoint d = point(in);
        const Spose_cov p = pose(in);
        t.update_track(d, p, type(in));
        break;
      }
      case 11: {
        const Spose_cov p = pose(in);
        t.update_track(p, type(in));
        break;
      }
      case 12: {
        const Spoint d = point(in);
        const Spose_cov p = pose(in);
        t.set_tracks_and_detections(d, p, type(in));
        break;
      }
      case 13: {
        const Spoint d = point(in);
        t.set_tracks_and_detections(d, type(in));
        break;
      }
      case 14: {
        const Spoint d = point(in);
        t.ini_track(d, type(in));
        break;
      }
      case 15:
        t.calculation_of_distances_detectors();
        break;
      case 16:
        t.make_matrix_hipotesis_and_parameters_of_probabilities();
        break;
      case 17:
        t.make_probabilities();
        break;
      case 18:
        t.prune_probabilities();
        break;
      case 19:
        t.kalman_states();
        break;
      case 20:
        t.set_initialized();
        break;
      case 21: {
        // The manager's way in: a copy of a track carries its whole state.
        const int from = in.byte() % kTracks;
        // Drawing the target's own slot does nothing, though its byte is still consumed.
        if (tracks[from].get() != &t) {
          auto copy = std::make_unique<Ctrack>(*tracks[from]);
          // This destroys the track that t refers to, so t must not be used again before the next
          // pass binds it afresh.
          tracks[code % kTracks] = std::move(copy);
        }
        break;
      }
      case 22: {
        // The manager's usual sequence for a detection update.
        t.set_laser_distance(in.number(0.5));
        const Spoint d = point(in);
        const Spose_cov p = pose(in);
        t.update_track(d, p, Ctrack::Laser);
        break;
      }
      case 23: {
        // Set before the track is started, and fixed rather than read from the input as in the
        // detection update above.
        t.set_laser_distance(100.0);
        t.ini_track(point(in), Ctrack::Laser);
        break;
      }
      case 24: {
        t.set_laser_distance(100.0);
        t.update_track(pose(in), Ctrack::Laser);
        break;
      }
      // Operations 25 to 29 land here, so state is also read between changes.
      default:
        read_everything(t);
        break;
    }
  }
  // Reads every track in whatever state the last operation left it, even when the input was too
  // short for the loop to run.
  for (auto& t : tracks) read_everything(*t);
  return 0;
}
