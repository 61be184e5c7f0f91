// The extension `brevanto._brevanto` (re-exported by the package `brevanto`,
// python/brevanto): the library's calls on supports given as lists, tuples
// or numpy arrays of integer points.
//
//   brevanto.mixed_volume(supports, *, progress=None) -> int
//   brevanto.mixed_cells(supports, lifting=None, seed=None, *,
//                        progress=None) -> MixedCells
//   brevanto.hull_vertices(supports) -> list of lists of int
//   brevanto.stable_mixed_volume, root_counts, stable_cells (bind_stable.cpp)
//   brevanto.Error: a ValueError carrying the error number (.number)
#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "python/call_watch.hpp"
#include "python/convert.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace brevanto_python {

// Error number and text of a value beyond 32 bits, as the program reports an
// integer of its input file that does not convert.
constexpr int kConversionError = 64;
constexpr const char* kConversionMessage = "input conversion error";

// What one call reads of its arguments is read once and bounded: counted
// as the library holds it (4 bytes a coordinate, 8 a lifting value, 40 a
// point, a support or a row of the lifting), past kMaxInputBytes (256 MiB)
// the call stops with error 95, so an endless iterator ends. Every
// kSignalCheckItems items the pending signals are handled, so Ctrl-C
// interrupts the reading of a long or endless iterator (KeyboardInterrupt).
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 28;
constexpr std::size_t kSignalCheckItems = std::size_t{1} << 16;
constexpr std::size_t kListBytes = 40;  // a vector and its allocation
constexpr int kInputRejected = 95;
constexpr const char* kInputTooLarge =
    "the input takes more than 268435456 bytes (256 MiB)";

namespace {

class InputBudget {
 public:
  // One more item of `bytes` read.
  void take(std::size_t bytes) {
    bytes_ += bytes;
    if (bytes_ > kMaxInputBytes) {
      throw brevanto::Error(kInputRejected, kInputTooLarge);
    }
    if (++items_ % kSignalCheckItems == 0 && PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
  }

 private:
  std::size_t bytes_ = 0;
  std::size_t items_ = 0;
};

}  // namespace

// The value of anything with __index__ (int, bool, numpy integers) as a
// long long; overflow is set when it does not fit. Anything else (floats,
// strings) raises TypeError naming `what`.
long long integer_value(py::handle value, const char* what, bool& overflow) {
  if (!PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be an integer, not " +
                         std::string(Py_TYPE(value.ptr())->tp_name));
  }
  // PyNumber_Index returns a new reference, so it is stolen, not borrowed; borrowing would leak
  // one integer per coordinate. It can run a Python-level __index__ that raises, which shows up as
  // a null result.
  py::object index =
      py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  int overflow_flag = 0;
  // On overflow this call returns -1 and sets the flag to 1 or -1 without raising a Python
  // exception. So -1 has three meanings: the real value -1, an overflow such as 2**70, or an
  // error, and only the last has PyErr_Occurred set.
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
  // The overflow flag has to be tested too, because v is then -1, which lies inside the 32-bit
  // range. 2**31 fails the range test, while 2**70 is caught only by the flag.
  if (overflow || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    // Thrown as the library's error type, so the translator registered in the module turns it into
    // brevanto.Error with number 64.
    throw brevanto::Error(kConversionError, kConversionMessage);
  }
  return static_cast<std::int32_t>(v);
}

// A sequence of anything iterable (lists, tuples, numpy arrays and their
// rows), read once, every item taken from `budget`; a string is refused.
template <class Item>
std::vector<Item> to_list(py::handle sequence, const char* what,
                          InputBudget& budget,
                          Item (*convert)(py::handle, InputBudget&)) {
  if (PyUnicode_Check(sequence.ptr()) || PyBytes_Check(sequence.ptr()) ||
      !py::isinstance<py::iterable>(sequence)) {
    throw py::type_error(std::string(what) + " must be a sequence, not " +
                         Py_TYPE(sequence.ptr())->tp_name);
  }
  constexpr std::size_t bytes =
      std::is_arithmetic<Item>::value ? sizeof(Item) : kListBytes;
  std::vector<Item> items;
  for (py::handle item : sequence) {
    budget.take(bytes);
    items.push_back(convert(item, budget));
  }
  return items;
}

