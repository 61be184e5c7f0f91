// Brevanto as a library: the mixed volume of n lattice supports in Z^n, the
// mixed cells of the fine mixed subdivision that a lifting induces, and the
// vertex filter on its own.
//
// Every call is independent of every other: it owns all its working data,
// so calls may run at the same time in different threads. Errors are thrown
// as brevanto::Error, never a process exit. A long call can be cancelled
// and can report its progress: see brevanto::Options below.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "brevanto/error.hpp"

namespace brevanto {

// A point of Z^n: n coordinates.
using Point = std::vector<std::int32_t>;
// A support: a finite list of points (repeats allowed).
using Support = std::vector<Point>;
// n supports, every point with n coordinates (n >= 1).
using Supports = std::vector<Support>;
// One real per point, shaped like the supports: lifting[i][j] lifts
// supports[i][j].
using Lifting = std::vector<std::vector<double>>;

// An exact non-negative integer of any size: mixed volumes and cell
// volumes, which have no upper limit (with 32-bit coordinates one cell of
// n = 4 can pass 2^128; its volume is taken whole).
// Its value is held as base-2^32 limbs.
class BREVANTO_API Volume {
 public:
  Volume() = default;           // 0
  Volume(std::uint64_t value);  // NOLINT: implicit, so v == 70 reads well

  // From base-2^32 limbs, least significant first (leading zeros allowed).
  static Volume from_limbs(std::vector<std::uint32_t> limbs);

  Volume& operator+=(const Volume& other);

  // Decimal digits, no sign, no leading zeros ("0" for zero).
  std::string to_string() const;
  // Whether the value fits in std::int64_t, and the value (std::overflow_error
  // when it does not fit).
  bool fits_int64() const;
  std::int64_t to_int64() const;
  // The nearest double (ties to even); +infinity past the double range.
  double to_double() const;

  // Base-2^32 limbs, least significant first, without leading zeros (empty
  // for zero).
  const std::vector<std::uint32_t>& limbs() const { return limbs_; }

  friend bool operator==(const Volume& a, const Volume& b) {
    return a.limbs_ == b.limbs_;
  }
  friend bool operator!=(const Volume& a, const Volume& b) { return !(a == b); }
  friend BREVANTO_API bool operator<(const Volume& a, const Volume& b);

