// brevanto.affine_start_system(supports, seed=0, threads=1): the start
// points in C^n of the stable cells, one cell at a time.
#include <Python.h>
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "python/convert.hpp"

namespace py = pybind11;
using namespace brevanto_python;

namespace {

using Complex = std::complex<double>;

// An affine start system with the supports it was made for.
struct HeldAffine {
  // take_cell hands both members to affine_start_solutions, so they have to stay a matching pair.
  // They are filled once, when the system is made, and reached as const through Held afterwards.
  brevanto::Supports supports;
  brevanto::AffineStartSystem system;
};
using Held = std::shared_ptr<const HeldAffine>;

// One stable cell, its start points formed when it was taken.
struct AffineCell {
  // Shares ownership of the whole system, so a cell stays usable after Python has dropped the
  // system and the iterator it came from.
  Held held;
  // Position in system.cells.cells. cell_of uses it to look up the combinatorial data, which is
  // not copied into the cell.
  std::size_t index = 0;
  brevanto::AffineStartSolutions start;
};

// A view that owns no cells of its own. Nothing computed is kept here, so indexing the same cell
// twice forms its start points twice.
struct AffineCells {
  Held held;
};
// Each iterator has its own position, so two loops over the same system do not disturb each other.
struct AffineCellIterator {
  Held held;
  std::size_t next = 0;
};

// Copies a flat vector, stored row after row, into a new array with n columns. Six values with n =
// 2 give shape (3, 2). The values must make up whole rows, because the copy below writes
// values.size() entries into room for rows * n.
py::array_t<Complex> points_array(const std::vector<Complex>& values,
                                  std::size_t n) {
  // Dimension 0 would divide by zero; it gives an array of shape (0, 0) instead.
  const std::size_t rows = n == 0 ? 0 : values.size() / n;
  py::array_t<Complex> a(
      {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(n)});
  // An empty vector may return a null data(), which memcpy must not be given even for zero bytes.
  if (!values.empty())
    std::memcpy(a.mutable_data(), values.data(),
                values.size() * sizeof(Complex));
  return a;
}

// Forms the start points of cell k and wraps them with a share of the system. k must already be
// below the number of cells: both callers, __next__ and __getitem__, check it first.
AffineCell take_cell(const Held& held, std::size_t k) {
  AffineCell cell;
  cell.held = held;
  cell.index = k;
  {
    // Other Python threads can run while the points are computed. Nothing in this block touches a
    // Python object, and the block ends before the warning below, which needs the lock again.
    py::gil_scoped_release unlocked;
    cell.start =
        brevanto::affine_start_solutions(held->supports, held->system, k);
  }
  // An uncertified cell is still returned, with a warning that carries its index and the reason.
  // Callers can read the same facts later from certified and problem.
  if (!cell.start.solutions.certified) {
    const std::string text =
        "cell " + std::to_string(k) + ": " + cell.start.solutions.problem;
    // A negative result means the warning became an exception, for example under a filter that
    // turns warnings into errors. That exception is already set in Python, so it is passed on and
    // the cell is not returned.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) < 0)
      throw py::error_already_set();
  }
  return cell;
}

// The reference points into the shared system and is valid as long as c, or another owner, holds
// it.
const brevanto::StableCell& cell_of(const AffineCell& c) {
  return c.held->system.cells.cells[c.index];
}

py::list ints_of(const std::vector<brevanto::Volume>& values) {
  py::list out;
  for (const brevanto::Volume& v : values) out.append(to_int(v));
  return out;
}

// AffineStartCell: one stable cell and its start points.
void bind_affine_start_cell(py::module_& m) {
  // No constructor is bound, so Python code gets these objects only from take_cell, by iteration
  // or indexing. The list and array properties build a new object on every read, so writing into a
  // returned array leaves the cell unchanged.
  py::class_<AffineCell>(m, "AffineStartCell",
                         "One stable cell of an affine start system and its "
                         "start points.")
      .def_property_readonly(
          "points",
          [](const AffineCell& c) {
            py::list out;
            for (const auto& pair : cell_of(c).points)
              out.append(py::make_tuple(pair[0], pair[1]));
            return out;
          },
          "list of (int, int): per support i, the cell's two points as "
          "indices into supports[i], -1 for the added origin (the smaller "
          "first).")
      .def_property_readonly(
          "volume",
          [](const AffineCell& c) { return to_int(cell_of(c).volume); },
          "int: the cell's volume, the number of its start points.")
      .def_property_readonly(
          "normal",
          [](const AffineCell& c) { return ints_of(cell_of(c).normal); },
          "list of int: the numerators of the cell's coarse normal g (>= 0).")
      .def_property_readonly(
          "denominator",
          [](const AffineCell& c) { return to_int(cell_of(c).denominator); },
          "int: the common denominator of g (> 0, in lowest terms).")
      .def_property_readonly(
          "vanishing",
          [](const AffineCell& c) {
            // std::vector<bool> packs its entries into bits and has no array of bool to copy from,
            // so the entries go over one by one, unlike the memcpy used for the other arrays.
            const std::vector<bool>& v = c.start.vanishing;
            py::array_t<bool> a(static_cast<py::ssize_t>(v.size()));
            for (std::size_t k = 0; k < v.size(); ++k)
              a.mutable_data()[k] = v[k];
            return a;
          },
          "numpy bool array of n: the coordinates with g_k > 0, zero on the "
          "roots that the cell's paths end at.")
      .def_property_readonly(
          "solutions",
          [](const AffineCell& c) {
            return points_array(c.start.solutions.values, c.start.solutions.n);
          },
          "numpy complex array of shape (volume, n): the solutions in "
          "(C*)^n of c_i(a_i) y^a_i + c_i(b_i) y^b_i = 0, i = 1..n (the "
          "added origin's monomial is 1).")
      .def_property_readonly(
          "affine_points",
          [](const AffineCell& c) {
            // affine_points is a flat vector without a width of its own; the row length is taken
            // from solutions.n.
            return points_array(c.start.affine_points, c.start.solutions.n);
          },
          "numpy complex array of shape (volume, n): the solutions with the "
          "vanishing coordinates set to 0. Rows may coincide; every row is "
          "one path.")
      .def_property_readonly(
          "lifted_normal",
          [](const AffineCell& c) {
            const std::vector<double>& v = c.start.lifted_normal;
            py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
            if (!v.empty())
              std::memcpy(a.mutable_data(), v.data(),
                          v.size() * sizeof(double));
            return a;
          },
          "numpy float array of n: the cell's inner normal v for .lifting "
          "(the homotopy substitutes x = t^v y).")
      .def_property_readonly(
          "strict", [](const AffineCell& c) { return c.start.strict; },
          "bool: every other lifted point lies strictly above the cell at "
          "lifted_normal (false: the lifting ties there).")
      .def_property_readonly(
          "certified",
          [](const AffineCell& c) { return c.start.solutions.certified; },
          "bool: residuals below 1e-12, solutions certainly distinct.")
      .def_property_readonly(
          "max_residual",
          [](const AffineCell& c) { return c.start.solutions.max_residual; },
          "float: the largest relative residual of the solutions.")
      .def_property_readonly(
          "problem",
          [](const AffineCell& c) { return c.start.solutions.problem; },
          "str: why the solutions are not certified ('' when they are).")
      .def("__repr__", [](const AffineCell& c) {
        // Writes the flag as True or False, the way Python spells it, since a C++ bool would not
        // print so.
        return "AffineStartCell(volume=" + cell_of(c).volume.to_string() +
               ", certified=" +
               (c.start.solutions.certified ? "True" : "False") + ")";
      });
}

// _AffineCellIterator: takes the cells one at a time.
void bind_affine_cell_iterator(py::module_& m) {
  py::class_<AffineCellIterator>(m, "_AffineCellIterator")
      .def("__iter__",
           [](AffineCellIterator& it) -> AffineCellIterator& { return it; })
      .def("__next__", [](AffineCellIterator& it) {
        // next stays at the end once it gets there, so further calls keep raising StopIteration.
        if (it.next >= it.held->system.cells.cells.size())
          throw py::stop_iteration();
        // The position moves on before take_cell runs. If that call throws, say because its
        // warning was made an error, the next __next__ goes on with the following cell instead of
        // repeating this one.
        return take_cell(it.held, it.next++);
      });
}

// AffineStartCells: the stable cells of a system, taken on access.
void bind_affine_start_cells(py::module_& m) {
  py::class_<AffineCells>(m, "AffineStartCells",
                          "The stable cells of an affine start system; each "
                          "cell's start points are formed when the cell is "
                          "taken (iteration or indexing).")
      .def("__len__",
           [](const AffineCells& c) {
             // Reads only the stored count, so len() forms no start points.
             return c.held->system.cells.cells.size();
           })
      .def("__iter__",
           [](const AffineCells& c) {
             // Every iter() starts again at cell 0, with its own share of the system; the cells
             // can be walked any number of times.
             return AffineCellIterator{c.held, 0};
           })
      .def("__getitem__", [](const AffineCells& c, std::ptrdiff_t i) {
        // Signed, so that it can be added to and compared with a negative index.
        const std::ptrdiff_t size =
            static_cast<std::ptrdiff_t>(c.held->system.cells.cells.size());
        // Negative indices count from the end, as in Python lists. With 5 cells, -1 becomes 4 and
        // is taken, while -6 becomes -1 and raises IndexError, as does 5.
        if (i < 0) i += size;
        if (i < 0 || i >= size) throw py::index_error("cell index");
        return take_cell(c.held, static_cast<std::size_t>(i));
      });
}

// AffineStartSystem: coefficients, lifting and stable cells.
void bind_affine_start_system_class(py::module_& m) {
  // The shared_ptr holder lets the cells property receive the owning pointer itself and pass a
  // share of it to AffineCells. With pybind11's default unique_ptr holder that would not be
  // possible.
  py::class_<HeldAffine, std::shared_ptr<HeldAffine>>(
      m, "AffineStartSystem",
      "An affine start system: coefficients and lifting of the augmented "
      "supports, and the stable cells.")
      .def_property_readonly(
          "coefficients",
          [](const HeldAffine& h) {
            // The arrays can differ in length from support to support, so they form a list and not
            // one matrix.
            py::list out;
            for (const auto& c : h.system.coefficients) {
              py::array_t<Complex> a(static_cast<py::ssize_t>(c.size()));
              if (!c.empty())
                std::memcpy(a.mutable_data(), c.data(),
                            c.size() * sizeof(Complex));
              out.append(a);
            }
            return out;
          },
          "list of numpy complex arrays: per support, one coefficient per "
          "point of the caller's support in its order, then the added "
          "origin's where one was added (a cell's index -1 reads it).")
      .def_property_readonly(
          "lifting",
          [](const HeldAffine& h) {
            py::list out;
            for (const auto& l : h.system.lifting) {
              py::list support;
              for (const std::int64_t w : l) {
                // The marker value becomes None but keeps its place, so positions in this list
                // still agree with those in coefficients.
                if (w == brevanto::kNotLifted)
                  support.append(py::none());
                else
                  support.append(py::int_(w));
              }
              out.append(support);
            }
            return out;
          },
          "list of lists of int: the integer lifting the cells belong to, "
          "shaped like coefficients (None for points that take no part).")
      .def_property_readonly(
          "stable_mixed_volume",
          [](const HeldAffine& h) {
            return to_int(h.system.cells.stable_mixed_volume);
          },
          "int: the stable mixed volume, the number of start points in all.")
      .def_property_readonly(
          "cells",
          [](const std::shared_ptr<HeldAffine>& h) { return AffineCells{h}; },
          "AffineStartCells: the stable cells, each with its start points.")
      .def("__repr__", [](const HeldAffine& h) {
        return "AffineStartSystem(" +
               std::to_string(h.system.cells.cells.size()) +
               " cells, stable_mixed_volume=" +
               h.system.cells.stable_mixed_volume.to_string() + ")";
      });
}

// affine_start_system(supports, seed, threads).
void bind_affine_start_system_function(py::module_& m) {
  m.def(
      "affine_start_system",
      [](py::handle supports, py::handle seed, int threads) {
        // Not const yet, because it is filled below; the cells see it as const through Held.
        auto held = std::make_shared<HeldAffine>();
        // Reads Python objects, as does to_seed below, so both conversions must come before the
        // lock is released.
        held->supports = to_supports(supports);
        const std::uint32_t s = to_seed(seed);
        // Held off until the lambda returns; pybind11 turns the returned pointer into a Python
        // object after that, with the lock taken again.
        py::gil_scoped_release unlocked;
        // Uses the copy of the supports stored in held, which keeps the system and its supports
        // matched for every later take_cell.
        held->system =
            brevanto::affine_start_system(held->supports, s, threads);
        return held;
      },
      py::arg("supports"), py::arg("seed") = 0, py::arg("threads") = 1,
      "affine_start_system(supports, seed=0, threads=1) -> "
      "AffineStartSystem: the stable cells of seed with coefficients on the "
      "unit circle drawn from seed (the caller's points as start_system "
      "draws them, the added origins after). Iterate .cells for each "
      "cell's start points.");
}

}  // namespace

// Each class is bound before the classes and functions that return it, so pybind11 can put the
// Python names into the signatures it generates.
void bind_affine_start(py::module_& m) {
  bind_affine_start_cell(m);
  bind_affine_cell_iterator(m);
  bind_affine_start_cells(m);
  bind_affine_start_system_class(m);
  bind_affine_start_system_function(m);
}
