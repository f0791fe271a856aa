// Python module kinkfit: the line fitter of libkinkfit. The C++ operations report through
// reference parameters; here they return tuples instead.

#include <kinkfit.h>
#include <scan_walls.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "points.h"

namespace py = pybind11;

namespace {

// Reads the caller's points in order into a new vector. It runs while the arguments of a fitter
// call are being built, so a malformed point raises before the fitter is touched. Empty input
// gives an empty vector, and NaN coordinates pass through unchanged, which extract_points relies
// on: a no-return has to keep its place in the scan order.
std::vector<Cpoint> to_scan(py::object points) {
  std::vector<Cpoint> scan;
  strider_python::for_each_point<Cpoint>(points, "points",
                                         [&](double x, double y) { scan.emplace_back(x, y); });
  return scan;
}

// Copies the walls into plain Python numbers, so the returned dict stays the same when the
// extractor is used again. The tuples carry no field names: their order is what callers unpack and
// has to match the docstring of extract.
py::dict walls_dict(const Sscan_walls& walls) {
  py::list segments, corners;
  for (const Swall_segment& s : walls.segments)
    segments.append(py::make_tuple(s.x1, s.y1, s.x2, s.y2, s.inliers, s.rms));
  for (const Swall_corner& c : walls.corners)
    corners.append(py::make_tuple(c.x, c.y, c.angle_deg, c.inliers, c.rms));
  py::dict d;
  d["segments"] = segments;
  d["corners"] = corners;
  return d;
}

}  // namespace

PYBIND11_MODULE(kinkfit, m) {
  m.doc() =
      "Line fitting of 2D laser scans (libkinkfit): one line, or two lines meeting at a corner.";

  // for_each_point recognises Cpoint objects in a list through this registration; an unregistered
  // type would fail its isinstance test and be refused as not being a pair.
  py::class_<Cpoint>(m, "Cpoint", "A planar point of a laser scan.")
      .def(py::init<double, double>(), py::arg("x"), py::arg("y"))
      .def_readwrite("x", &Cpoint::x)
      .def_readwrite("y", &Cpoint::y)
      .def("__repr__", [](const Cpoint& p) {
        // The repr of a Python float prints the shortest digits that read back as the same value,
        // so 0.1 shows as 0.1 where std::to_string would give 0.100000.
        return "Cpoint(" + std::string(py::repr(py::float_(p.x))) + ", " +
               std::string(py::repr(py::float_(p.y))) + ")";
      });

  // Kept in a variable so that the enum can be nested in the class, ahead of linear_regression,
  // which returns it.
  py::class_<Ckinkfit> kinkfit(
      m, "Ckinkfit",
      "Fits y = a*x + b lines to one scan. Points are a list of Cpoint, a list of "
      "(x, y) pairs or an (N, 2) array.");
  // export_values also puts the names on the class itself, so Ckinkfit.One_line and
  // Ckinkfit.linear_regression_result.One_line are the same value.
  py::enum_<Ckinkfit::linear_regression_result>(kinkfit, "linear_regression_result")
      .value("One_line", Ckinkfit::One_line)
      .value("Two_lines", Ckinkfit::Two_lines)
      .value("Line_partial", Ckinkfit::Line_partial)
      .value("Line_unknown", Ckinkfit::Line_unknown)
      .export_values();

  kinkfit.def(py::init<double>(), py::arg("std_laser_noise"))
      .def_readwrite("laser_", &Ckinkfit::laser_)
      .def("get_std_laser_noise", &Ckinkfit::get_std_laser_noise)
      .def(
          "get_laser_scan",
          [](Ckinkfit& self, py::object points) { self.get_laser_scan(to_scan(points)); },
          py::arg("points"), "Stores a copy of the scan in laser_.")
      .def(
          "one_line_regression",
          [](Ckinkfit& self, py::object points) {
            double a = 0.0, b = 0.0;
            const double error = self.one_line_regression(to_scan(points), a, b);
            return std::make_tuple(error, a, b);
          },
          py::arg("points"), "Single least-squares line: returns (error, a, b).")
      .def(
          "two_lines_regression",
          [](Ckinkfit& self, py::object points) {
            double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
            const double error = self.two_lines_regression(to_scan(points), a1, b1, a2, b2);
            return std::make_tuple(error, a1, b1, a2, b2);
          },
          py::arg("points"), "Corner fit: returns (error, a1, b1, a2, b2).")
      .def(
          "linear_regression",
          [](Ckinkfit& self, py::object points) {
            // The values a result leaves unwritten come back as these starting values.
            double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0, error = 0.0;
            // Unlike the two regressions above, the function result is the class of the scan, so
            // the error arrives through a reference and goes last in the tuple.
            const auto result = self.linear_regression(to_scan(points), a1, b1, a2, b2, error);
            return std::make_tuple(result, a1, b1, a2, b2, error);
          },
          py::arg("points"),
          "Classifies the scan: returns (result, a1, b1, a2, b2, error); values the result does "
          "not "
          "write are 0.0.");

  py::class_<Cscan_walls>(
      m, "ScanWalls",
      "Walls and corners of one ordered scan, fitted with Ckinkfit in frames of their own. "
      "Settings are keyword arguments named as in Sscan_walls_params (metres, radians, m^2 "
      "for fitter_noise); see settings().")
      .def(py::init([](py::kwargs settings) {
        Sscan_walls_params p;
        for (const auto& item : settings) {
          const std::string name = py::str(item.first);
          const double value = item.second.cast<double>();
          // A false result covers both refusals, which is why the message names both: a misspelt
          // setting, or a fraction such as 2.5 given for a setting that counts.
          if (!set_scan_walls_param(p, name, value))
            throw py::value_error("unknown setting or not a whole number: " + name);
        }
        // The constructor can still refuse the finished set of values, and its own message then
        // reaches Python as a ValueError.
        try {
          return Cscan_walls(p);
        } catch (const std::invalid_argument& e) {
          throw py::value_error(e.what());
        }
      }))
      .def("settings",
           [](const Cscan_walls& self) {
             py::dict d;
             Sscan_walls_params p = self.params();
             // Each table row points to either a real or a count member of the parameters, so
             // whole-number settings come back as int and the others as float.
             for (const Sscan_walls_param_info& info : scan_walls_param_table()) {
               if (info.real)
                 d[info.name] = p.*info.real;
               else
                 d[info.name] = p.*info.count;
             }
             return d;
           })
      .def(
          "extract",
          [](Cscan_walls& self, const std::vector<double>& ranges, double angle_min,
             double angle_increment, double range_max) {
            return walls_dict(self.extract(ranges, angle_min, angle_increment, range_max));
          },
          py::arg("ranges"), py::arg("angle_min"), py::arg("angle_increment"), py::arg("range_max"),
          "Returns {'segments': [(x1, y1, x2, y2, inliers, rms)], 'corners': [(x, y, angle_deg, "
          "inliers, rms)]} in the sensor frame.")
      .def(
          "extract_points",
          [](Cscan_walls& self, py::object points) {
            return walls_dict(self.extract(to_scan(points)));
          },
          py::arg("points"), "As extract, from ordered points; a NaN point is a no-return.")
      .def("classify_longest", &Cscan_walls::classify_longest,
           "The fitter's classification of the longest wall and its corner partner.");
}
