import math
import unittest

import numpy as np

import kinkfit
from kinkfit import Ckinkfit, Cpoint

# The corner scan: 11 points on y = 0.5x + 2 (x = 0.1 .. 1.1), 8 on y = -2x + 5 (x = 1.2 .. 1.9).
CORNER = [(k / 10, 0.5 * k / 10 + 2) for k in range(1, 12)] + [(k / 10, -2 * k / 10 + 5) for k in range(12, 20)]


class LinearRegressionTest(unittest.TestCase):
    def setUp(self):
        self.fit = Ckinkfit(0.05)

    def test_corner_scan_in_every_input_form(self):
        array = np.array(CORNER)
        forms = {
            "list of pairs": CORNER,
            "list of Cpoint": [Cpoint(x, y) for x, y in CORNER],
            "tuple of lists": tuple([x, y] for x, y in CORNER),
            "float64 array": array,
            "Fortran-order array": np.asfortranarray(array),
            "strided view": np.hstack([array, array])[:, :2],
        }
        for name, points in forms.items():
            with self.subTest(name):
                result, a1, b1, a2, b2, error = self.fit.linear_regression(points)
                self.assertEqual(result, Ckinkfit.Two_lines)
                for got, want in zip((a1, b1, a2, b2), (0.5, 2.0, -2.0, 5.0)):
                    self.assertAlmostEqual(got, want, places=9)
                self.assertAlmostEqual(error, 0.0, places=12)

    def test_unwritten_values_come_back_as_zero(self):
        # One_line leaves the error unwritten; Line_unknown writes nothing at all.
        line = [(k / 10, 0.3 * k / 10 + 2) for k in range(1, 21)]
        cases = [
            ("one line", line, Ckinkfit.One_line, (0.3, 2.0, 0.0, 0.0, 0.0)),
            ("empty scan", [], Ckinkfit.Line_unknown, (0.0,) * 5),
            ("every y at 4.0 or above", [(1.0, 4.0), (2.0, 5.0), (3.0, 6.0)], Ckinkfit.Line_unknown, (0.0,) * 5),
        ]
        for name, points, want_result, want in cases:
            with self.subTest(name):
                result, *values = self.fit.linear_regression(points)
                self.assertEqual(result, want_result)
                for got, expected in zip(values, want):
                    self.assertAlmostEqual(got, expected, places=9)

    def test_result_enum_matches_the_cpp_values(self):
        self.assertEqual(
            {e.name: int(e) for e in Ckinkfit.linear_regression_result.__members__.values()},
            {"One_line": 0, "Two_lines": 1, "Line_partial": 2, "Line_unknown": 3},
        )


class SingleAndTwoLineFitTest(unittest.TestCase):
    def setUp(self):
        self.fit = Ckinkfit(0.05)

    def test_one_line_regression(self):
        cases = [
            ("exact line", [(1, 2), (2, 4), (3, 6)], 0.0, 2.0, 0.0),
            ("exact line, integer array", np.array([[1, 2], [2, 4], [3, 6]]), 0.0, 2.0, 0.0),
            ("zero slope, finite error", [(1, 0), (2, 3), (3, 0)], 2.0, 0.0, 1.0),
            ("perpendicular, not vertical, error", [(1, 0), (2, 2), (3, 2)], 1 / 9, 1.0, -2 / 3),
            ("point at x = 0 left out", [(0, 5), (1, 3), (2, 5), (3, 7)], 0.0, 2.0, 1.0),
        ]
        for name, points, want_error, want_a, want_b in cases:
            with self.subTest(name):
                error, a, b = self.fit.one_line_regression(points)
                self.assertAlmostEqual(error, want_error, places=12)
                self.assertAlmostEqual(a, want_a, places=12)
                self.assertAlmostEqual(b, want_b, places=12)

    def test_degenerate_scan_gives_nan_not_an_error(self):
        error, a, b = self.fit.one_line_regression([(1, 1.0), (2, 1.0), (3, 1.0)])
        self.assertTrue(math.isnan(error) and math.isnan(a) and math.isnan(b))

    def test_two_lines_regression_on_the_corner(self):
        error, a1, b1, a2, b2 = self.fit.two_lines_regression(np.array(CORNER))
        self.assertAlmostEqual(error, 0.0, places=12)
        for got, want in zip((a1, b1, a2, b2), (0.5, 2.0, -2.0, 5.0)):
            self.assertAlmostEqual(got, want, places=9)

    def test_fitter_state(self):
        self.assertEqual(self.fit.get_std_laser_noise(), 0.05)
        self.fit.get_laser_scan([(1.5, 2.5), Cpoint(-1.0, 3.0)])
        self.assertEqual([(p.x, p.y) for p in self.fit.laser_], [(1.5, 2.5), (-1.0, 3.0)])


