// The extension `brevanto._brevanto` (re-exported by the package `brevanto`,
// python/brevanto): the library's calls on supports given as lists, tuples
// or numpy arrays of integer points.
//
//   brevanto.mixed_volume(supports) -> int
//   brevanto.mixed_cells(supports, lifting=None, seed=None) -> MixedCells
//   brevanto.hull_vertices(supports) -> list of lists of int
//   brevanto.Error: a ValueError carrying the error number (.number)
#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "python/convert.hpp"

namespace py = pybind11;

namespace brevanto_python {

// Error number and text of a value beyond 32 bits, as the program reports an
// integer of its input file that does not convert.
constexpr int kConversionError = 64;
constexpr const char* kConversionMessage = "input conversion error";

// The value of anything with __index__ (int, bool, numpy integers) as a
// long long; overflow is set when it does not fit. Anything else (floats,
// strings) raises TypeError naming `what`.
long long integer_value(py::handle value, const char* what, bool& overflow) {
  if (!PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be an integer, not " +
                         std::string(Py_TYPE(value.ptr())->tp_name));
  }
  py::object index =
      py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  int overflow_flag = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow_flag);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  overflow = overflow_flag != 0;
  return v;
}

// An integer coordinate: anything with __index__ (int, bool, numpy
// integers); floats and strings are refused.
std::int32_t to_coordinate(py::handle value) {
  bool overflow = false;
  const long long v = integer_value(value, "a coordinate", overflow);
  if (overflow || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    throw brevanto::Error(kConversionError, kConversionMessage);
  }
  return static_cast<std::int32_t>(v);
}

// A sequence of anything iterable (lists, tuples, numpy arrays and their
// rows); a string is refused.
template <class Item>
std::vector<Item> to_list(py::handle sequence, const char* what,
                          Item (*convert)(py::handle)) {
  if (PyUnicode_Check(sequence.ptr()) || PyBytes_Check(sequence.ptr()) ||
      !py::isinstance<py::iterable>(sequence)) {
    throw py::type_error(std::string(what) + " must be a sequence, not " +
                         Py_TYPE(sequence.ptr())->tp_name);
  }
  std::vector<Item> items;
  for (py::handle item : sequence) items.push_back(convert(item));
  return items;
}

brevanto::Point to_point(py::handle point) {
  return to_list<std::int32_t>(point, "a point", to_coordinate);
}

brevanto::Support to_support(py::handle support) {
  return to_list<brevanto::Point>(support, "a support", to_point);
}

brevanto::Supports to_supports(py::handle supports) {
  return to_list<brevanto::Support>(supports, "supports", to_support);
}

double to_real(py::handle value) {
  const double v = PyFloat_AsDouble(value.ptr());
  if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return v;
}

std::vector<double> to_values(py::handle values) {
  return to_list<double>(values, "a support's lifting", to_real);
}

brevanto::Lifting to_lifting(py::handle lifting) {
  return to_list<std::vector<double>>(lifting, "lifting", to_values);
}

// A seed: an integer from 0 to 2^32 - 1.
std::uint32_t to_seed(py::handle value) {
  bool overflow = false;
  const long long v = integer_value(value, "the seed", overflow);
  if (overflow || v < 0 || v > 0xFFFFFFFFll) {
    throw py::value_error("the seed must be in 0 .. 2^32 - 1");
  }
  return static_cast<std::uint32_t>(v);
}

py::int_ to_int(const brevanto::Volume& v) {
  return py::reinterpret_steal<py::int_>(
      PyLong_FromString(v.to_string().c_str(), nullptr, 10));
}

}  // namespace brevanto_python

using namespace brevanto_python;