 private:
  std::vector<std::uint32_t> limbs_;
};

BREVANTO_API std::ostream& operator<<(std::ostream& out, const Volume& v);

// One mixed cell.
struct Cell {
  // points[i]: the two points of supports[i] that the cell takes, as
  // indices into supports[i] (0-based, the smaller first).
  std::vector<std::array<std::size_t, 2>> points;
  // The inner normal v (n reals): for every support i the lifted value
  // <a, v> + lifting of a is least, over the hull vertices a of supports[i],
  // at the cell's two points of supports[i] (ties allowed where the lifting
  // is not generic). Solved exactly from the cell's edges and the lifting
  // values (as the rationals the doubles are), each entry then rounded to
  // the nearest double (ties to even; +-infinity past the double range).
  std::vector<double> normal;
  // |det| of the n x n matrix whose column i is the first point of support i
  // minus the second.
  Volume volume;
};

// The mixed cells of one lifting.
struct MixedCells {
  std::vector<Cell> cells;  // in the order the search finds them
  Volume mixed_volume;      // the sum of the cell volumes
  // The lifting the cells belong to, shaped like the supports: the value of
  // every point that the vertex filter kept, NaN for the points it dropped.
  Lifting lifting;
  // Whether the lifting is generic at its mixed cells: at every cell's exact
  // normal, every hull vertex of each support other than the cell's two
  // points lies strictly above them. Then the cells are the mixed cells of
  // the lifting itself, the same under any perturbation. Equivalently: no
  // choice of two hull vertices per support with independent edges has a
  // normal at which each support's two points are among its lowest and some
  // support has a third lowest point. Decided exactly (integers). false:
  // the lifting ties, and the cells are those of its refinement by a
  // symbolic perturbation (still a fine mixed subdivision: the volumes add
  // up to the mixed volume); another tie-break could list other cells.
  bool generic = true;
};

// The mixed volume of the supports (exact). The cells are taken from a
// fixed lifting (seed 0), so the same supports always cost the same time.
// A large support whose hull vertices would take long to find is searched
// with the points a quick exact screen keeps (every vertex among them):
// the volume depends only on the convex hulls.
BREVANTO_API Volume mixed_volume(const Supports& supports);

// The mixed cells of the lifting drawn from `seed`: the same lifting, and
// the same cells in the same order, as the program's run on these supports
// when its wall-clock seconds plus elapsed milliseconds add up to `seed`
// (32-bit wrap-around). The program searches the integer draws z of its
// lifting values (z times 4.65661305739176e-10, rounded); should a cell of
// the draws not be a cell of the rounded doubles (a near tie), the doubles
// are searched exactly instead, as for a caller's lifting.
BREVANTO_API MixedCells mixed_cells(const Supports& supports,
                                    std::uint32_t seed);

// The mixed cells of the caller's lifting (finite values, shaped like the
// supports). Only the hull vertices of each support take part: the values of
// the other points are not used, and of repeated points the first is used.
// Any finite lifting: every double is taken as the exact rational it is,
// and the exact homotopy search lists the mixed cells of the subdivision it
// induces, refined where the lifting ties (all zero, small integers, values
// that differ in their last bits) by a symbolic perturbation of the search
// (point labels in search order as priorities). So the subdivision is always
// fine and the cell volumes always add up to the mixed volume;
// MixedCells::generic says whether a tie was broken at a mixed cell.
BREVANTO_API MixedCells mixed_cells(const Supports& supports,
                                    const Lifting& lifting);

// The vertex filter: for every support the indices (0-based, increasing) of
// the vertices of its convex hull; of repeated points the first is listed.
// These are the points that mixed_cells uses.
BREVANTO_API std::vector<std::vector<std::size_t>> hull_vertices(
    const Supports& supports);

// ---- Cancellation and progress of a long call ----

// What a running call has found so far.
struct Progress {
  std::int64_t cells = 0;  // mixed cells found so far
  Volume volume;           // the exact sum of their volumes
  double seconds = 0.0;    // wall-clock seconds since the call began
};

// How one call runs, passed with the call (no setting is process-wide).
// A default Options asks for nothing and costs nothing.
struct Options {
  // When not null, the call reads this flag at bounded intervals (the
  // search every few thousand nodes, a few milliseconds; the vertex filter
  // and the lattice reduction of large inputs at every point or step); once
  // it reads true the call ends with Error 69 "cancelled" and leaves
  // nothing behind. The flag may be set from any thread, from the progress
  // callback too; it must outlive the call.
  const std::atomic<bool>* cancel = nullptr;
  // When set, called on the calling thread while the vertex filter and the
  // search run (0 cells before the search), about every progress_interval
  // (whether or not a cell was found since), and once when the search has
  // ended, with the result's cell count and mixed volume. The counts never
  // decrease. What it throws ends the call.
  std::function<void(const Progress&)> progress;
  std::chrono::milliseconds progress_interval{100};
};

// The calls above under `options`: the same results when not cancelled.
BREVANTO_API Volume mixed_volume(const Supports& supports,
                                 const Options& options);
BREVANTO_API MixedCells mixed_cells(const Supports& supports,
                                    std::uint32_t seed, const Options& options);
BREVANTO_API MixedCells mixed_cells(const Supports& supports,
                                    const Lifting& lifting,
                                    const Options& options);
// The vertex filter under `options` (its reports all say 0 cells, and no
// final one is made).
BREVANTO_API std::vector<std::vector<std::size_t>> hull_vertices(
    const Supports& supports, const Options& options);

// --- Polynomial systems -------------------------------------------------

// A parse_system failure: an Error whose message starts with the place of
// the fault in the text, "line L, column C: ", then the fault itself.
// Lines and columns count from 1; a column counts bytes (a tab is one).
class BREVANTO_API ParseError : public Error {
 public:
  ParseError(int number, const std::string& fault, int line, int column);
  int line() const noexcept { return line_; }
  int column() const noexcept { return column_; }
  // The message without its place: "division by zero".
  const std::string& fault() const noexcept { return fault_; }

