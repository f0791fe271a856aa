// Python module strider: the people tracker of libstrider (Cmht, Ctrack and their records).
// Console output of the tracker goes, as in C++, to the process's standard output (file
// descriptor 1), not to sys.stdout.

#include <mht.h>
#include <mhtStructs.h>
#include <parameters.h>
#include <track.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "points.h"

namespace py = pybind11;

namespace {

// Formats through Python's float repr, which keeps enough digits to read back the same value;
// std::to_string would stop at six decimals and show 0.0000001 as 0.000000.
std::string num(double v) { return py::repr(py::float_(v)); }

// Gives every position the same time_stamp, type Laser and probability 0.0. for_each_point also
// accepts Spoint objects, and objects of classes derived from it, but hands on x and y only, so a
// time stamp, type or probability they carry is replaced. For example, [(1, 2), (3, 4)] at time
// 0.5 becomes two laser detections, both stamped 0.5.
std::vector<Sdetection> to_laser_batch(py::object positions, double time_stamp) {
  std::vector<Sdetection> batch;
  strider_python::for_each_point<Spoint>(positions, "positions", [&](double x, double y) {
    batch.emplace_back(x, y, time_stamp, Ctrack::Laser, 0.0);
  });
  return batch;
}

// get_NAME and set_NAME for every row of the parameter table. Unlike the C++ setters, which
// store any value, set_NAME refuses one out of range or breaking a rule with the tracker's
// other values, and then changes nothing.
void add_parameter_accessors(py::class_<Cmht>& manager) {
  // The functions bound below keep p as long as the module lives, so tracker_parameters() has to
  // return a table that stays in place; a temporary, or a vector that grows later, would leave
  // them pointing at freed memory.
  for (const Sparameter& row : tracker_parameters()) {
    const Sparameter* p = &row;
    const std::string range = p->range.text() + (p->unit.empty() ? "" : " " + p->unit);
    const std::string set_doc = p->meaning + "; " + range + ", default " + num(p->default_value) +
                                ". Raises ValueError out of range.";
    // A row can be bound under two names that read and write the same parameter. An empty alias is
    // skipped, as it would give methods called get_ and set_.
    for (const std::string& name : {p->name, p->alias}) {
      if (name.empty()) continue;
      // pybind11 copies the name and the docstring, so both temporary strings may end with this
      // statement.
      manager.def(("get_" + name).c_str(), [p](const Cmht& self) { return p->get(self); },
                  (p->meaning + ".").c_str());
      manager.def(("set_" + name).c_str(),
                  [p](Cmht& self, double value) {
                    // An empty text means the value is accepted. The check sees the whole tracker,
                    // so whether a value passes can depend on parameters set earlier: when two
                    // related values both move, the order of the two calls can matter, because the
                    // pair has to satisfy the rules after each one.
                    const std::string problem = check_tracker_parameter(self, *p, value);
                    if (!problem.empty()) throw py::value_error(problem);
                    p->set(self, value);
                  },
                  py::arg("value"), set_doc.c_str());
    }
  }
}

}  // namespace