std::int32_t coordinate_item(py::handle value, InputBudget&) {
  return to_coordinate(value);
}

brevanto::Point to_point(py::handle point, InputBudget& budget) {
  return to_list<std::int32_t>(point, "a point", budget, coordinate_item);
}

brevanto::Support to_support(py::handle support, InputBudget& budget) {
  return to_list<brevanto::Point>(support, "a support", budget, to_point);
}

brevanto::Supports to_supports(py::handle supports, InputBudget& budget) {
  return to_list<brevanto::Support>(supports, "supports", budget, to_support);
}

double to_real(py::handle value, InputBudget&) {
  const double v = PyFloat_AsDouble(value.ptr());
  if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return v;
}

std::vector<double> to_values(py::handle values, InputBudget& budget) {
  return to_list<double>(values, "a support's lifting", budget, to_real);
}

brevanto::Lifting to_lifting(py::handle lifting, InputBudget& budget) {
  return to_list<std::vector<double>>(lifting, "lifting", budget, to_values);
}

brevanto::Supports to_supports(py::handle supports) {
  InputBudget budget;
  return to_supports(supports, budget);
}

brevanto::Lifting to_lifting(py::handle lifting) {
  InputBudget budget;
  return to_lifting(lifting, budget);
}

// A seed: an integer from 0 to 2^32 - 1.
std::uint32_t to_seed(py::handle value) {
  bool overflow = false;
  const long long v = integer_value(value, "the seed", overflow);
  // 4294967295 is the last value accepted. A bad seed is a plain ValueError, without the number
  // attribute that brevanto.Error carries.
  if (overflow || v < 0 || v > 0xFFFFFFFFll) {
    throw py::value_error("the seed must be in 0 .. 2^32 - 1");
  }
  return static_cast<std::uint32_t>(v);
}

py::int_ to_int(const brevanto::Volume& v) {
  // Going through decimal text keeps every digit, since a Python int has no size limit.
  return py::reinterpret_steal<py::int_>(
      PyLong_FromString(v.to_string().c_str(), nullptr, 10));
}

// Reals as a numpy array (float64) where numpy is installed, else a list.
py::object real_array(const std::vector<double>& values) {
  py::list list;
  for (double v : values) list.append(v);
  py::module_ numpy;
  try {
    numpy = py::module_::import("numpy");
  } catch (const py::error_already_set&) {
    return std::move(list);
  }
  return numpy.attr("array")(list, "dtype"_a = "float64");
}

void bind_polynomials(py::module_& m);  // python/bind_polynomials.cpp

py::list pairs_of(const std::vector<std::array<std::size_t, 2>>& pairs) {
  py::list out;
  for (const auto& p : pairs) out.append(py::make_tuple(p[0], p[1]));
  return out;
}

}  // namespace brevanto_python

using namespace brevanto_python;

void bind_cells(py::module_& m);
void bind_stable(py::module_& m);
void bind_start(py::module_& m);
void bind_affine_start(py::module_& m);  // python/bind_affine_start.cpp

