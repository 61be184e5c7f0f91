// Polynomial systems in the Python module:
//
//   brevanto.parse_system(text) -> PolynomialSystem
//   PolynomialSystem: .variables, .supports, .coefficients
//   brevanto.ParseError: a brevanto.Error with .line, .column and .fault
//
// The package (python/brevanto/_polynomials.py) builds on these the
// polynomial arguments of mixed_volume, mixed_cells and hull_vertices.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <exception>
#include <string>

#include "brevanto/brevanto.hpp"
#include "python/convert.hpp"

namespace py = pybind11;

namespace brevanto_python {

// Gives Python the parser for polynomial systems, its result type and its error type. Text goes to
// brevanto::parse_system with the GIL released; the system that comes back stays in C++, and its
// supports and coefficients become Python lists when they are read. A brevanto::ParseError leaves
// through the translator registered here, which rebuilds it as a Python exception with its place
// attached. The module must already have its Error attribute, the base class of ParseError, so
// bind_error has to run first.
void bind_polynomials(py::module_& m) {
  // Static because the translator below is a lambda without captures, which can reach this object
  // only if it has static storage.
  static py::exception<brevanto::ParseError> parse_error(m, "ParseError",
                                                         m.attr("Error"));
  parse_error.doc() =
      "A text that parse_system cannot read: a brevanto.Error (so a "
      "ValueError with .number) that also gives the place of the fault, "
      ".line and .column (from 1; columns count bytes), and .fault, the "
      "message without its place.";
  // Registered after the module's translator of brevanto.Error, so tried
  // before it.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      // An exception of another type leaves this try uncaught, and pybind11 then offers it to the
      // next translator.
      if (thrown) std::rethrow_exception(thrown);
    } catch (const brevanto::ParseError& e) {
      py::object type = py::reinterpret_borrow<py::object>(parse_error.ptr());
      // The instance is built by hand because the attributes need an object to sit on; setting
      // only a type and a message would lose them.
      py::object instance = type(e.what());
      instance.attr("number") = e.number();
      instance.attr("line") = e.line();
      instance.attr("column") = e.column();
      instance.attr("fault") = e.fault();
      PyErr_SetObject(parse_error.ptr(), instance.ptr());
    }
  });

  py::class_<brevanto::PolynomialSystem>(
      m, "PolynomialSystem",
      "A square system of Laurent polynomials, expanded exactly "
      "(parse_system).")
      .def_readonly("variables", &brevanto::PolynomialSystem::variables,
                    "list[str]: the variables, in the order declared or of "
                    "their first appearance; exponent k of a term belongs to "
                    "variables[k].")
      .def_property_readonly(
          "supports",
          [](const brevanto::PolynomialSystem& s) {
            // Built by hand so that each exponent vector is a tuple, which can be a dict key; the
            // list conversion of pybind11 would give lists. With variables x, y the term x^2*y^-1
            // becomes (2, -1). Each read builds new lists, so changing them leaves the system as
            // it was.
            py::list supports;
            for (const brevanto::Support& support : s.supports) {
              py::list terms;
              for (const brevanto::Point& exponents : support) {
                // The tuple starts with empty slots, so the loop has to fill all of them before
                // the tuple is handed on.
                py::tuple t(exponents.size());
                for (std::size_t k = 0; k < exponents.size(); ++k)
                  t[k] = py::int_(exponents[k]);
                terms.append(t);
              }
              supports.append(terms);
            }
            return supports;
          },
          "list[list[tuple[int, ...]]]: per equation, the exponent vectors "
          "of its terms, in the order in which they first arise when the "
          "equation is multiplied out from left to right (terms that cancel "
          "are gone). Accepted as supports by mixed_volume, mixed_cells and "
          "hull_vertices.")
      .def_property_readonly(
          "coefficients",
          [](const brevanto::PolynomialSystem& s) {
            py::object fraction =
                py::module_::import("fractions").attr("Fraction");
            py::list equations;
            for (const auto& terms : s.coefficients) {
              py::list values;
              // Both parts are given for real coefficients too, so callers can unpack each entry
              // the same way.
              for (const brevanto::Coefficient& c : terms)
                values.append(
                    py::make_tuple(fraction(c.real), fraction(c.imaginary)));
              equations.append(values);
            }
            return equations;
          },
          "list[list[tuple[Fraction, Fraction]]]: the exact coefficient of "
          "every term of supports, as (real part, imaginary part).")
      .def("__repr__", [](const brevanto::PolynomialSystem& s) {
        std::string names;
        for (const std::string& name : s.variables)
          names += (names.empty() ? "" : ", ") + name;
        // An empty string marks the first entry, as a count adds at least one digit. Equations of
        // 3 and 2 terms give "3, 2".
        std::string terms;
        for (const brevanto::Support& support : s.supports)
          terms += (terms.empty() ? "" : ", ") + std::to_string(support.size());
        return "PolynomialSystem(variables=[" + names + "], terms=[" + terms +
               "])";
      });

  m.def(
      "parse_system",
      [](const std::string& text) {
        // Declared outside the inner block so that the result outlives the release of the GIL.
        brevanto::PolynomialSystem system;
        {
          // Parsing touches no Python object, as text is already a std::string. If it throws,
          // unwinding takes the GIL back before the translator creates Python objects.
          py::gil_scoped_release unlocked;
          system = brevanto::parse_system(text);
        }
        return system;
      },
      py::arg("text"),
      "parse_system(text: str) -> PolynomialSystem\n\n"
      "Reads a square polynomial system, one polynomial per equation "
      "separated by ';', and expands it exactly. Operators + - * / ^ ** and "
      "parentheses; integer, decimal (1.5, 2e-3) and rational (3/4) "
      "coefficients; I is the imaginary unit; '#' starts a comment; "
      "'lhs = rhs' is lhs - rhs; division by a monomial gives negative "
      "exponents. Variables in the order of first appearance, unless the "
      "text starts with 'variables x, y;' or is gfan's 'Q[x,y]{p1, p2}'. "
      "Raises ParseError (with .line and .column) for a text that is not a "
      "square system.");
}

}  // namespace brevanto_python