// Registration order matters here: pybind11 refuses a class whose base is not yet registered, so
// Spoint comes before Spose and Sdetection, Spose before Spose_cov, and Spose_cov before Strack.
// The name given here has to match the name of the built extension, or the import fails.
PYBIND11_MODULE(strider, m) {
  m.doc() =
      "Multiple-hypothesis Kalman tracking of walking people from 2D laser detections "
      "(libstrider).";

  // The geometry records the tracker's records derive from and its operations take.
  py::class_<Spoint>(m, "Spoint", "Planar position with a time stamp.")
      .def(py::init<>())
      .def(py::init<double, double, double>(), py::arg("x"), py::arg("y"), py::arg("time_stamp"))
      .def_readwrite("x", &Spoint::x)
      .def_readwrite("y", &Spoint::y)
      .def_readwrite("time_stamp", &Spoint::time_stamp)
      .def("__repr__", [](const Spoint& p) {
        return "Spoint(x=" + num(p.x) + ", y=" + num(p.y) + ", time_stamp=" + num(p.time_stamp) +
               ")";
      });

  // Naming Spoint as the base gives Spose its x, y and time_stamp in Python and lets a Spose be
  // passed where a Spoint is expected.
  py::class_<Spose, Spoint>(m, "Spose", "Spoint with heading theta, speed v and turn rate w.")
      .def(py::init<>())
      .def(py::init<double, double, double, double, double, double>(), py::arg("x"), py::arg("y"),
           py::arg("time_stamp"), py::arg("theta"), py::arg("v"), py::arg("w"))
      .def_readwrite("theta", &Spose::theta)
      .def_readwrite("v", &Spose::v)
      .def_readwrite("w", &Spose::w);

  // Three values hold the whole 2 by 2 matrix because a covariance is symmetric: cov_xy stands for
  // both off-diagonal entries. The full constructor takes nine doubles, so swapped arguments go
  // unnoticed unless given by keyword.
  py::class_<Spose_cov, Spose>(m, "Spose_cov", "Spose with the position covariance.")
      .def(py::init<>())
      .def(py::init<double, double, double, double, double, double, double, double, double>(),
           py::arg("x"), py::arg("y"), py::arg("time_stamp"), py::arg("theta"), py::arg("v"),
           py::arg("w"), py::arg("cov_xx"), py::arg("cov_yy"), py::arg("cov_xy"))
      .def_readwrite("cov_xx", &Spose_cov::cov_xx)
      .def_readwrite("cov_yy", &Spose_cov::cov_yy)
      .def_readwrite("cov_xy", &Spose_cov::cov_xy)
      .def("cov_dist", &Spose_cov::cov_dist, py::arg("other"))
      .def("__repr__", [](const Spose_cov& p) {
        return "Spose_cov(x=" + num(p.x) + ", y=" + num(p.y) + ", time_stamp=" + num(p.time_stamp) +
               ", theta=" + num(p.theta) + ", v=" + num(p.v) + ", w=" + num(p.w) +
               ", cov_xx=" + num(p.cov_xx) + ", cov_yy=" + num(p.cov_yy) +
               ", cov_xy=" + num(p.cov_xy) + ")";
      });

  // The type field is a plain int and not the enum: to_laser_batch stores Ctrack::Laser in it, and
  // the repr prints the number.
  py::class_<Sdetection, Spoint>(m, "Sdetection", "One person detection of a scan.")
      .def(py::init<>())
      .def(py::init<double, double, double, int, double>(), py::arg("x"), py::arg("y"),
           py::arg("time_stamp"), py::arg("type"), py::arg("probability"))
      .def_readwrite("type", &Sdetection::type)
      .def_readwrite("probability", &Sdetection::probability)
      .def("returnSpoint", &Sdetection::returnSpoint)
      .def("get_Spoint_with_TimeStamp", &Sdetection::get_Spoint_with_TimeStamp)
      .def("print_spoint_DET", &Sdetection::print_spoint_DET)
      .def("__repr__", [](const Sdetection& d) {
        return "Sdetection(x=" + num(d.x) + ", y=" + num(d.y) +
               ", time_stamp=" + num(d.time_stamp) + ", type=" + std::to_string(d.type) +
               ", probability=" + num(d.probability) + ")";
      });

  // time_stamp and theta change places compared with the Spose_cov constructor, and both are
  // doubles, so code that passes the same values on by position would mix them up without an
  // error; keywords avoid this.
  py::class_<Strack, Spose_cov>(m, "Strack", "One confirmed track of the latest update.")
      .def(py::init<>())
      // Parameter order as in C++: theta before time_stamp.
      .def(py::init<double, double, double, double, double, double, double, double, double, int,
                    double>(),
           py::arg("x"), py::arg("y"), py::arg("theta"), py::arg("time_stamp"), py::arg("v"),
           py::arg("w"), py::arg("cov_xx"), py::arg("cov_yy"), py::arg("cov_xy"), py::arg("id"),
           py::arg("probability_of_detection"))
      .def_readwrite("id", &Strack::id)
      .def_readwrite("probability_of_detection", &Strack::probability_of_detection)
      .def("returnPose_cov", &Strack::returnPose_cov)
      .def("returnId", &Strack::returnId)
      .def("returnProbability", &Strack::returnProbability)
      .def("__repr__", [](const Strack& t) {
        return "Strack(id=" + std::to_string(t.id) + ", x=" + num(t.x) + ", y=" + num(t.y) +
               ", cov_xx=" + num(t.cov_xx) + ", cov_yy=" + num(t.cov_yy) +
               ", cov_xy=" + num(t.cov_xy) +
               ", probability_of_detection=" + num(t.probability_of_detection) + ")";
      });

  // The variable serves as the scope of the enum, which is registered before the methods that take
  // it so that their signatures show its Python name.
  py::class_<Ctrack> track(m, "Ctrack",
                           "One tracked person: Kalman estimate and hypothesis bookkeeping.");
  py::enum_<Ctrack::detection_type>(track, "detection_type")
      .value("Laser", Ctrack::Laser)
      .value("PointCloud", Ctrack::PointCloud)
      .value("Vision", Ctrack::Vision)
      .value("ZigBee", Ctrack::ZigBee)
      .export_values();

  using DetectionUpdate = void (Ctrack::*)(Spoint, Spose_cov, Ctrack::detection_type);
  using PredictionUpdate = void (Ctrack::*)(Spose_cov, Ctrack::detection_type);
  using BirthLoad = void (Ctrack::*)(Spoint, Ctrack::detection_type);
  // update_track and set_tracks_and_detections are overloaded, so the casts pick each C++
  // signature, and Python then chooses by the number of arguments: for update_track, three with a
  // detection and two without. Both copy methods use the C++ copy constructor, and memo is
  // ignored. The setters ending in _InTrack are bound straight to the C++ ones, without the check
  // that add_parameter_accessors puts in front of the manager's setters.
  track.def(py::init<int>(), py::arg("id"))
      .def("__copy__", [](const Ctrack& self) { return Ctrack(self); })
      .def(
          "__deepcopy__", [](const Ctrack& self, py::dict) { return Ctrack(self); },
          py::arg("memo"))
      .def("get_threshold_distance_InTrack", &Ctrack::get_threshold_distance_InTrack)
      .def("set_threshold_distance_InTrack", &Ctrack::set_threshold_distance_InTrack,
           py::arg("value"))
      .def("get_threshold_confirmation_track_InTrack",
           &Ctrack::get_threshold_confirmation_track_InTrack)
      .def("set_threshold_confirmation_track_InTrack",
           &Ctrack::set_threshold_confirmation_track_InTrack, py::arg("value"))
      .def("get_laser_Pd_InTrack", &Ctrack::get_laser_Pd_InTrack)
      .def("set_laser_Pd_InTrack", &Ctrack::set_laser_Pd_InTrack, py::arg("value"))
      .def("get_laser_beta_ft_InTrack", &Ctrack::get_laser_beta_ft_InTrack)
      .def("set_laser_beta_ft_InTrack", &Ctrack::set_laser_beta_ft_InTrack, py::arg("value"))
      .def("get_laser_beta_nt_InTrack", &Ctrack::get_laser_beta_nt_InTrack)
      .def("set_laser_beta_nt_InTrack", &Ctrack::set_laser_beta_nt_InTrack, py::arg("value"))
      .def("get_laser_beta_no_detection_InTrack", &Ctrack::get_laser_beta_no_detection_InTrack)
      .def("set_laser_beta_no_detection_InTrack", &Ctrack::set_laser_beta_no_detection_InTrack,
           py::arg("value"))
      .def("get_laser_beta_track_no_confirmed_InTrack",
           &Ctrack::get_laser_beta_track_no_confirmed_InTrack)
      .def("set_laser_beta_track_no_confirmed_InTrack",
           &Ctrack::set_laser_beta_track_no_confirmed_InTrack, py::arg("value"))
      .def("get_increment_iteration_track_no_confirmed_InTrack",
           &Ctrack::get_increment_iteration_track_no_confirmed_InTrack)
      .def("set_increment_iteration_track_no_confirmed_InTrack",
           &Ctrack::set_increment_iteration_track_no_confirmed_InTrack, py::arg("value"))
      .def("update_no_track", &Ctrack::update_no_track)
      .def("update_track", static_cast<DetectionUpdate>(&Ctrack::update_track),
           py::arg("detection"), py::arg("track"), py::arg("type"))
      .def("update_track", static_cast<PredictionUpdate>(&Ctrack::update_track), py::arg("track"),
           py::arg("type"))
      .def("set_tracks_and_detections",
           static_cast<DetectionUpdate>(&Ctrack::set_tracks_and_detections), py::arg("detection"),
           py::arg("track"), py::arg("type"))
      .def("set_tracks_and_detections", static_cast<BirthLoad>(&Ctrack::set_tracks_and_detections),
           py::arg("detection"), py::arg("type"))
      .def("ini_track", &Ctrack::ini_track, py::arg("detection"), py::arg("type"))
      .def("calculation_of_distances_detectors", &Ctrack::calculation_of_distances_detectors)
      .def("make_matrix_hipotesis_and_parameters_of_probabilities",
           &Ctrack::make_matrix_hipotesis_and_parameters_of_probabilities)
      .def("make_probabilities", &Ctrack::make_probabilities)
      .def("prune_probabilities", &Ctrack::prune_probabilities)
      .def("kalman_states", &Ctrack::kalman_states)
      .def("is_initialized", &Ctrack::is_initialized)
      .def("have_detection_laser", &Ctrack::have_detection_laser)
      .def("get_probability", &Ctrack::get_probability)
      .def("get_kalman_update", &Ctrack::get_kalman_update)
      .def("get_laser_distance", &Ctrack::get_laser_distance)
      .def("get_threshold_distance", &Ctrack::get_threshold_distance)
      .def("get_idTracker", &Ctrack::get_idTracker)
      .def("get_track_confirmed", &Ctrack::get_track_confirmed)
      .def("set_initialized", &Ctrack::set_initialized)
      .def("set_laser_distance", &Ctrack::set_laser_distance, py::arg("distance_mht"));

  py::class_<Cmht> manager(m, "Cmht",
                           "The tracking manager: one update per scan, confirmed tracks out.");
  // The two mht_update forms are told apart by the number of arguments. An empty list has no first
  // detection to take a time from, so a scan without people needs the form with time_stamp. obs is
  // taken by value: pybind11 builds the vector from the list, so what the tracker does to the
  // vector does not reach the caller's list.
  manager.def(py::init<>())
      .def(
          "mht_update", [](Cmht& self, std::vector<Sdetection> obs) { self.mht_update(obs); },
          py::arg("obs"),
          "One update with a list of Sdetection; the scan time is that of the first detection.")
      .def(
          "mht_update",
          [](Cmht& self, std::vector<Sdetection> obs, double time_stamp) {
            self.mht_update(obs, time_stamp);
          },
          py::arg("obs"), py::arg("time_stamp"),
          "One update with a list of Sdetection at the given scan time.")
      .def(
          "update_positions",
          [](Cmht& self, py::object positions, double time_stamp) {
            // The whole input is converted first, so a malformed position raises before the
            // tracker has changed. Empty positions still make an update, with an empty batch at
            // time_stamp.
            std::vector<Sdetection> batch = to_laser_batch(positions, time_stamp);
            self.mht_update(batch, time_stamp);
            return self.get_persons_mht();
          },
          py::arg("positions"), py::arg("time_stamp"),
          "One update from laser positions, an (N, 2) array or a list of (x, y) pairs, at the "
          "given scan "
          "time (probability 0.0); returns the confirmed tracks, as get_persons_mht().")
      .def(
          "get_persons_mht", [](Cmht& self) { return self.get_persons_mht(); },
          "The confirmed tracks of the latest update, as a list of Strack (a copy).")
      .def("get_console_output", &Cmht::get_console_output)
      .def("set_console_output", &Cmht::set_console_output, py::arg("enabled"))
      .def("get_parameters_for_new_tracks", &Cmht::get_parameters_for_new_tracks)
      .def("set_parameters_for_new_tracks", &Cmht::set_parameters_for_new_tracks,
           py::arg("enabled"))
      .def("return_results_Checkout_with_matlab", &Cmht::return_results_Checkout_with_matlab);
  // A new row in the table becomes a pair of Python methods with no change here. A row whose name
  // repeats one bound above would only add an overload, and pybind11 tries the earlier one first.
  add_parameter_accessors(manager);
}
