import copy
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import strider
from strider import Cmht, Ctrack, Sdetection, Spoint, Spose_cov, Strack
from stdout_capture import native_stdout

# The example's reader, so that the test replays the input exactly as the example does.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
from detections_csv import read_scans  # noqa: E402

DATA = os.environ.get("STRIDER_PYTHON_DATA", os.path.join(os.path.dirname(__file__), "..", "data"))
SEQUENCE = os.path.join(DATA, "zara01_detections.csv")

# Probability of a track's surviving hypothesis at its n-th detection update with the default
# parameters: the unconfirmed-track weight grows by 0.003 from 0.02 after every earlier one.
def detection_update_probability(n):
    weight = 0.02 + 0.003 * (n - 1)
    return weight * 0.9 / (weight * 0.9 + 0.1 * 0.1)


def report_block(k, track):
    """One confirmed track of the report, as the C++ stream prints it (six significant digits)."""
    g = lambda v: f"{v:.6g}"
    return (
        " STRACKS = tracks que envio fuera! \n \n"
        f" id_track:{track.id}\n"
        " track confirmado\n"
        f" iteration:(num track que envio):{k}\n"
        f" kalman_state.x:{g(track.x)}\n"
        f" kalman_state.y:{g(track.y)}\n"
        f" kalman_state.cov_xx:{g(track.cov_xx)}\n"
        f" kalman_state.cov_xy:{g(track.cov_xy)}\n"
        f" kalman_state.cov_yy:{g(track.cov_yy)}\n"
        f" probability:{g(track.probability_of_detection)}\n"
    )


def update_text(iteration, detections, tracks):
    return (
        f"\n iteracion:{iteration}\n"
        f"\n numero de detecciones:{detections}\n"
        "\n  " + "".join(report_block(k, t) for k, t in enumerate(tracks)) + "\n \n"
    )


class RecordsTest(unittest.TestCase):
    def test_sdetection(self):
        d = Sdetection(1.5, -2.0, 3.0, Ctrack.Laser, 0.9)
        self.assertEqual((d.x, d.y, d.time_stamp, d.type, d.probability), (1.5, -2.0, 3.0, 0, 0.9))
        d.x, d.type = 2.5, int(Ctrack.Vision)
        p = d.returnSpoint()
        self.assertEqual((p.x, p.y, p.time_stamp), (2.5, -2.0, 0.0))
        self.assertEqual(d.get_Spoint_with_TimeStamp().time_stamp, 3.0)
        self.assertEqual(d.type, 2)
        default = Sdetection()
        self.assertEqual((default.x, default.y, default.type, default.probability), (0.0, 0.0, 0, 0.0))
        with native_stdout() as out:
            Sdetection(-0.1022, 5.2414, 0.0, 0, 0.0).print_spoint_DET()
        self.assertEqual(out.text, "(x , y ) = (-0.1022 , 5.2414 )\n")

    def test_strack_takes_theta_before_time_stamp(self):
        t = Strack(x=1, y=2, theta=0.3, time_stamp=4, v=5, w=6, cov_xx=7, cov_yy=8, cov_xy=9, id=11,
                   probability_of_detection=0.5)
        self.assertEqual(Strack(1, 2, 0.3, 4, 5, 6, 7, 8, 9, 11, 0.5).returnPose_cov().time_stamp, 4)
        pose = t.returnPose_cov()
        self.assertIsInstance(pose, Spose_cov)
        self.assertEqual((pose.x, pose.y, pose.time_stamp, pose.theta, pose.v, pose.w), (1, 2, 4, 0.3, 5, 6))
        self.assertEqual((pose.cov_xx, pose.cov_yy, pose.cov_xy), (7, 8, 9))
        self.assertEqual((t.returnId(), t.returnProbability()), (11, 0.5))
        t.id, t.probability_of_detection = 12, 0.25
        self.assertEqual((t.returnId(), t.returnProbability()), (12, 0.25))
        default = Strack()
        self.assertEqual((default.id, default.probability_of_detection), (0, 0.0))