 private:
  int line_;
  int column_;
  std::string fault_;
};

// An exact complex rational: each part in lowest terms as GMP writes it,
// "-3/4", "2", "0".
struct Coefficient {
  std::string real;
  std::string imaginary;  // "0" for a real coefficient
};

// A square system of Laurent polynomials, expanded exactly.
struct PolynomialSystem {
  // The variables, in the order declared, or else in the order of their
  // first appearance in the text. supports[i][j][k] is the exponent of
  // variables[k].
  std::vector<std::string> variables;
  // One support per equation, in the order of the text: the exponent vectors
  // of the equation's terms, after every product and power is multiplied
  // out and like terms are collected (terms that cancel are gone). The terms
  // are listed in the order in which they first arise when the equation is
  // multiplied out from left to right: a sum lists the terms of its first
  // operand, then the new terms of the next, and so on; a product of A and B
  // lists A's first term times every term of B, then A's second term times
  // every term of B, and so on. No support is empty (an identically zero
  // equation is an error), no two exponent vectors are equal.
  Supports supports;
  // coefficients[i][j]: the coefficient of the term supports[i][j], never 0.
  std::vector<std::vector<Coefficient>> coefficients;
};

// Reads a polynomial system: one polynomial per equation, as many equations
// as variables.
//
//   x^2 + 3/4*x*y - 1.5;     # '#' starts a comment to the end of the line
//   (x - y)**3 - 2e-3*I/y    # ';' ends an equation; the last ';' optional
//
// - Operators + - * / ^ ** (^ and ** are the same), parentheses, unary + and
//   -; powers bind tightest and group to the right (-x^2 is -(x^2), 2^3^2
//   is 2^9). A product needs its '*': "2x" is an error.
// - "lhs = rhs" stands for lhs - rhs.
// - Numbers: integers of any length, decimals (1.5, .5, 5., 2e-3, 1.5E+7:
//   exact, 1.5 is 3/2) and quotients (3/4 is 3 divided by 4); the imaginary
//   unit is I. Decimal exponents are limited to -10000 .. 10000.
// - Variables: identifiers ([A-Za-z_][A-Za-z0-9_]*) other than I, in the
//   order of their first appearance, unless the text begins with a
//   declaration: "variables x, y, z;" (then every variable used must be
//   declared) or gfan's form "Q[x, y, z] {p1, p2, p3}" (polynomials
//   separated by commas).
// - Dividing by a monomial (a single term, like 2*x*y^2) gives negative
//   exponents: a Laurent system. Dividing by anything else is an error, and
//   so is dividing by 0.
// - A power's exponent is an integer constant (x^(1+1) is x^2); negative
//   exponents only on monomials; 0^0 is 1.
// - Limits, so that no input can exhaust time or memory: exponents fit in
//   32 bits; a polynomial has at most 2^20 terms; the whole expansion may
//   take at most 2^25 term operations (a term operation: one term product or
//   sum, weighted by the number of variables plus the coefficients' size in
//   limbs), and a power is refused as soon as finishing it at its present
//   size would pass that; parentheses and unary signs nest at most 1000
//   deep.
//
// Errors are ParseError: 59 for text that is not a polynomial system
// (an unexpected character or token, a missing operator or parenthesis),
// 64 for an exponent beyond 32 bits, 95 for a well-formed text that is no
// square system or passes a limit (equations and variables not as many, an
// identically zero equation, a division by zero or by a non-monomial, an
// exponent that is no integer constant, a negative power of a non-monomial,
// an undeclared variable, a limit).
BREVANTO_API PolynomialSystem parse_system(const std::string& text);

// ---------------------------------------------------------------------------
// The cell file: MixedCell.dat of the program, and the file of the command
// line's --cells, read back (its grammar is in the README).

// One cell of a cell file.
struct CellFileCell {
  // rows[L - 1]: the two labels of row L (1-based labels, as written, the
  // smaller first). Row L is the edge of the support that the search placed
  // at level L: the label list's blocks tell which (CellFile::blocks).
  std::vector<std::array<std::int32_t, 2>> rows;
  // When read with the supports: points[k], the cell's two points of
  // supports[k] as 0-based indices into supports[k] (the smaller first), in
  // the caller's order of supports; empty otherwise.
  std::vector<std::array<std::size_t, 2>> points;
};

// What a cell file holds.
struct CellFile {
  int n = 0;                        // the dimension (rows of a cell)
  std::int64_t cell_count = 0;      // the count record (= cells.size())
  Volume mixed_volume;              // the volume record
  std::vector<CellFileCell> cells;  // in the order written
  // points[j - 1]: the coordinates of label j, as the label list gives them.
  std::vector<Point> points;
  // When read with the supports (empty otherwise): labels[j - 1] =
  // {support, index}, label j is supports[support][index] (both 0-based);
  // and the label list's blocks, one per support in search order: block b
  // holds labels first_labels[b] .. first_labels[b + 1] - 1 (the last
  // through points.size()) and belongs to supports[blocks[b]].
  std::vector<std::array<std::size_t, 2>> labels;
  std::vector<std::size_t> blocks;
  std::vector<std::int32_t> first_labels;
};

// read_cell_file: parses a cell file (records ending in CR LF or LF). With
// `supports` (the run's input, in the user's order) every label is mapped
// back to its support and point: the label list is the hull vertices of
// every support (hull_vertices), support by support in search order, so its
// blocks are found by matching; of supports with the same hull vertices the
// earlier takes the earlier block. Errors (brevanto::Error): 29 no such
// file, 9 not readable, 39 a read failure or a directory, 59 a record that
// does not parse (the message gives its line), 95 supports that do not
// match the file.
BREVANTO_API CellFile read_cell_file(const std::string& path);
BREVANTO_API CellFile read_cell_file(std::istream& in);
BREVANTO_API CellFile read_cell_file(const std::string& path,
                                     const Supports& supports);
BREVANTO_API CellFile read_cell_file(std::istream& in,
                                     const Supports& supports);

// ---- Start systems of a polyhedral homotopy ----

// The solutions of one binomial system x^(e_i) = beta_i, i = 1..n, in
// (C*)^n: exactly |det E| of them (E the integer matrix with rows e_i).
struct BinomialSolutions {
  std::size_t n = 0;
  // count() x n, row-major: coordinate k of solution s is values[s * n + k].
  std::vector<std::complex<double>> values;
  std::size_t count() const { return n == 0 ? 0 : values.size() / n; }
  // The largest relative residual |x^(e_i) / beta_i - 1| of the returned
  // complex doubles (evaluated in long double, in log-polar form).
  double max_residual = 0.0;
  // Every residual below 1e-12 and the solutions certainly distinct as
  // complex doubles. When false, `problem` says why (for example moduli
  // outside the double range, or exponents so large that a double cannot
  // hold a solution to 1e-12); the values are still the best doubles.
  bool certified = false;
  std::string problem;
};

// binomial_solutions: all |det E| solutions of x^(e_i) = beta_i, where
// exponents[i] = e_i (n vectors of n integers, E nonsingular) and beta has n
// nonzero finite entries. Solved exactly in the exponents (a lower Hermite
// form E V = H in checked or GMP integers lists the angles), in long double
// log-polar form otherwise, each solution refined by one Newton step.
// Errors: 95 for a singular or misshapen E or a zero or non-finite beta_i,
// and for |det E| above 2^50.
BREVANTO_API BinomialSolutions
binomial_solutions(const std::vector<std::vector<std::int64_t>>& exponents,
                   const std::vector<std::complex<double>>& beta);

// Coefficients of a system: coefficients[i][j] multiplies the monomial
// x^(supports[i][j]).
using Coefficients = std::vector<std::vector<std::complex<double>>>;

// A start system: the coefficients, and the mixed cells of the lifting
// (with the lifting itself). The solutions of cell k are given by
// start_solutions, one cell at a time, so that a run of millions of start
// points never holds them all.
struct StartSystem {
  Coefficients coefficients;  // shaped like the supports
  MixedCells cells;
};

// start_system: the lifting drawn from `seed` (the cells of
// mixed_cells(supports, seed)) and coefficients on the unit circle drawn
// from `seed` too: exp(2 pi i t) with t = (z >> 11) 2^-53 for the successive
// outputs z of SplitMix64 started at `seed`, support by support, point by
// point (every point of the caller's support, kept or not).
BREVANTO_API StartSystem start_system(const Supports& supports,
                                      std::uint32_t seed);
// The coefficients that start_system draws from `seed`, alone.
BREVANTO_API Coefficients start_coefficients(const Supports& supports,
                                             std::uint32_t seed);
// start_system with the caller's lifting (as mixed_cells) and coefficients
// (shaped like the supports, nonzero and finite).
BREVANTO_API StartSystem start_system(const Supports& supports,
                                      const Lifting& lifting,
                                      const Coefficients& coefficients);

// start_solutions: the start solutions of cell `cell` (0-based) of
// `system`, made for `supports`: the solutions of c_i(a_i) x^(a_i) +
// c_i(b_i) x^(b_i) = 0, i = 1..n, where a_i, b_i are the cell's two points
// of support i, i.e. of x^(a_i - b_i) = -c_i(b_i) / c_i(a_i): volume many.
// The homotopy starts them at the cell's normal (Cell::normal).
BREVANTO_API BinomialSolutions start_solutions(const Supports& supports,
                                               const StartSystem& system,
                                               std::size_t cell);

// ---- Roots in C^n ----

// Roots in C^n. The supports must lie in N^n (no negative exponent: error
// 95 names the first such point). The augmented supports are the supports
// with the origin added to every one that lacks it; the added origin is
// lifted to 1 and every other point to 0, and a secondary lifting on top of
// these heights (small enough to keep their cells; the homotopy's symbolic
// perturbation breaks its ties) gives a fine mixed subdivision that refines
// the one of the heights alone. A fine mixed cell is stable when its normal
// g (<a, g> + height of a is least over each support at the cell's two
// points, for the heights before the perturbation) has no negative
// coordinate; the stable mixed volume is the sum of the stable cells'
// volumes: the number of roots in C^n, with multiplicity, of a system with
// these supports and generic coefficients when it has finitely many (where a
// coordinate subspace is a set of roots for every choice of coefficients, it
// bounds the isolated ones and may exceed them). Every decision is
// exact (integers of any size). Only the hull vertices of each support and
// the added origin take part. `threads`: 1 (the default) runs on the
// calling thread, 0 on one thread per processor, more on that many (up to
// 1024).

// The stable mixed volume of the supports.
BREVANTO_API Volume stable_mixed_volume(const Supports& supports,
                                        int threads = 1);

// The three root counts of a square system with these supports and
// generic coefficients.
struct RootCounts {
  Volume torus;    // roots in (C*)^n: the mixed volume of the supports
  Volume affine;   // roots in C^n: the stable mixed volume
  Volume shifted;  // the mixed volume of the augmented supports, a bound
};
BREVANTO_API RootCounts root_counts(const Supports& supports, int threads = 1);

// The index that marks the added origin in StableCell::points.
inline constexpr std::int64_t kAddedOrigin = -1;

// One stable fine mixed cell.
struct StableCell {
  // points[i]: the two points of supports[i] in the cell, as indices into
  // supports[i] (0-based), or kAddedOrigin for the origin added to a
  // support that lacks it; the smaller first (so the added origin first).
  std::vector<std::array<std::int64_t, 2>> points;
  // |det| of the cell's edges.
  Volume volume;
  // The normal g = normal / denominator, in lowest terms (denominator 1
  // when g = 0). Every coordinate is >= 0; the variables whose coordinate
  // is > 0 vanish on the roots that the cell starts.
  std::vector<Volume> normal;
  Volume denominator;
};

struct StableCells {
  std::vector<StableCell> cells;  // in the order the search finds them
  Volume stable_mixed_volume;     // the sum of the cells' volumes
  Volume shifted_mixed_volume;    // the sum over every fine mixed cell
};

// The stable cells. `seed` draws the secondary lifting, and so picks one
// of many fine subdivisions that refine the same coarse one: the cells may
// differ from seed to seed, their volumes add up to the same count
// (stable_mixed_volume and root_counts take seed 0).
BREVANTO_API StableCells stable_cells(const Supports& supports,
                                      std::uint32_t seed = 0, int threads = 1);

// ---- Start systems for the roots in C^n ----

// The value of affine_start_system's lifting at a point that takes no part
// (a point the vertex filter dropped).
inline constexpr std::int64_t kNotLifted = INT64_MIN;

// The start system of an affine polyhedral homotopy: the stable cells of
// the augmented supports with coefficients for every augmented point.
// Coefficients and lifting are shaped like the supports, with one entry
// more, last, for each support that got the added origin: so the index
// kAddedOrigin of a cell's points (-1) reads it from the back.
struct AffineStartSystem {
  // start_coefficients(supports, seed) for the caller's points; the added
  // origins' are the next draws of the same source, one per support in
  // order (drawn for every support, kept where an origin was added).
  Coefficients coefficients;
  // The integer lifting the cells belong to: the search's weights, M at an
  // added origin plus a secondary lifting r everywhere (see stable_cells);
  // kNotLifted for the points that take no part.
  std::vector<std::vector<std::int64_t>> lifting;
  StableCells cells;  // stable_cells(supports, seed, threads)
};

// affine_start_system: the stable cells of `seed` and the coefficients
// drawn from `seed`. Errors as stable_cells.
BREVANTO_API AffineStartSystem affine_start_system(const Supports& supports,
                                                   std::uint32_t seed,
                                                   int threads = 1);

// The start points of one stable cell with coarse normal g.
struct AffineStartSolutions {
  // The volume many solutions y in (C*)^n of the cell's binomial system
  // c_i(a_i) y^(a_i) + c_i(b_i) y^(b_i) = 0 (the added origin's monomial
  // is 1), checked as start_solutions checks them.
  BinomialSolutions solutions;
  // vanishing[k]: g_k > 0. The equations split: those with no monomial
  // free of the vanishing variables (they vanish on the coordinate
  // subspace x_k = 0, k vanishing) and the others, at most as many as the
  // variables that do not vanish, whose cell points avoid both the
  // vanishing variables and the added origin. Fewer only where the system
  // has a positive-dimensional set of roots on that subspace for any
  // coefficients (then the cell's paths end on it, at no isolated root);
  // as many whenever the system has finitely many roots in C^n.
  std::vector<bool> vanishing;
  // Like solutions.values, with the vanishing coordinates set to 0: the
  // start points, on that coordinate subspace, of the polyhedral homotopy
  // of the system restricted to it (the equations that do not vanish
  // there, in the variables that do not vanish, under the same lifting),
  // whose paths end at the roots of the system with exactly those zero
  // coordinates. Rows may coincide: every row is one path of the whole
  // count, and the rows equal to a start point count the paths that end
  // at its root.
  std::vector<std::complex<double>> affine_points;
  // The cell's inner normal v for the lifting w of the system (n reals):
  // <a_i - b_i, v> = w(b_i) - w(a_i) for its points a_i, b_i, solved
  // exactly and each entry rounded to the nearest double. The homotopy
  // that starts at y substitutes x = t^v y (on the subspace: the
  // coordinates that do not vanish).
  std::vector<double> lifted_normal;
  // Whether every other lifted point of each support lies strictly above
  // the cell's two at v (decided exactly); false where the lifting ties
  // and the search's symbolic perturbation picked the cell.
  bool strict = true;
};

// affine_start_solutions: those of cell `cell` (0-based) of `system`, made
// for `supports`.
BREVANTO_API AffineStartSolutions
affine_start_solutions(const Supports& supports,
                       const AffineStartSystem& system, std::size_t cell);

// The roots-in-C^n calls under `options` (cancel and progress as for
// mixed_volume): the same results when not cancelled. Their reports give
// the stable cells found so far and the exact sum of their volumes (0
// cells while the vertex filter runs); the last one is the result's
// stable cell count and stable mixed volume. root_counts makes its torus
// count after that search: its reports meanwhile repeat those figures.
BREVANTO_API Volume stable_mixed_volume(const Supports& supports, int threads,
                                        const Options& options);
BREVANTO_API RootCounts root_counts(const Supports& supports, int threads,
                                    const Options& options);
BREVANTO_API StableCells stable_cells(const Supports& supports,
                                      std::uint32_t seed, int threads,
                                      const Options& options);

}  // namespace brevanto