PYBIND11_MODULE(_brevanto, m) {
  m.doc() =
      "Mixed volumes and mixed cells of lattice supports (BKK root counts).";
  m.attr("__version__") = BREVANTO_VERSION;

  static py::exception<brevanto::Error> error(m, "Error", PyExc_ValueError);
  error.doc() =
      "A failed call: a ValueError whose text is the program's message and "
      "whose attribute 'number' is the program's error number.";
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const brevanto::Error& e) {
      py::object type = py::reinterpret_borrow<py::object>(error.ptr());
      py::object instance = type(e.what());
      instance.attr("number") = e.number();
      PyErr_SetObject(error.ptr(), instance.ptr());
    }
  });

  py::class_<brevanto::Cell>(m, "Cell", "One mixed cell.")
      .def_property_readonly(
          "points",
          [](const brevanto::Cell& c) {
            py::list points;
            for (const auto& pair : c.points) {
              points.append(py::make_tuple(pair[0], pair[1]));
            }
            return points;
          },
          "For every support i, the indices of its two points in the cell "
          "(into supports[i], the smaller first).")
      .def_readonly("normal", &brevanto::Cell::normal,
                    "The inner normal v: <a, v> + lifting of a is least over "
                    "each support at the cell's two points.")
      .def_property_readonly(
          "volume", [](const brevanto::Cell& c) { return to_int(c.volume); },
          "The cell's volume, |det| of its edges.")
      .def("__repr__", [](const brevanto::Cell& c) {
        std::string text = "Cell(points=[";
        for (std::size_t i = 0; i < c.points.size(); ++i) {
          text += (i ? ", (" : "(") + std::to_string(c.points[i][0]) + ", " +
                  std::to_string(c.points[i][1]) + ")";
        }
        return text + "], volume=" + c.volume.to_string() + ")";
      });

  py::class_<brevanto::MixedCells>(m, "MixedCells",
                                   "The mixed cells of one lifting.")
      .def_readonly("cells", &brevanto::MixedCells::cells,
                    "The cells, in the order the search finds them.")
      .def_property_readonly(
          "mixed_volume",
          [](const brevanto::MixedCells& r) { return to_int(r.mixed_volume); },
          "The sum of the cell volumes.")
      .def_readonly("lifting", &brevanto::MixedCells::lifting,
                    "The lifting value of every point, shaped like the "
                    "supports; NaN for points that are not hull vertices.")
      .def("__len__",
           [](const brevanto::MixedCells& r) { return r.cells.size(); })
      .def(
          "__iter__",
          [](const brevanto::MixedCells& r) {
            return py::make_iterator(r.cells.begin(), r.cells.end());
          },
          py::keep_alive<0, 1>())
      .def("__getitem__",
           [](const brevanto::MixedCells& r, std::ptrdiff_t i) {
             const std::ptrdiff_t size =
                 static_cast<std::ptrdiff_t>(r.cells.size());
             if (i < 0) i += size;
             if (i < 0 || i >= size) throw py::index_error("cell index");
             return r.cells[static_cast<std::size_t>(i)];
           })
      .def("__repr__", [](const brevanto::MixedCells& r) {
        return "MixedCells(" + std::to_string(r.cells.size()) +
               " cells, mixed_volume=" + r.mixed_volume.to_string() + ")";
      });

  m.def(
      "mixed_volume",
      [](py::handle supports) {
        const brevanto::Supports s = to_supports(supports);
        brevanto::Volume v;
        {
          py::gil_scoped_release unlocked;
          v = brevanto::mixed_volume(s);
        }
        return to_int(v);
      },
      py::arg("supports"),
      "The mixed volume of n supports of integer points in Z^n (an exact "
      "int).");

  m.def(
      "mixed_cells",
      [](py::handle supports, py::object lifting, py::object seed) {
        const brevanto::Supports s = to_supports(supports);
        if (!lifting.is_none() && !seed.is_none()) {
          throw py::type_error("give a lifting or a seed, not both");
        }
        brevanto::MixedCells result;
        if (!lifting.is_none()) {
          const brevanto::Lifting l = to_lifting(lifting);
          py::gil_scoped_release unlocked;
          result = brevanto::mixed_cells(s, l);
        } else {
          const std::uint32_t t = seed.is_none() ? 0u : to_seed(seed);
          py::gil_scoped_release unlocked;
          result = brevanto::mixed_cells(s, t);
        }
        return result;
      },
      py::arg("supports"), py::arg("lifting") = py::none(),
      py::arg("seed") = py::none(),
      "The mixed cells of the caller's lifting (one real per point, shaped "
      "like the supports) or of the lifting drawn from seed (0 to 2^32 - 1, "
      "default 0), which the program draws when its clocks add up to it.");

  m.def(
      "hull_vertices",
      [](py::handle supports) {
        const brevanto::Supports s = to_supports(supports);
        std::vector<std::vector<std::size_t>> vertices;
        {
          py::gil_scoped_release unlocked;
          vertices = brevanto::hull_vertices(s);
        }
        return vertices;
      },
      py::arg("supports"),
      "For every support the indices of its hull vertices, in input order.");
}