class TrackTest(unittest.TestCase):
    COV = dict(cov_xx=0.3, cov_yy=0.2, cov_xy=0.05)

    def prediction(self, x, y):
        return Spose_cov(x, y, 0, 0, 0, 0, **self.COV)

    def test_birth_then_detection_update(self):
        track = Ctrack(7)
        track.set_laser_distance(100.0)
        track.ini_track(Spoint(3.0, 4.0, 0.0), Ctrack.Laser)
        born = track.get_kalman_update()
        self.assertEqual((born.x, born.y, born.cov_xx, born.cov_yy, born.cov_xy), (3.0, 4.0, 1.0, 1.0, 0.0))
        self.assertAlmostEqual(track.get_probability(), 0.11 / 0.21, places=12)
        self.assertEqual((track.get_idTracker(), track.get_track_confirmed()), (7, False))

        before = copy.copy(track)
        track.set_laser_distance(1.0)
        track.update_track(Spoint(1.4, 1.5, 0.0), self.prediction(1.0, 2.0), Ctrack.Laser)
        fused = track.get_kalman_update()
        for got, want in zip((fused.x, fused.y, fused.cov_xx, fused.cov_yy, fused.cov_xy), (1.2, 1.75, 0.15, 0.1, 0.025)):
            self.assertAlmostEqual(got, want, places=12)
        self.assertAlmostEqual(track.get_probability(), detection_update_probability(1), places=12)
        # The copy taken before the update is a track of its own.
        self.assertAlmostEqual(before.get_probability(), 0.11 / 0.21, places=12)
        self.assertEqual(before.get_kalman_update().x, 3.0)

        track.set_laser_distance(100.0)
        track.update_track(self.prediction(5.0, 6.0), Ctrack.Laser)
        carried = track.get_kalman_update()
        self.assertEqual((carried.x, carried.y, carried.cov_xx), (5.0, 6.0, 0.3))
        self.assertAlmostEqual(track.get_probability(), detection_update_probability(1) * 0.95, places=12)

    def test_gating_distance(self):
        track = Ctrack(1)
        track.set_tracks_and_detections(Spoint(1.4, 1.5, 0.0), self.prediction(1.0, 2.0), Ctrack.Laser)
        self.assertTrue(track.have_detection_laser())
        track.calculation_of_distances_detectors()
        self.assertAlmostEqual(track.get_laser_distance(), 127 / 115, places=12)
        track.set_tracks_and_detections(Spoint(1.4, 1.5, 0.0), self.prediction(1.0, 2.0), Ctrack.Vision)
        self.assertFalse(track.have_detection_laser())

    def test_parameter_setters_reach_their_getters(self):
        names = ["threshold_distance", "threshold_confirmation_track", "laser_Pd", "laser_beta_ft", "laser_beta_nt",
                 "laser_beta_no_detection", "laser_beta_track_no_confirmed", "increment_iteration_track_no_confirmed"]
        track = Ctrack(1)
        for k, name in enumerate(names):
            getattr(track, f"set_{name}_InTrack")(-1.0 - k)
        for k, name in enumerate(names):
            with self.subTest(name):
                self.assertEqual(getattr(track, f"get_{name}_InTrack")(), -1.0 - k)
        self.assertEqual(track.get_threshold_distance(), -1.0)

    def test_detection_type_enum_matches_the_cpp_values(self):
        self.assertEqual({e.name: int(e) for e in Ctrack.detection_type.__members__.values()},
                         {"Laser": 0, "PointCloud": 1, "Vision": 2, "ZigBee": 3})


