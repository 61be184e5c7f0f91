// brevanto.read_cell_file(path, supports=None): a cell file read back.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "python/convert.hpp"

namespace py = pybind11;
using brevanto_python::pairs_of;

// CellFileCell is bound before CellFile, whose cells member returns objects of that class, and
// read_cell_file comes last because it returns a CellFile.
void bind_cells(py::module_& m) {
  // No constructor is bound here or for CellFile; Python code gets both only from read_cell_file.
  py::class_<brevanto::CellFileCell>(m, "CellFileCell",
                                     "One cell of a cell file.")
      .def_property_readonly(
          "rows",
          [](const brevanto::CellFileCell& c) {
            py::list rows;
            for (const auto& r : c.rows)
              rows.append(py::make_tuple(r[0], r[1]));
            return rows;
          },
          "list of (int, int): per row of the file (row L: the edge of the "
          "support placed at search level L), its two labels (1-based, as "
          "written).")
      .def_property_readonly(
          "points",
          [](const brevanto::CellFileCell& c) { return pairs_of(c.points); },
          "list of (int, int): when read with the supports, per support k "
          "(the caller's order) the cell's two points as 0-based indices "
          "into supports[k], the smaller first; else empty.")
      .def("__repr__", [](const brevanto::CellFileCell& c) {
        // Rows {1, 3} and {2, 5} give CellFileCell(rows=[(1, 3), (2, 5)]).
        std::string text = "CellFileCell(rows=[";
        // The comma goes before every pair but the first, so no rows at all give an empty pair of
        // brackets.
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
          text += (i ? ", (" : "(") + std::to_string(c.rows[i][0]) + ", " +
                  std::to_string(c.rows[i][1]) + ")";
        }
        return text + "])";
      });

  // Container members pass through pybind11/stl.h, which builds a new list on each read. Appending
  // to such a list in Python does not change the CellFile.
  py::class_<brevanto::CellFile>(m, "CellFile", "A cell file read back.")
      .def_readonly("n", &brevanto::CellFile::n, "int: the dimension.")
      .def_readonly("cell_count", &brevanto::CellFile::cell_count,
                    "int: the count record.")
      .def_property_readonly(
          "mixed_volume",
          [](const brevanto::CellFile& f) {
            return brevanto_python::to_int(f.mixed_volume);
          },
          "int: the volume record (exact).")
      .def_readonly("cells", &brevanto::CellFile::cells,
                    "list of CellFileCell, in the order written.")
      .def_property_readonly(
          "points",
          [](const brevanto::CellFile& f) {
            py::list points;
            // The cast alone would give a list for each point; the tuple around it makes the point
            // immutable and usable as a dictionary key.
            for (const brevanto::Point& p : f.points) {
              points.append(py::tuple(py::cast(p)));
            }
            return points;
          },
          "list of tuples of int: points[j - 1] is the point of label j.")
      .def_property_readonly(
          "labels",
          [](const brevanto::CellFile& f) { return pairs_of(f.labels); },
          "list of (int, int): with the supports, labels[j - 1] = (support, "
          "index): label j is supports[support][index]; else empty.")
      .def_readonly("blocks", &brevanto::CellFile::blocks,
                    "list of int: with the supports, the support of each "
                    "block of the label list (search order); else empty.")
      .def_readonly("first_labels", &brevanto::CellFile::first_labels,
                    "list of int: with the supports, the first label of "
                    "each block; else empty.")
      .def("__len__",
           [](const brevanto::CellFile& f) { return f.cells.size(); })
      .def("__repr__", [](const brevanto::CellFile& f) {
        // Shows the number of cells held in memory, not the count record, which cell_count gives.
        return "CellFile(n=" + std::to_string(f.n) + ", " +
               std::to_string(f.cells.size()) +
               " cells, mixed_volume=" + f.mixed_volume.to_string() + ")";
      });

  m.def(
      "read_cell_file",
      [](const std::string& path, py::object supports) {
        // Without supports the labels cannot be mapped back, so the overload that takes only the
        // path is called.
        if (supports.is_none()) {
          // The path is already a C++ string, so reading the file needs no Python object and other
          // threads can run meanwhile.
          py::gil_scoped_release unlocked;
          return brevanto::read_cell_file(path);
        }
        // Copies the supports into C++ data while the lock is still held, since this reads Python
        // objects. The file reader below then works on s alone.
        const brevanto::Supports s = brevanto_python::to_supports(supports);
        // Declared inside the body, so the lock is back before the parameter supports is
        // destroyed; dropping a Python reference without the lock is not allowed.
        py::gil_scoped_release unlocked;
        return brevanto::read_cell_file(path, s);
      },
      py::arg("path"), py::arg("supports") = py::none(),
      "read_cell_file(path: str, supports=None) -> CellFile\n\n"
      "A cell file (MixedCell.dat, or brevanto --cells PATH) read back: its "
      "count, volume, cells as label pairs and the point of every label; "
      "with the run's supports (in the user's order) every label and every "
      "cell mapped back to the supports. Raises brevanto.Error (29 no such "
      "file, 59 a record that does not parse, 95 supports that do not "
      "match).");
}