namespace {

// Error: a ValueError carrying the error number, and its translator.
void bind_error(py::module_& m) {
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
}

// Cell: one mixed cell.
void bind_cell_class(py::module_& m) {
  py::class_<brevanto::Cell>(m, "Cell", "One mixed cell.")
      .def_property_readonly(
          "points", [](const brevanto::Cell& c) { return pairs_of(c.points); },
          "For every support i, the indices of its two points in the cell "
          "(into supports[i], the smaller first).")
      .def_property_readonly(
          "normal",
          [](const brevanto::Cell& c) { return real_array(c.normal); },
          "numpy.ndarray (float64; a list of float without numpy): the "
          "inner normal v, n reals: <a, v> + lifting of a is least over "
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
}

// MixedCells: the mixed cells of one lifting.
void bind_mixed_cells_class(py::module_& m) {
  py::class_<brevanto::MixedCells>(m, "MixedCells",
                                   "The mixed cells of one lifting.")
      .def_readonly("cells", &brevanto::MixedCells::cells,
                    "The cells, in the order the search finds them.")
      .def_property_readonly(
          "mixed_volume",
          [](const brevanto::MixedCells& r) { return to_int(r.mixed_volume); },
          "The sum of the cell volumes.")
      .def_property_readonly(
          "lifting",
          [](const brevanto::MixedCells& r) {
            py::list lifting;
            for (const std::vector<double>& values : r.lifting)
              lifting.append(real_array(values));
            return lifting;
          },
          "list of numpy.ndarray (float64; lists of float without numpy): "
          "the lifting value of every point, one array per support, shaped "
          "like the supports; NaN for points that are not hull vertices.")
      .def_readonly("generic", &brevanto::MixedCells::generic,
                    "Whether the lifting is generic at its mixed cells: at "
                    "every cell's normal each support's other hull vertices "
                    "lie strictly above its two points (no tie was broken).")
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
}

// mixed_volume(), mixed_cells() and hull_vertices().
void bind_mixed_volume_functions(py::module_& m) {
  m.def(
      "mixed_volume",
      [](py::handle supports, py::object progress) {
        InputBudget budget;
        const brevanto::Supports s = to_supports(supports, budget);
        CallWatch watch(progress.is_none() ? py::object() : progress);
        return to_int(watch.run([&s](const brevanto::Options& options) {
          return brevanto::mixed_volume(s, options);
        }));
      },
      py::arg("supports"), py::kw_only(), py::arg("progress") = py::none(),
      "The mixed volume of n supports of integer points in Z^n (an exact "
      "int). progress(cells, volume), when given, is called about 20 times "
      "a second with the cells found so far and the sum of their volumes, "
      "and once at the end with the result's. Ctrl-C raises "
      "KeyboardInterrupt within a fraction of a second.");

  m.def(
      "mixed_cells",
      [](py::handle supports, py::object lifting, py::object seed,
         py::object progress) {
        InputBudget budget;
        const brevanto::Supports s = to_supports(supports, budget);
        if (!lifting.is_none() && !seed.is_none()) {
          throw py::type_error("give a lifting or a seed, not both");
        }
        CallWatch watch(progress.is_none() ? py::object() : progress);
        if (!lifting.is_none()) {
          const brevanto::Lifting l = to_lifting(lifting, budget);
          return watch.run([&s, &l](const brevanto::Options& options) {
            return brevanto::mixed_cells(s, l, options);
          });
        }
        const std::uint32_t t = seed.is_none() ? 0u : to_seed(seed);
        return watch.run([&s, t](const brevanto::Options& options) {
          return brevanto::mixed_cells(s, t, options);
        });
      },
      py::arg("supports"), py::arg("lifting") = py::none(),
      py::arg("seed") = py::none(), py::kw_only(),
      py::arg("progress") = py::none(),
      "The mixed cells of the caller's lifting (one real per point, shaped "
      "like the supports) or of the lifting drawn from seed (0 to 2^32 - 1, "
      "default 0), which the program draws when its clocks add up to it. "
      "progress(cells, volume) and Ctrl-C as for mixed_volume.");

  m.def(
      "hull_vertices",
      [](py::handle supports) {
        InputBudget budget;
        const brevanto::Supports s = to_supports(supports, budget);
        CallWatch watch{py::object()};
        return watch.run([&s](const brevanto::Options& options) {
          return brevanto::hull_vertices(s, options);
        });
      },
      py::arg("supports"),
      "For every support the indices of its hull vertices, in input order. "
      "Ctrl-C as for mixed_volume.");
}

}  // namespace

PYBIND11_MODULE(_brevanto, m) {
  m.doc() =
      "Mixed volumes and mixed cells of lattice supports (BKK root counts).";
  m.attr("__version__") = BREVANTO_VERSION;

  bind_error(m);
  bind_cell_class(m);
  bind_mixed_cells_class(m);
  bind_mixed_volume_functions(m);

  bind_cells(m);
  bind_stable(m);
  bind_start(m);
  bind_polynomials(m);
  bind_affine_start(m);
}
