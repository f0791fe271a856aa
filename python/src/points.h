/*
 * Gives the Python modules one reader for points: each input becomes add(x, y) calls, and the
 * caller's add builds its own record. An array is checked as a whole before the first call; a
 * sequence is checked item by item, so add may have run for earlier items when a bad one raises.
 * Callers therefore collect into a local container that is lost with the exception.
 */
#pragma once
// Reads planar points handed in from Python: an N×2 array, or a sequence whose items are
// (x, y) pairs or objects of the record type Point (anything pybind11 casts to it).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

namespace strider_python {

namespace py = pybind11;

inline std::string type_name(py::handle h) {
  return py::str(py::type::handle_of(h).attr("__name__"));
}

// Calls add(x, y) once per point, in order.
template <typename Point, typename Add>
void for_each_point(py::handle points, const char* what, Add add) {
  if (py::isinstance<py::array>(points)) {
    auto array = py::reinterpret_borrow<py::array>(points);
    const char kind = array.dtype().kind();
    // Other kinds are refused here because forcecast below would otherwise convert such data too,
    // for instance booleans to 0 and 1.
    if (kind != 'f' && kind != 'i' && kind != 'u') {
      throw py::type_error(std::string(what) + ": expected a numeric array, got dtype " +
                           std::string(py::str(array.dtype())));
    }
    // ndim goes first, since a one-dimensional array has no shape(1).
    if (array.ndim() != 2 || array.shape(1) != 2) {
      std::string shape = py::str(points.attr("shape"));
      throw py::value_error(std::string(what) + ": expected an array of shape (N, 2), got shape " +
                            shape);
    }
    // Converts integers and single precision to contiguous double. unchecked then reads without
    // bounds tests, relying on the shape test above.
    auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    auto view = values.unchecked<2>();
    for (py::ssize_t i = 0; i < view.shape(0); ++i) add(view(i, 0), view(i, 1));
    return;
  }
  // Strings are Python sequences too, so they need a refusal of their own.
  if (py::isinstance<py::str>(points) || py::isinstance<py::bytes>(points) ||
      !py::isinstance<py::sequence>(points)) {
    throw py::type_error(std::string(what) +
                         ": expected an (N, 2) array or a list of points, got " +
                         type_name(points));
  }
  auto sequence = py::reinterpret_borrow<py::sequence>(points);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    py::object item = sequence[i];
    if (py::isinstance<Point>(item)) {
      const Point& p = item.cast<const Point&>();
      add(p.x, p.y);
      continue;
    }
    const std::string where = std::string(what) + ": item " + std::to_string(i);
    if (py::isinstance<py::str>(item) || !py::isinstance<py::sequence>(item)) {
      throw py::type_error(where + " is of type " + type_name(item) + ", expected an (x, y) pair");
    }
    auto pair = py::reinterpret_borrow<py::sequence>(item);
    if (pair.size() != 2) {
      throw py::value_error(where + " has " + std::to_string(pair.size()) +
                            " values, expected an (x, y) pair");
    }
    double xy[2];
    for (std::size_t k = 0; k < 2; ++k) {
      py::object value = pair[k];
      // Real numbers only: PyFloat_AsDouble takes __float__ or __index__, never a string.
      xy[k] = PyFloat_AsDouble(value.ptr());
      // -1.0 is both a valid coordinate and the error return, so PyErr_Occurred decides; the
      // pending error is cleared before a more specific one is thrown.
      if (xy[k] == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(where + ": coordinate " + std::to_string(k) + " is of type " +
                             type_name(value) + ", expected a number");
      }
    }
    add(xy[0], xy[1]);
  }
}

}  // namespace strider_python