class ManagerTest(unittest.TestCase):
    def test_standing_person_confirmed_at_the_28th_detection_update(self):
        mht = Cmht()
        # The first update is the birth, so the 28th detection update is the 29th update.
        for scan in range(1, 29):
            with native_stdout() as out:
                mht.mht_update([Sdetection(1.0, 2.0, 0.4 * scan, Ctrack.Laser, 0.0)])
            self.assertEqual(mht.get_persons_mht(), [])
        self.assertEqual(out.text, update_text(28, 1, []))

        with native_stdout() as out:
            mht.mht_update([Sdetection(1.0, 2.0, 0.4 * 29, Ctrack.Laser, 0.0)])
        (track,) = mht.get_persons_mht()
        self.assertEqual(track.id, 1)
        self.assertAlmostEqual(track.x, 1.0, places=9)
        self.assertAlmostEqual(track.y, 2.0, places=9)
        self.assertAlmostEqual(track.probability_of_detection, detection_update_probability(28), places=12)
        self.assertGreater(detection_update_probability(28), 0.9)
        self.assertLess(detection_update_probability(27), 0.9)
        self.assertEqual(out.text, update_text(29, 1, [track]))
        self.assertIn("\n   STRACKS = tracks que envio fuera! \n \n id_track:1\n track confirmado\n", out.text)
        self.assertIn(" probability:0.900892\n", out.text)

        with native_stdout() as out:
            mht.return_results_Checkout_with_matlab()
        self.assertEqual(out.text, "\n  " + report_block(0, track) + "\n \n")

    def test_console_output_can_be_switched_off(self):
        mht = Cmht()
        self.assertTrue(mht.get_console_output())
        mht.set_console_output(False)
        with native_stdout() as out:
            mht.mht_update([Sdetection(1.0, 2.0, 0.0, 0, 0.0)])
            mht.mht_update([], 0.4)
        self.assertEqual(out.text, "")
        self.assertFalse(mht.get_console_output())

    def test_parameter_setters_reach_their_getters(self):
        names = ["dt", "threshold_distance", "threshold_confirmation_track", "threshold_no_deteccion", "laser_Pd",
                 "laser_beta_ft", "laser_beta_nt", "laser_beta_no_detection", "laser_beta_track_no_confirmed",
                 "increment_iteration_track_no_confirmed"]
        mht = Cmht()
        for k, name in enumerate(names):
            getattr(mht, f"set_{name}")(0.0625 * (k + 1))
        for k, name in enumerate(names):
            with self.subTest(name):
                self.assertEqual(getattr(mht, f"get_{name}")(), 0.0625 * (k + 1))
        mht.set_motion_accel_noise(0.5)
        self.assertEqual(mht.get_motion_accel_noise(), 0.5)
        mht.set_threshold_no_detection(0.25)
        self.assertEqual(mht.get_threshold_no_deteccion(), 0.25)

    def test_parameter_setters_refuse_values_out_of_range(self):
        mht = Cmht()
        cases = [
            ("set_laser_Pd", 1.5, "^laser_Pd: 1.5 is out of range \\(0, 1\\]$"),
            ("set_threshold_no_deteccion", 0.0, "^threshold_no_deteccion: 0 is out of range"),
            ("set_laser_beta_no_detection", 1.0, "^laser_beta_no_detection: 1 is out of range \\[0, 1\\)$"),
            ("set_motion_observation_var", -1.0, "^motion_observation_var: -1 is out of range"),
            ("set_threshold_distance", float("nan"), "^threshold_distance: nan is out of range"),
            ("set_joint_association", 0.5, "^joint_association: 0.5 is out of range 0 or 1$"),
            ("set_max_reported_misses", 1.5, "^max_reported_misses: 1.5 is out of range"),
        ]
        for setter, value, message in cases:
            with self.subTest(setter), self.assertRaisesRegex(ValueError, message):
                getattr(mht, setter)(value)
        mht.set_laser_beta_ft(0.0)
        with self.assertRaisesRegex(ValueError, "^laser_beta_ft = 0, laser_beta_nt = 0: must not both be 0"):
            mht.set_laser_beta_nt(0.0)
        # A refused value changes nothing.
        self.assertEqual((mht.get_laser_Pd(), mht.get_laser_beta_nt()), (0.9, 0.11))

    def test_parameters_for_new_tracks_is_opt_in(self):
        # 0.642857 at a track's first detection update passes a threshold of 0.6 only if the track has it.
        for opt_in in (False, True):
            with self.subTest(opt_in=opt_in):
                mht = Cmht()
                mht.set_console_output(False)
                self.assertFalse(mht.get_parameters_for_new_tracks())
                mht.set_parameters_for_new_tracks(opt_in)
                self.assertEqual(mht.get_parameters_for_new_tracks(), opt_in)
                mht.set_threshold_confirmation_track(0.6)
                mht.update_positions([(1.0, 2.0)], 0.0)
                tracks = mht.update_positions([(1.0, 2.0)], 0.4)
                self.assertEqual([t.id for t in tracks], [1] if opt_in else [])

    def test_update_positions_equals_mht_update_with_laser_detections(self):
        scans = read_scans(SEQUENCE)
        by_records, by_positions = Cmht(), Cmht()
        for mht in (by_records, by_positions):
            mht.set_console_output(False)
        confirmed = 0
        for k, (time, points) in enumerate(scans):
            by_records.mht_update([Sdetection(x, y, time, Ctrack.Laser, 0.0) for x, y in points], time)
            positions = np.array(points).reshape(-1, 2) if k % 2 else points
            tracks = by_positions.update_positions(positions, time)
            self.assertEqual([repr(t) for t in tracks], [repr(t) for t in by_records.get_persons_mht()])
            self.assertEqual([repr(t) for t in tracks], [repr(t) for t in by_positions.get_persons_mht()])
            confirmed += len(tracks)
        self.assertGreater(confirmed, 0)

    def test_explicit_time_of_an_empty_scan(self):
        mht = Cmht()
        mht.set_console_output(False)
        mht.mht_update([Sdetection(1.0, 2.0, 1.0, 0, 0.0)])
        mht.mht_update([Sdetection(1.0, 2.0, 1.4, 0, 0.0)])
        mht.mht_update([], 2.4)
        self.assertAlmostEqual(mht.get_dt(), 1.0, places=12)
        mht.update_positions(np.empty((0, 2)), 2.6)
        self.assertAlmostEqual(mht.get_dt(), 0.2, places=12)


