// brevanto.start_system(supports, seed=None, lifting=None,
// coefficients=None) and brevanto.binomial_solutions(exponents, beta): the
// start points of a polyhedral homotopy, one cell at a time.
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

// A start system with the supports it was made for.
struct HeldSystem {
  // Kept beside the system because start_solutions needs both, and it runs long after the call
  // that made them has returned.
  brevanto::Supports supports;
  brevanto::StartSystem system;
};
using Held = std::shared_ptr<const HeldSystem>;

// One cell of a start system, its solutions formed when it was taken.
struct StartCell {
  // Shares ownership, so a cell kept by the caller still works after the StartSystem object is
  // gone.
  Held held;
  // Position in held->system.cells.cells, where cell_of finds the points, volume and normal; only
  // the solutions are stored in this struct.
  std::size_t index = 0;
  brevanto::BinomialSolutions solutions;
};

// The cells of a start system: solutions formed cell by cell, on access.
struct StartCells {
  Held held;
};
struct StartCellIterator {
  Held held;
  // The cell that the next __next__ takes; equal to the number of cells once the iterator is used
  // up.
  std::size_t next = 0;
};

// A numpy array of the given shape holding a copy of `values`.
template <class T>
py::array_t<T> array_of(const std::vector<T>& values,
                        std::vector<py::ssize_t> shape) {
  // The product of shape must equal values.size(). Nothing here checks it, and the copy below
  // writes values.size() entries.
  py::array_t<T> a(shape);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!values.empty())
    std::memcpy(a.mutable_data(), values.data(), values.size() * sizeof(T));
  return a;
}

// One row per solution, one column per variable. The values are copied in their stored order, so
// s.values has to hold count() * n numbers row by row.
py::array_t<Complex> solution_array(const brevanto::BinomialSolutions& s) {
  return array_of(s.values, {static_cast<py::ssize_t>(s.count()),
                             static_cast<py::ssize_t>(s.n)});
}

// The solutions, with a RuntimeWarning when they are not certified.
brevanto::BinomialSolutions checked(brevanto::BinomialSolutions s,
                                    const std::string& what) {
  // An uncertified result is still returned; the caller learns of it from the warning and from the
  // certified and problem properties.
  if (!s.certified) {
    const std::string text = what + ": " + s.problem;
    // A negative result means that the warning filters turned the warning into an exception, which
    // is already set and has to be passed on. This call needs the GIL, so checked runs after the
    // release blocks of its callers.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) < 0)
      throw py::error_already_set();
  }
  return s;
}

// Both ways to a cell, iteration and indexing, end here. The index k must already be in range, as
// the callers test it. Nothing is cached: taking the same cell twice solves it twice.
StartCell take_cell(const Held& held, std::size_t k) {
  StartCell cell;
  cell.held = held;
  cell.index = k;
  {
    // Covers the computation alone, which reads C++ data that held keeps alive; other Python
    // threads can run meanwhile. The block ends before checked, which may issue a Python warning.
    py::gil_scoped_release unlocked;
    cell.solutions = brevanto::start_solutions(held->supports, held->system, k);
  }
  cell.solutions =
      checked(std::move(cell.solutions), "cell " + std::to_string(k));
  return cell;
}

