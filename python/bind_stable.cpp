// Roots in C^n from Python:
//
//   brevanto.stable_mixed_volume(supports, threads=1, *, progress=None)
//       -> int
//   brevanto.root_counts(supports, threads=1, *, progress=None)
//       -> RootCounts (.torus, .affine, .shifted)
//   brevanto.stable_cells(supports, seed=0, threads=1, *, progress=None)
//       -> StableCells
//
// Ctrl-C and progress(cells, volume) as for mixed_volume (the stable cells
// found so far and the sum of their volumes).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <string>

#include "brevanto/brevanto.hpp"
#include "python/call_watch.hpp"
#include "python/convert.hpp"

namespace py = pybind11;

namespace {

using brevanto_python::CallWatch;
using brevanto_python::to_int;
using brevanto_python::to_seed;
using brevanto_python::to_supports;

// Gives Python the counts of roots in C^n and the stable cells behind them. A call copies its
// supports into C++ data, wraps the progress callback in a CallWatch and runs the library through
// watch.run, which supplies the options that the library call takes. Results stay C++ objects
// behind read-only properties, and their volumes become exact Python ints through to_int when they
// are read. A StableCells object owns its cells: iteration refers into it, while indexing copies a
// cell out.
py::list to_ints(const std::vector<brevanto::Volume>& values) {
  py::list out;
  for (const brevanto::Volume& v : values) out.append(to_int(v));
  return out;
}

// The entries are signed because -1 stands for an added origin: {-1, 2} is written "(-1, 2)".
std::string pair_text(const std::array<std::int64_t, 2>& pair) {
  return "(" + std::to_string(pair[0]) + ", " + std::to_string(pair[1]) + ")";
}

// RootCounts: the root counts in the torus, C^n and shifted.
void bind_root_counts(py::module_& m) {
  // The three counts are converted on each read rather than stored as Python ints, so the object
  // itself holds no Python references.
  py::class_<brevanto::RootCounts>(
      m, "RootCounts",
      "The root counts of a square system with given supports and generic "
      "coefficients.")
      .def_property_readonly(
          "torus",
          [](const brevanto::RootCounts& c) { return to_int(c.torus); },
          "Roots in (C*)^n: the mixed volume.")
      .def_property_readonly(
          "affine",
          [](const brevanto::RootCounts& c) { return to_int(c.affine); },
          "Roots in C^n: the stable mixed volume.")
      .def_property_readonly(
          "shifted",
          [](const brevanto::RootCounts& c) { return to_int(c.shifted); },
          "The mixed volume with the origin added to every support.")
      .def("__repr__", [](const brevanto::RootCounts& c) {
        // The counts are written from their own decimal text, so large ones appear in full.
        return "RootCounts(torus=" + c.torus.to_string() +
               ", affine=" + c.affine.to_string() +
               ", shifted=" + c.shifted.to_string() + ")";
      });
}

// StableCell: one stable mixed cell.
void bind_stable_cell(py::module_& m) {
  py::class_<brevanto::StableCell>(m, "StableCell", "One stable mixed cell.")
      .def_property_readonly(
          "points",
          [](const brevanto::StableCell& c) {
            // The pairs go out as stored, -1 included. Code that indexes supports[i] with them
            // must test for -1 first, since Python would take it as the last point.
            py::list points;
            for (const auto& pair : c.points) {
              points.append(py::make_tuple(pair[0], pair[1]));
            }
            return points;
          },
          "For every support i, its two points in the cell as indices into "
          "supports[i], -1 for the origin added to a support that lacks it "
          "(the smaller first).")
      .def_property_readonly(
          "volume",
          [](const brevanto::StableCell& c) { return to_int(c.volume); },
          "The cell's volume, |det| of its edges.")
      .def_property_readonly(
          "normal",
          [](const brevanto::StableCell& c) { return to_ints(c.normal); },
          "The numerators of the normal g (ints >= 0); the variables whose "
          "coordinate is > 0 vanish on the roots that the cell starts.")
      .def_property_readonly(
          "denominator",
          [](const brevanto::StableCell& c) { return to_int(c.denominator); },
          "The common denominator of g (> 0, in lowest terms).")
      .def("__repr__", [](const brevanto::StableCell& c) {
        // The result reads like "StableCell(points=[(0, 1), (-1, 2)], volume=2, normal=[1, 0]/1)".
        std::string text = "StableCell(points=[";
        for (std::size_t i = 0; i < c.points.size(); ++i) {
          text += (i ? ", " : "") + pair_text(c.points[i]);
        }
        // The normal is shown as its integer numerators, with the common denominator once after
        // the bracket, so nothing is rounded.
        text += "], volume=" + c.volume.to_string() + ", normal=[";
        for (std::size_t i = 0; i < c.normal.size(); ++i) {
          text += (i ? ", " : "") + c.normal[i].to_string();
        }
        return text + "]/" + c.denominator.to_string() + ")";
      });
}

// StableCells: the stable cells of the supports.
void bind_stable_cells(py::module_& m) {
  // Works as a Python sequence with len, iteration and indexing, next to the two volume sums that
  // the library has already formed.
  py::class_<brevanto::StableCells>(m, "StableCells",
                                    "The stable cells of the supports.")
      .def_readonly("cells", &brevanto::StableCells::cells,
                    "The stable cells, in the order the search finds them.")
      .def_property_readonly(
          "stable_mixed_volume",
          [](const brevanto::StableCells& r) {
            return to_int(r.stable_mixed_volume);
          },
          "The sum of the stable cells' volumes.")
      .def_property_readonly(
          "shifted_mixed_volume",
          [](const brevanto::StableCells& r) {
            return to_int(r.shifted_mixed_volume);
          },
          "The sum over every fine mixed cell of the augmented supports.")
      .def("__len__",
           [](const brevanto::StableCells& r) { return r.cells.size(); })
      .def(
          "__iter__",
          [](const brevanto::StableCells& r) {
            // The iterator points into r.cells and owns nothing. The keep_alive below ties the
            // StableCells object to it, so a loop over a temporary result does not lose its cells
            // midway.
            return py::make_iterator(r.cells.begin(), r.cells.end());
          },
          py::keep_alive<0, 1>())
      .def("__getitem__",
           [](const brevanto::StableCells& r, std::ptrdiff_t i) {
             // The size is made signed so that it can be added to a negative index and compared
             // with it.
             const std::ptrdiff_t size =
                 static_cast<std::ptrdiff_t>(r.cells.size());
             // Python's count from the end: with 3 cells, -1 becomes 2, while -4 becomes -1 and
             // fails the test below. With no cells every index fails.
             if (i < 0) i += size;
             if (i < 0 || i >= size) throw py::index_error("cell index");
             // The lambda returns by value, so the caller gets a copy that stays valid after the
             // StableCells object is gone.
             return r.cells[static_cast<std::size_t>(i)];
           })
      .def("__repr__", [](const brevanto::StableCells& r) {
        // Only the number of cells is shown, which keeps the text short for large results.
        return "StableCells(" + std::to_string(r.cells.size()) +
               " cells, stable_mixed_volume=" +
               r.stable_mixed_volume.to_string() + ")";
      });
}

// stable_mixed_volume(), root_counts() and stable_cells().
void bind_stable_functions(py::module_& m) {
  m.def(
      "stable_mixed_volume",
      [](py::handle supports, int threads, py::object progress) {
        // Read in full before the search starts, so the library works on plain C++ data and an
        // argument that does not convert ends the call here. The lambda below refers to s, which
        // therefore has to outlive watch.run.
        const brevanto::Supports s = to_supports(supports);
        // None becomes a null py::object, the form in which CallWatch is told that there is no
        // callback.
        CallWatch watch(progress.is_none() ? py::object() : progress);
        // The volume is turned into a Python int only after run has returned.
        return to_int(watch.run([&](const brevanto::Options& options) {
          return brevanto::stable_mixed_volume(s, threads, options);
        }));
      },
      py::arg("supports"), py::arg("threads") = 1, py::kw_only(),
      py::arg("progress") = py::none(),
      "The stable mixed volume of n supports in N^n (an exact int): the "
      "number of roots in C^n of a system with these supports and generic "
      "coefficients when it has finitely many (else a bound on the isolated "
      "ones). threads: 1, 0 for one per processor, or up to "
      "1024. progress(cells, volume), when given, is called about 20 times "
      "a second with the stable cells found so far and the sum of their "
      "volumes, and once at the end with the result's. Ctrl-C raises "
      "KeyboardInterrupt within a fraction of a second.");

  // Same steps as stable_mixed_volume, but the whole RootCounts object is returned and its numbers
  // are converted when they are read.
  m.def(
      "root_counts",
      [](py::handle supports, int threads, py::object progress) {
        const brevanto::Supports s = to_supports(supports);
        CallWatch watch(progress.is_none() ? py::object() : progress);
        return watch.run([&](const brevanto::Options& options) {
          return brevanto::root_counts(s, threads, options);
        });
      },
      py::arg("supports"), py::arg("threads") = 1, py::kw_only(),
      py::arg("progress") = py::none(),
      "Roots in (C*)^n (torus), in C^n (affine) and the bound with the "
      "origin added to every support (shifted). progress and Ctrl-C as for "
      "stable_mixed_volume (the reports repeat the final stable figures "
      "while the torus count runs).");

  // The second positional argument is the seed here, not the thread count as in the two functions
  // above: stable_cells(s, 4) means seed 4, while root_counts(s, 4) means 4 threads.
  m.def(
      "stable_cells",
      [](py::handle supports, py::handle seed, int threads,
         py::object progress) {
        const brevanto::Supports s = to_supports(supports);
        // Converted before the search, so a seed out of range raises ValueError at once. None is
        // refused with TypeError because it is no integer; leaving the argument out gives 0.
        const std::uint32_t t = to_seed(seed);
        CallWatch watch(progress.is_none() ? py::object() : progress);
        return watch.run([&](const brevanto::Options& options) {
          return brevanto::stable_cells(s, t, threads, options);
        });
      },
      py::arg("supports"), py::arg("seed") = 0, py::arg("threads") = 1,
      py::kw_only(), py::arg("progress") = py::none(),
      "The stable cells of the supports; seed (0 to 2^32 - 1) picks one of "
      "the fine subdivisions that refine the coarse one. progress and "
      "Ctrl-C as for stable_mixed_volume.");
}

}  // namespace

// Each type is registered before the bindings that return it, so the signatures pybind11 writes
// into the docstrings show Python names: StableCell comes before StableCells, and the functions
// come last.
void bind_stable(py::module_& m) {
  bind_root_counts(m);
  bind_stable_cell(m);
  bind_stable_cells(m);
  bind_stable_functions(m);
}