class BadArgumentsTest(unittest.TestCase):
    def test_bad_arguments_raise_a_clear_exception(self):
        mht = Cmht()
        mht.set_console_output(False)
        track = Ctrack(1)
        cases = [
            ("batch of numbers", lambda: mht.mht_update([1.0, 2.0]), TypeError, "incompatible function arguments"),
            ("batch not a list", lambda: mht.mht_update(Sdetection()), TypeError, "incompatible function arguments"),
            ("time as text", lambda: mht.mht_update([], "0.4"), TypeError, "incompatible function arguments"),
            ("positions of three columns", lambda: mht.update_positions(np.zeros((2, 3)), 0.0), ValueError,
             "shape \\(N, 2\\), got shape \\(2, 3\\)"),
            ("flat positions", lambda: mht.update_positions(np.zeros(4), 0.0), ValueError, "got shape \\(4,\\)"),
            ("text positions", lambda: mht.update_positions("1,2", 0.0), TypeError, "list of points, got str"),
            ("short pair", lambda: mht.update_positions([(1.0,)], 0.0), ValueError, "item 0 has 1 values"),
            ("text coordinate", lambda: mht.update_positions([(1.0, "y")], 0.0), TypeError,
             "coordinate 1 is of type str"),
            ("object array", lambda: mht.update_positions(np.array([[1, None]]), 0.0), TypeError, "numeric array"),
            ("positions without time", lambda: mht.update_positions([(1.0, 2.0)]), TypeError,
             "incompatible function arguments"),
            ("setter with text", lambda: mht.set_laser_Pd("0.9"), TypeError, "incompatible function arguments"),
            ("track id as text", lambda: Ctrack("1"), TypeError, "incompatible constructor arguments"),
            ("track id beyond int", lambda: Ctrack(2**40), TypeError, "incompatible constructor arguments"),
            ("type as plain int", lambda: track.ini_track(Spoint(1.0, 2.0, 0.0), 0), TypeError,
             "incompatible function arguments"),
            ("detection type as text", lambda: Sdetection(1.0, 2.0, 0.0, "Laser", 0.0), TypeError,
             "incompatible constructor arguments"),
            ("field as text", lambda: setattr(Sdetection(), "x", "1"), TypeError, "incompatible function arguments"),
        ]
        for name, call, error, message in cases:
            with self.subTest(name), self.assertRaisesRegex(error, message):
                call()
        # Nothing above reached the tracker.
        self.assertEqual(mht.get_persons_mht(), [])


class ReplayTest(unittest.TestCase):
    @unittest.skipUnless(os.environ.get("STRIDER_TRACK"), "STRIDER_TRACK (the strider_track program) is not set")
    def test_same_tracks_as_strider_track(self):
        # Defaults confirm few tracks on this excerpt; a faster-growing weight confirms many.
        joint = {"joint_association": 1, "threshold_distance": 1.5, "detection_variance": 0.02,
                 "laser_beta_track_no_confirmed": 0.5, "coast_gate_growth": 0.25}
        for settings in ({}, {"laser_beta_track_no_confirmed": 0.2}, joint):
            with self.subTest(settings=settings):
                got = self.replay(settings)
                # Several confirmed ids, so the comparison below is not a trivial one.
                self.assertGreaterEqual(len({row[1] for row in got[1:]}), 2)
                self.assertEqual(got, self.strider_track(settings))

    @staticmethod
    def strider_track(settings):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "tracks.csv")
            command = [os.environ["STRIDER_TRACK"], SEQUENCE, "-o", out]
            for name, value in settings.items():
                command += ["--set", f"{name}={value!r}"]
            subprocess.run(command, check=True)
            with open(out) as f:
                lines = f.read().splitlines()
            # The last column, the tools' serial number, has no counterpart in the module.
            header, rows = lines[0].rsplit(",", 1), lines[1:]
            assert header[1] == "serial", lines[0]
            return [header[0]] + [ReplayTest.row(*map(float, line.split(",")[:-1])) for line in rows]

    @staticmethod
    def row(time, track_id, *values):
        # Compared as numbers: the program writes each value exactly, in its shortest form.
        return (time, int(track_id)) + tuple(values)

    @staticmethod
    def replay(settings):
        # As the program does: quiet, and the stored parameters for every track.
        mht = Cmht()
        mht.set_console_output(False)
        mht.set_parameters_for_new_tracks(True)
        for name, value in settings.items():
            getattr(mht, f"set_{name}")(value)
        lines = ["time,id,x,y,cov_xx,cov_yy,cov_xy,probability"]
        for time, points in read_scans(SEQUENCE):
            for t in mht.update_positions(points, time):
                values = (t.x, t.y, t.cov_xx, t.cov_yy, t.cov_xy, t.probability_of_detection)
                lines.append(ReplayTest.row(time, t.id, *values))
        return lines

if __name__ == "__main__":
    unittest.main()