class BadArgumentsTest(unittest.TestCase):
    def test_bad_points_raise_a_clear_exception(self):
        fit = Ckinkfit(0.05)
        cases = [
            ("a string", "1,2", TypeError, "expected an \\(N, 2\\) array or a list"),
            ("a number", 5, TypeError, "got int"),
            ("None", None, TypeError, "got NoneType"),
            ("three columns", np.zeros((3, 3)), ValueError, "shape \\(N, 2\\), got shape \\(3, 3\\)"),
            ("one dimension", np.zeros(4), ValueError, "got shape \\(4,\\)"),
            ("text array", np.array([["a", "b"]]), TypeError, "numeric array"),
            ("complex array", np.zeros((2, 2), dtype=complex), TypeError, "numeric array"),
            ("triple", [(1, 2, 3)], ValueError, "item 0 has 3 values"),
            ("bare numbers", [1.0, 2.0], TypeError, "item 0 is of type float"),
            ("text coordinate", [(1, 2), (1, "2")], TypeError, "item 1: coordinate 1 is of type str"),
            ("complex coordinate", [(1j, 2)], TypeError, "coordinate 0 is of type complex"),
        ]
        for name, points, error, message in cases:
            for method in ("linear_regression", "one_line_regression", "two_lines_regression", "get_laser_scan"):
                with self.subTest(name, method=method):
                    with self.assertRaisesRegex(error, message):
                        getattr(fit, method)(points)

    def test_bad_constructor_arguments(self):
        for name, build in [
            ("noise as text", lambda: Ckinkfit("0.05")),
            ("no noise", lambda: Ckinkfit()),
            ("point without y", lambda: Cpoint(1.0)),
            ("point of text", lambda: Cpoint("1", "2")),
        ]:
            with self.subTest(name), self.assertRaises(TypeError):
                build()


if __name__ == "__main__":
    unittest.main()


class ScanWallsTest(unittest.TestCase):
    # A corner 2 m ahead and 2 m to the left, one beam a degree over 180 degrees.
    @staticmethod
    def corner_ranges():
        ranges = []
        for i in range(181):
            a = -math.pi / 2 + math.radians(i)
            r = min(2 / math.cos(a) if math.cos(a) > 1e-6 else 1e9, 2 / math.sin(a) if math.sin(a) > 1e-6 else 1e9)
            ranges.append(r if r < 29 else float("nan"))
        return ranges

    def test_corner_from_ranges_and_points(self):
        walls = kinkfit.ScanWalls()
        ranges = self.corner_ranges()
        found = walls.extract(ranges, -math.pi / 2, math.radians(1), 30.0)
        self.assertEqual(len(found["corners"]), 1)
        x, y, angle, inliers, rms = found["corners"][0]
        self.assertAlmostEqual(x, 2.0, places=3)
        self.assertAlmostEqual(y, 2.0, places=3)
        self.assertAlmostEqual(angle, 90.0, places=1)
        self.assertEqual(walls.classify_longest(), Ckinkfit.Two_lines)
        points = [(r * math.cos(-math.pi / 2 + math.radians(i)), r * math.sin(-math.pi / 2 + math.radians(i))) for i, r in enumerate(ranges)]
        self.assertEqual(len(walls.extract_points(points)["segments"]), len(found["segments"]))

    def test_settings(self):
        walls = kinkfit.ScanWalls(split_distance=0.05, min_points=6)
        self.assertEqual(walls.settings()["split_distance"], 0.05)
        self.assertEqual(walls.settings()["min_points"], 6)
        with self.assertRaisesRegex(ValueError, "unknown setting"):
            kinkfit.ScanWalls(nonsense=1)
        with self.assertRaisesRegex(ValueError, "split_distance must be > 0"):
            kinkfit.ScanWalls(split_distance=-1)