Complex to_complex(py::handle value) {
  const Py_complex c = PyComplex_AsCComplex(value.ptr());
  // A real part of -1.0 is the error sign of PyComplex_AsCComplex but also a valid value, so the
  // error state decides: -1+2j passes.
  if (c.real == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return {c.real, c.imag};
}

std::vector<Complex> to_complex_list(py::handle values, const char* what) {
  // A string is iterable too, so it is refused by name here instead of failing later on its first
  // character.
  if (PyUnicode_Check(values.ptr()) || !py::isinstance<py::iterable>(values))
    throw py::type_error(std::string(what) + " must be a sequence");
  std::vector<Complex> out;
  for (py::handle v : values) out.push_back(to_complex(v));
  return out;
}

// One list per support, each converted by to_complex_list. The lengths are not compared with the
// supports here.
brevanto::Coefficients to_coefficients(py::handle values) {
  if (PyUnicode_Check(values.ptr()) || !py::isinstance<py::iterable>(values))
    throw py::type_error("coefficients must be a sequence");
  brevanto::Coefficients out;
  for (py::handle support : values)
    out.push_back(to_complex_list(support, "a support's coefficients"));
  return out;
}

// Gives the rows as read, without testing that they form a square matrix.
std::vector<std::vector<std::int64_t>> to_exponents(py::handle values) {
  if (PyUnicode_Check(values.ptr()) || !py::isinstance<py::iterable>(values))
    throw py::type_error("exponents must be a sequence of integer vectors");
  std::vector<std::vector<std::int64_t>> out;
  for (py::handle row : values) {
    if (!py::isinstance<py::iterable>(row))
      throw py::type_error("an exponent vector must be a sequence");
    std::vector<std::int64_t> e;
    for (py::handle v : row) {
      bool overflow = false;
      // Takes anything with __index__, numpy integers included; a float raises TypeError rather
      // than being cut to an integer.
      const long long x = integer_value(v, "an exponent", overflow);
      // 2^63 - 1 is still accepted, 2^63 is not.
      if (overflow) throw py::value_error("an exponent passes 64 bits");
      e.push_back(static_cast<std::int64_t>(x));
    }
    out.push_back(std::move(e));
  }
  return out;
}

// The reference points into the held system, so it is valid while c or another owner of that
// system lives. The index is not tested again, since take_cell received it in range.
const brevanto::Cell& cell_of(const StartCell& c) {
  return c.held->system.cells.cells[c.index];
}

// BinomialSolutions: the solutions of x^E = beta.
void bind_binomial_solutions_class(py::module_& m) {
  // The solutions property builds a new numpy array on each read, so writing to that array does
  // not change the stored solutions. Code that reads it in a loop should keep it in a variable.
  py::class_<brevanto::BinomialSolutions>(
      m, "BinomialSolutions", "All |det E| solutions of x^E = beta.")
      .def_property_readonly(
          "solutions", &solution_array,
          "numpy complex array of shape (|det E|, n): one solution a row.")
      .def_readonly("max_residual", &brevanto::BinomialSolutions::max_residual,
                    "float: the largest relative residual |x^e_i / beta_i - "
                    "1| of the returned complex doubles.")
      .def_readonly("certified", &brevanto::BinomialSolutions::certified,
                    "bool: every residual below 1e-12 and the solutions "
                    "certainly distinct in double precision.")
      .def_readonly("problem", &brevanto::BinomialSolutions::problem,
                    "str: why the solutions are not certified ('' when they "
                    "are).")
      .def("__len__", &brevanto::BinomialSolutions::count);
}

// binomial_solutions(exponents, beta).
void bind_binomial_solutions_function(py::module_& m) {
  m.def(
      "binomial_solutions",
      [](py::handle exponents, py::handle beta) {
        // Both arguments are turned into C++ data while the GIL is still held, because the
        // conversions run Python code.
        const auto e = to_exponents(exponents);
        const auto b = to_complex_list(beta, "beta");
        // Declared outside the block below, which gives the GIL back to this thread at its end so
        // that checked can warn.
        brevanto::BinomialSolutions s;
        {
          py::gil_scoped_release unlocked;
          s = brevanto::binomial_solutions(e, b);
        }
        return checked(std::move(s), "binomial_solutions");
      },
      py::arg("exponents"), py::arg("beta"),
      "binomial_solutions(exponents, beta) -> BinomialSolutions: all "
      "|det E| solutions in (C*)^n of x^(e_i) = beta_i, where exponents[i] = "
      "e_i (n integer vectors of length n, E nonsingular) and beta are n "
      "nonzero complex numbers. A RuntimeWarning says when they cannot be "
      "certified.");
}

// StartCell: one mixed cell and its start solutions.
void bind_start_cell(py::module_& m) {
  // Points, volume and normal are looked up in the shared system through cell_of; the solutions
  // and their certificate come from the cell itself.
  py::class_<StartCell>(m, "StartCell",
                        "One mixed cell of a start system and its start "
                        "solutions.")
      .def_property_readonly(
          "points",
          [](const StartCell& c) { return pairs_of(cell_of(c).points); },
          "list of (int, int): per support i, the cell's two points as "
          "indices into supports[i] (the smaller first).")
      .def_property_readonly(
          "volume",
          [](const StartCell& c) { return to_int(cell_of(c).volume); },
          "int: the cell's volume, the number of its start solutions.")
      .def_property_readonly(
          "normal",
          [](const StartCell& c) {
            // The braces in the next line make a shape with one entry, v.size(), so the array has
            // one dimension.
            const auto& v = cell_of(c).normal;
            return array_of(v, {static_cast<py::ssize_t>(v.size())});
          },
          "numpy float array of n: the inner normal of the cell.")
      .def_property_readonly(
          "solutions",
          [](const StartCell& c) { return solution_array(c.solutions); },
          "numpy complex array of shape (volume, n): the solutions of "
          "c_i(a_i) x^a_i + c_i(b_i) x^b_i = 0, i = 1..n.")
      .def_property_readonly(
          "certified", [](const StartCell& c) { return c.solutions.certified; },
          "bool: residuals below 1e-12, solutions certainly distinct.")
      .def_property_readonly(
          "max_residual",
          [](const StartCell& c) { return c.solutions.max_residual; },
          "float: the largest relative residual of the solutions.")
      .def_property_readonly(
          "problem", [](const StartCell& c) { return c.solutions.problem; },
          "str: why the solutions are not certified ('' when they are).")
      .def("__repr__", [](const StartCell& c) {
        return "StartCell(volume=" + cell_of(c).volume.to_string() +
               ", certified=" + (c.solutions.certified ? "True" : "False") +
               ")";
      });
}

// _StartCellIterator: takes the cells one at a time.
void bind_start_cell_iterator(py::module_& m) {
  // __iter__ hands back its own object: pybind11 finds the Python object already registered for
  // this address instead of making a second one.
  py::class_<StartCellIterator>(m, "_StartCellIterator")
      .def("__iter__",
           [](StartCellIterator& it) -> StartCellIterator& { return it; })
      .def("__next__", [](StartCellIterator& it) {
        // With 3 cells, next runs through 0, 1 and 2; at 3 the iteration stops, and later calls
        // stop too because next no longer moves.
        if (it.next >= it.held->system.cells.cells.size())
          throw py::stop_iteration();
        // next is advanced before take_cell runs. If the cell raises, for instance through a
        // warning turned into an exception, a further __next__ goes on with the following cell.
        return take_cell(it.held, it.next++);
      });
}

// StartCells: the cells of a start system, taken on access.
void bind_start_cells(py::module_& m) {
  // Holds just a share of the system, so it is cheap to make, and len needs no solving.
  py::class_<StartCells>(m, "StartCells",
                         "The cells of a start system; each cell's solutions "
                         "are formed when the cell is taken (iteration or "
                         "indexing), so a loop holds one cell's at a time.")
      .def(
          "__len__",
          [](const StartCells& c) { return c.held->system.cells.cells.size(); })
      .def("__iter__",
           [](const StartCells& c) {
             // Each loop gets its own iterator starting at cell 0. It shares the system, so it
             // does not depend on this StartCells object staying alive.
             return StartCellIterator{c.held, 0};
           })
      .def("__getitem__", [](const StartCells& c, std::ptrdiff_t i) {
        const std::ptrdiff_t size =
            static_cast<std::ptrdiff_t>(c.held->system.cells.cells.size());
        // With 3 cells, -1 becomes 2 and -4 becomes -1, which the next line refuses. The test
        // comes before take_cell, so a bad index costs no computation.
        if (i < 0) i += size;
        if (i < 0 || i >= size) throw py::index_error("cell index");
        return take_cell(c.held, static_cast<std::size_t>(i));
      });
}

// StartSystem: coefficients, lifting and mixed cells.
void bind_start_system_class(py::module_& m) {
  // The shared_ptr holder is what lets the cells property receive the owning pointer and pass a
  // share of it to StartCells.
  py::class_<HeldSystem, std::shared_ptr<HeldSystem>>(
      m, "StartSystem",
      "A start system: coefficients, lifting and the mixed cells.")
      .def_property_readonly(
          "coefficients",
          [](const HeldSystem& h) {
            // New arrays on each read: changing them does not alter the coefficients used for the
            // start solutions.
            py::list out;
            for (const auto& c : h.system.coefficients)
              out.append(array_of(c, {static_cast<py::ssize_t>(c.size())}));
            return out;
          },
          "list of numpy complex arrays: per support, one coefficient per "
          "point of the caller's support, in its order.")
      .def_property_readonly(
          "lifting", [](const HeldSystem& h) { return h.system.cells.lifting; },
          "list of lists of float: the lifting, shaped like the supports (NaN "
          "for points that take no part).")
      .def_property_readonly(
          "mixed_volume",
          [](const HeldSystem& h) {
            return to_int(h.system.cells.mixed_volume);
          },
          "int: the mixed volume, the number of start solutions in all.")
      .def_property_readonly(
          "cells",
          [](const std::shared_ptr<HeldSystem>& h) { return StartCells{h}; },
          "StartCells: the cells, each with its start solutions.")
      .def("__repr__", [](const HeldSystem& h) {
        return "StartSystem(" + std::to_string(h.system.cells.cells.size()) +
               " cells, mixed_volume=" +
               h.system.cells.mixed_volume.to_string() + ")";
      });
}

// start_system(supports, seed, lifting, coefficients).
void bind_start_system_function(py::module_& m) {
  m.def(
      "start_system",
      [](py::handle supports, py::object seed, py::object lifting,
         py::object coefficients) {
        // Filled here and then handed to Python as the object's holder. The cell types later share
        // it as const, so the system must not change after this call.
        auto held = std::make_shared<HeldSystem>();
        held->supports = to_supports(supports);
        // True when exactly one of the two is given.
        if (lifting.is_none() != coefficients.is_none())
          throw py::type_error("give a lifting and coefficients together");
        if (!lifting.is_none()) {
          // The test is against None, so even an explicit seed=0 is refused beside a lifting.
          if (!seed.is_none())
            throw py::type_error("give a seed or a lifting, not both");
          // Lifting and coefficients are converted before the GIL is released, since reading them
          // runs Python code. The release then lasts to the end of this branch, so the GIL is held
          // again at the return.
          const brevanto::Lifting l = to_lifting(lifting);
          const brevanto::Coefficients c = to_coefficients(coefficients);
          py::gil_scoped_release unlocked;
          held->system = brevanto::start_system(held->supports, l, c);
        } else {
          // No seed and seed=0 give the same system.
          const std::uint32_t t = seed.is_none() ? 0u : to_seed(seed);
          py::gil_scoped_release unlocked;
          held->system = brevanto::start_system(held->supports, t);
        }
        return held;
      },
      py::arg("supports"), py::arg("seed") = py::none(),
      py::arg("lifting") = py::none(), py::arg("coefficients") = py::none(),
      "start_system(supports, seed=None, lifting=None, coefficients=None) -> "
      "StartSystem: the mixed cells of the lifting drawn from seed (default "
      "0) with coefficients on the unit circle drawn from seed too, or of "
      "the caller's lifting and coefficients (both shaped like the "
      "supports). Iterate .cells for each cell's start solutions.");
}

}  // namespace

// Types are registered before the bindings that return them, so the signatures in the docstrings
// show Python names: StartCell comes before its iterator, the iterator before StartCells, and
// StartCells before StartSystem.
void bind_start(py::module_& m) {
  bind_binomial_solutions_class(m);
  bind_binomial_solutions_function(m);
  bind_start_cell(m);
  bind_start_cell_iterator(m);
  bind_start_cells(m);
  bind_start_system_class(m);
  bind_start_system_function(m);
}
