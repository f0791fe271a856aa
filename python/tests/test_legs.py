import math
import os
import tempfile
import unittest

import numpy as np

import legs


# One real scan with a person's two legs labelled (see the file's first line).
SCAN = os.path.join(os.environ.get("STRIDER_PYTHON_DATA", os.path.dirname(__file__) + "/../data"), "leg_scan.csv")
LABELS = [(4.78706, -0.471420), (4.94327, -0.319083)]


def read_scan():
    with open(SCAN) as f:
        row = [line for line in f if line[0].isdigit()][0].split(",")
    time, angle_min, increment, range_min, range_max = map(float, row[:5])
    return np.array(row[5:], dtype=float), angle_min, increment, range_min, range_max, time


class DetectorTest(unittest.TestCase):
    def test_finds_the_labelled_legs_and_pairs_them(self):
        ranges, angle_min, increment, range_min, range_max, time = read_scan()
        d = legs.Detector().detect(ranges, angle_min, increment, range_min, range_max, time)
        self.assertEqual(d["time"], time)
        for lx, ly in LABELS:
            self.assertTrue(any(math.hypot(x - lx, y - ly) < 0.15 for x, y, s in d["legs"]), d["legs"])
        pairs = [p for p in d["people"] if p[4] == 2]
        mid = ((LABELS[0][0] + LABELS[1][0]) / 2, (LABELS[0][1] + LABELS[1][1]) / 2)
        self.assertTrue(any(math.hypot(p[0] - mid[0], p[1] - mid[1]) < 0.05 for p in pairs), pairs)
        for x, y, score, variance, count in d["people"]:
            # A pair's score is the mean of two legs of at least the pair threshold.
            self.assertGreaterEqual(score, min(legs.default_threshold, legs.default_pair_threshold))
            self.assertLess(variance, 0.1)

    def test_lone_legs_below_their_score_are_no_people(self):
        ranges, angle_min, increment, range_min, range_max, time = read_scan()
        d = legs.Detector(lone_min_score=1.0).detect(ranges, angle_min, increment, range_min, range_max)
        self.assertTrue(d["people"])
        self.assertTrue(all(p[4] == 2 for p in d["people"]), d["people"])

    def test_a_scan_without_returns_finds_nothing(self):
        d = legs.Detector(temporal=True).detect(np.zeros(100), -1.0, 0.01, 0.03, 10.0, 0.0)
        self.assertEqual(d["legs"], [])
        self.assertEqual(d["people"], [])

    def test_temporal_mode_needs_the_scan_time(self):
        # Without it every scan would start the temporal stage afresh.
        with self.assertRaisesRegex(ValueError, "needs each scan's time"):
            legs.Detector(temporal=True).detect(np.zeros(100), -1.0, 0.01, 0.03, 10.0)

    def test_bad_model_and_arguments_are_errors(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.yml")
            with open(bad, "w") as f:
                f.write("not a model\n")
            for path, text in ((bad, "bad.yml"), (os.path.join(tmp, "none.yml"), "cannot be opened")):
                with self.assertRaises(ValueError) as e:
                    legs.Detector(model=path)
                self.assertIn(text, str(e.exception))
        # The single-scan model is no temporal model: it takes the shape features only.
        with self.assertRaises(ValueError) as e:
            legs.Detector(temporal=True, temporal_model=legs.default_model)
        self.assertIn("features", str(e.exception))
        for bad in ({"threshold": 1.5}, {"lone_min_score": -0.1}, {"pair_threshold": -0.5},
                    {"reference_age": 11.0}, {"static_time": 0.0},
                    {"static_time": float("inf")}, {"hold_time": -1.0}, {"hold_time": 11.0},
                    {"jump_near_spacings": -1.0}, {"jump_near_spacings": float("nan")},
                    {"confirm_evidence": -1.0}, {"evidence_offset": 1.5}):
            with self.assertRaises(ValueError):
                legs.Detector(**bad)
        detector = legs.Detector()
        with self.assertRaises(ValueError):
            detector.detect(np.zeros((2, 3)), 0.0, 0.01)
        with self.assertRaises(ValueError):
            detector.detect(np.zeros(10), 0.0, 0.0)


if __name__ == "__main__":
    unittest.main()
