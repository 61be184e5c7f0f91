/*
 * Does exact arithmetic on sparse polynomials held as a flat exponent table with a parallel
 * coefficient list. Sums and products first charge an estimate of their work to the shared budget;
 * then, except for a product of two single terms, they feed a TermCollector, which merges equal
 * exponent vectors and drops those that cancelled. Division inverts its one-term divisor and
 * multiplies. A power is computed directly for one term and by repeated multiplication for more.
 * The operands of one call must share the same n. Faults leave as ParseError, so a result is
 * either complete or not returned.
 */
#include "io/laurent_polynomial.hpp"

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {
namespace {

[[noreturn]] void fail(int number, const std::string& fault,
                       const TextPlace& place) {
  throw ParseError(number, fault, place.line, place.column);
}

bool is_zero(const ComplexRational& c) {
  return sgn(c.re) == 0 && sgn(c.im) == 0;
}

bool is_real(const ComplexRational& c) { return sgn(c.im) == 0; }

// Size of a coefficient in limbs: numerators and denominators of both parts.
std::int64_t coefficient_limbs(const ComplexRational& c) {
  // mpz_size is 0 for zero, while a whole number still has the denominator 1. A small nonzero
  // integer therefore counts 3 limbs: its numerator and the denominators of both parts.
  return static_cast<std::int64_t>(
      mpz_size(c.re.get_num_mpz_t()) + mpz_size(c.re.get_den_mpz_t()) +
      mpz_size(c.im.get_num_mpz_t()) + mpz_size(c.im.get_den_mpz_t()));
}

std::int64_t total_limbs(const LaurentPolynomial& p) {
  std::int64_t sum = 0;
  for (const ComplexRational& c : p.coefficients) sum += coefficient_limbs(c);
  return sum;
}

// The cost of multiplying every term of a with every term of b:
// sum over the pairs of (n + 1 + limbs of both coefficients). A double is
// exact enough for a limit and cannot overflow.
double product_cost(const LaurentPolynomial& a, const LaurentPolynomial& b) {
  // For 2 terms times 3 terms in n = 2 variables with 3 limbs per coefficient, this is 6 * 3 + 3 *
  // 6 + 2 * 9 = 54, the same as 6 pairs at 2 + 1 + 3 + 3 each.
  const double ta = static_cast<double>(a.terms());
  const double tb = static_cast<double>(b.terms());
  return ta * tb * (a.n + 1) + tb * static_cast<double>(total_limbs(a)) +
         ta * static_cast<double>(total_limbs(b));
}

// Takes the cost off the budget, or fails with the budget untouched. The comparison is made in
// double, so a huge cost is refused before the cast to int64; after it the cost is at most what is
// left, and the budget does not go below zero.
void charge(ExpansionBudget& budget, double cost, const TextPlace& place) {
  if (cost > static_cast<double>(budget.left)) {
    fail(kErrorInputRejected,
         fill_values(kMessagePolyBudget, {std::to_string(kExpansionBudget)}),
         place);
  }
  budget.left -= static_cast<std::int64_t>(cost);
}

// Callers compute exponents in 64 bits and narrow them here, so a sum, product or negation that
// leaves the 32-bit range is reported with its true value instead of wrapping.
std::int32_t checked_exponent(std::int64_t value, const TextPlace& place) {
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    fail(kErrorConversion,
         fill_values(kMessagePolyExponentRange, {std::to_string(value)}),
         place);
  }
  return static_cast<std::int32_t>(value);
}

// Relies on canonical form, in which a whole number has the denominator 1; 4/2 must already be
// stored as 2.
bool is_integer(const mpq_class& q) {
  return mpz_cmp_ui(q.get_den_mpz_t(), 1) == 0;
}

// out = a * b; `work` is scratch. Integers (the common case) skip the
// rational canonicalization.
void multiply_into(const ComplexRational& a, const ComplexRational& b,
                   ComplexRational& out, mpq_class& work) {
  // out must not be the same object as a or b: the complex branch writes out.re and afterwards
  // still reads a.re and b.re.
  if (is_real(a) && is_real(b)) {
    if (is_integer(a.re) && is_integer(b.re)) {
      mpz_mul(out.re.get_num_mpz_t(), a.re.get_num_mpz_t(),
              b.re.get_num_mpz_t());
      // out is reused from product to product, so an earlier fraction's denominator has to be
      // overwritten.
      mpz_set_ui(out.re.get_den_mpz_t(), 1);
    } else {
      out.re = a.re * b.re;
    }
    // The same reuse can leave an imaginary part from an earlier complex product; the test spares
    // the assignment when there is none.
    if (sgn(out.im) != 0) out.im = 0;
    return;
  }
  // (1 + 2I) * (3 + 4I): the real part is 3 - 8 = -5, the imaginary part 4 + 6 = 10.
  out.re = a.re * b.re;
  work = a.im * b.im;
  out.re -= work;
  out.im = a.re * b.im;
  work = a.im * b.re;
  out.im += work;
}

// Collects terms in the order they arrive: a term whose exponent vector is
// new is appended, else its coefficient is added to the earlier one's. An
// open-addressing index over the collected exponent vectors finds the
// earlier one.
class TermCollector {
 public:
  TermCollector(int n, std::size_t expected, const TextPlace& place)
      : place_(place) {
    result_.n = n;
    // The capacity stays a power of two, because slots are found by masking with size - 1. At
    // least twice the expected number of terms keeps half of the table free; 10 expected terms
    // give 32 slots.
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, kEmpty);
  }

  // Adds sign * value (sign +1 or -1) at the exponent vector `exponents`
  // (n values).
  void add(const std::int32_t* exponents, const ComplexRational& value,
           int sign) {
    const int n = result_.n;
    // Linear probing: a full slot with another exponent vector sends the search to the next one,
    // wrapping at the end. The loop ends because growth keeps at least half of the slots empty.
    std::size_t slot = hash(exponents) & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) {
      const std::size_t k = slots_[slot];
      const std::int32_t* there = &result_.exponents[k * n];
      bool same = true;
      for (int v = 0; v < n && same; ++v) same = there[v] == exponents[v];
      if (same) {
        ComplexRational& c = result_.coefficients[k];
        // Two whole numbers are added on their numerators alone. The denominator stays 1, so the
        // result is canonical without a gcd.
        if (is_integer(c.re) && is_integer(value.re)) {
          (sign > 0 ? mpz_add : mpz_sub)(c.re.get_num_mpz_t(),
                                         c.re.get_num_mpz_t(),
                                         value.re.get_num_mpz_t());
        } else if (sign > 0) {
          c.re += value.re;
        } else {
          c.re -= value.re;
        }
        if (sgn(value.im) != 0) {
          if (sign > 0) {
            c.im += value.im;
          } else {
            c.im -= value.im;
          }
        }
        return;
      }
      slot = (slot + 1) & (slots_.size() - 1);
    }
    // The limit counts the terms collected so far, including those whose coefficient has meanwhile
    // cancelled to zero, since they are removed only in finish().
    if (static_cast<std::int64_t>(result_.terms()) >= kPolynomialMaxTerms) {
      fail(kErrorInputRejected,
           fill_values(kMessagePolyTooManyTerms,
                       {std::to_string(kPolynomialMaxTerms)}),
           place_);
    }
    // The slot takes the index the term is about to get, so this must come before the coefficient
    // is appended: terms() is the length of the coefficient list.
    slots_[slot] = result_.terms();
    result_.exponents.insert(result_.exponents.end(), exponents, exponents + n);
    result_.coefficients.push_back(value);
    if (sign < 0) {
      ComplexRational& c = result_.coefficients.back();
      c.re = -c.re;
      c.im = -c.im;
    }
    if (2 * result_.terms() > slots_.size()) grow();
  }

  // The collected terms without those that came to zero, in arrival order.
  LaurentPolynomial finish() {
    // Compacts in place. Cancelled terms had to stay until now, because the slots hold term
    // indices and a later term may bring a cancelled one back at its old position. The result is
    // moved out, so the collector must not be used afterwards.
    const int n = result_.n;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < result_.terms(); ++k) {
      if (is_zero(result_.coefficients[k])) continue;
      if (kept != k) {
        for (int v = 0; v < n; ++v)
          result_.exponents[kept * n + v] = result_.exponents[k * n + v];
        std::swap(result_.coefficients[kept], result_.coefficients[k]);
      }
      ++kept;
    }
    result_.exponents.resize(kept * n);
    result_.coefficients.resize(kept);
    return std::move(result_);
  }

 private:
  static constexpr std::size_t kEmpty = ~std::size_t{0};

  // Mixes the exponents one by one, so their order matters; negative ones enter as their 32-bit
  // pattern. The shift folds the high half into the low bits, the ones the slot mask uses.
  std::size_t hash(const std::int32_t* exponents) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int v = 0; v < result_.n; ++v) {
      h ^= static_cast<std::uint32_t>(exponents[v]);
      h *= 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    return static_cast<std::size_t>(h);
  }

  // Doubles the table and places every term again, since a slot depends on the table size. The
  // collected vectors are all different, so the first empty slot will do without comparing.
  void grow() {
    slots_.assign(2 * slots_.size(), kEmpty);
    for (std::size_t k = 0; k < result_.terms(); ++k) {
      std::size_t slot =
          hash(&result_.exponents[k * result_.n]) & (slots_.size() - 1);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = k;
    }
  }

  LaurentPolynomial result_;
  std::vector<std::size_t> slots_;
  TextPlace place_;
};

// c^power for power >= 0 (c^0 = 1), the cost charged first: |power| times
// the coefficient's size, or 1 for a unit (+-1, +-I).
ComplexRational coefficient_power(const ComplexRational& c, std::int64_t power,
                                  ExpansionBudget& budget,
                                  const TextPlace& place) {
  // The powers of +-1 and +-I do not grow, so even a huge exponent costs 1. Any other coefficient
  // pays by the exponent: 2^10 with its 3 limbs is charged 10 * 4 = 40.
  const bool unit =
      (is_real(c) && abs(c.re) == 1) || (sgn(c.re) == 0 && abs(c.im) == 1);
  charge(budget,
         unit ? 1.0
              : static_cast<double>(power) *
                    static_cast<double>(coefficient_limbs(c) + 1),
         place);
  ComplexRational result;
  result.re = 1;
  result.im = 0;
  if (is_real(c)) {
    const unsigned long e = static_cast<unsigned long>(power);
    mpz_pow_ui(result.re.get_num_mpz_t(), c.re.get_num_mpz_t(), e);
    mpz_pow_ui(result.re.get_den_mpz_t(), c.re.get_den_mpz_t(), e);
    result.re.canonicalize();
    return result;
  }
  ComplexRational square = c;
  ComplexRational scratch;
  mpq_class work;
  // Square and multiply, with square holding c^1, c^2, c^4 and so on. For power 5 the result takes
  // c, skips c^2 and takes c^4. Products go to scratch and are swapped in, because multiply_into
  // may not write to its operands.
  for (std::int64_t e = power; e > 0; e >>= 1) {
    if (e & 1) {
      multiply_into(result, square, scratch, work);
      std::swap(result, scratch);
    }
    // After the last bit another square would not be used, and it would be the largest of all.
    if (e > 1) {
      multiply_into(square, square, scratch, work);
      std::swap(square, scratch);
    }
  }
  return result;
}

// The one term of `a` inverted: negated exponents, 1 / coefficient.
LaurentPolynomial invert_term(const LaurentPolynomial& a,
                              const TextPlace& place) {
  // Needs exactly one term, which the callers check first. The negation runs in 64 bits: the
  // smallest 32-bit exponent has no 32-bit counterpart and is refused as out of range.
  LaurentPolynomial inverse;
  inverse.n = a.n;
  inverse.exponents.resize(a.n);
  for (int v = 0; v < a.n; ++v)
    inverse.exponents[v] =
        checked_exponent(-static_cast<std::int64_t>(a.exponents[v]), place);
  // No stored coefficient is zero, so neither the division by c.re nor the one by norm can meet a
  // zero. For 3 + 4I the norm is 25 and the inverse 3/25 - 4/25 I.
  const ComplexRational& c = a.coefficients[0];
  ComplexRational r;
  if (is_real(c)) {
    r.re = 1 / c.re;
    r.im = 0;
  } else {
    // 1 / (re + im I) = (re - im I) / (re^2 + im^2)
    const mpq_class norm = c.re * c.re + c.im * c.im;
    r.re = c.re / norm;
    r.im = -c.im / norm;
  }
  inverse.coefficients.push_back(std::move(r));
  return inverse;
}

}  // namespace

LaurentPolynomial constant_polynomial(int n, const ComplexRational& value) {
  LaurentPolynomial p;
  p.n = n;
  if (!is_zero(value)) {
    p.exponents.assign(n, 0);
    p.coefficients.push_back(value);
  }
  return p;
}

LaurentPolynomial variable_polynomial(int n, int k) {
  LaurentPolynomial p;
  p.n = n;
  p.exponents.assign(n, 0);
  p.exponents[k] = 1;
  ComplexRational one;
  one.re = 1;
  one.im = 0;
  p.coefficients.push_back(std::move(one));
  return p;
}

LaurentPolynomial add_polynomials(
    const std::vector<const LaurentPolynomial*>& operands,
    const std::vector<int>& signs, ExpansionBudget& budget,
    const TextPlace& place) {
  const int n = operands.empty() ? 0 : operands[0]->n;
  double cost = 0;
  std::size_t terms = 0;
  // Each term is charged n + 1 plus the limbs of its coefficient. The total number of terms also
  // sizes the collector, which therefore does not have to grow during a sum.
  for (const LaurentPolynomial* p : operands) {
    cost += static_cast<double>(p->terms()) * (n + 1) +
            static_cast<double>(total_limbs(*p));
    terms += p->terms();
  }
  charge(budget, cost, place);
  TermCollector collector(n, terms, place);
  for (std::size_t k = 0; k < operands.size(); ++k) {
    const LaurentPolynomial& p = *operands[k];
    for (std::size_t t = 0; t < p.terms(); ++t)
      collector.add(&p.exponents[t * n], p.coefficients[t], signs[k]);
  }
  return collector.finish();
}

LaurentPolynomial multiply_polynomials(const LaurentPolynomial& a,
                                       const LaurentPolynomial& b,
                                       ExpansionBudget& budget,
                                       const TextPlace& place) {
  charge(budget, product_cost(a, b), place);
  const int n = a.n;
  if (a.terms() == 1 && b.terms() == 1) {
    // Two terms: one product, nothing to collect.
    LaurentPolynomial result;
    result.n = n;
    result.exponents.resize(n);
    for (int v = 0; v < n; ++v)
      result.exponents[v] = checked_exponent(
          static_cast<std::int64_t>(a.exponents[v]) + b.exponents[v], place);
    result.coefficients.resize(1);
    mpq_class work;
    multiply_into(a.coefficients[0], b.coefficients[0], result.coefficients[0],
                  work);
    if (is_zero(result.coefficients[0])) {
      result.exponents.clear();
      result.coefficients.clear();
    }
    return result;
  }
  // The size is only a first guess: up to a.terms() * b.terms() different terms can arise, and the
  // collector grows as needed.
  TermCollector collector(n, a.terms() + b.terms(), place);
  std::vector<std::int32_t> exponents(n);
  ComplexRational product;
  mpq_class work;
  // This loop order fixes the term order of the result. (x + 1) * (x - 1) sends x^2, -x, x, -1;
  // the two middle ones cancel, leaving x^2 - 1.
  for (std::size_t i = 0; i < a.terms(); ++i) {
    const std::int32_t* ea = &a.exponents[i * n];
    for (std::size_t j = 0; j < b.terms(); ++j) {
      const std::int32_t* eb = &b.exponents[j * n];
      for (int v = 0; v < n; ++v)
        exponents[v] =
            checked_exponent(static_cast<std::int64_t>(ea[v]) + eb[v], place);
      multiply_into(a.coefficients[i], b.coefficients[j], product, work);
      collector.add(exponents.data(), product, 1);
    }
  }
  return collector.finish();
}

LaurentPolynomial divide_polynomials(const LaurentPolynomial& a,
                                     const LaurentPolynomial& b,
                                     ExpansionBudget& budget,
                                     const TextPlace& place) {
  // Both tests must come before invert_term, which reads the first coefficient and ignores further
  // terms.
  if (b.terms() == 0)
    fail(kErrorInputRejected, kMessagePolyDivisionByZero, place);
  if (b.terms() > 1) {
    fail(kErrorInputRejected,
         fill_values(kMessagePolyDivisionByPolynomial,
                     {std::to_string(b.terms())}),
         place);
  }
  return multiply_polynomials(a, invert_term(b, place), budget, place);
}

LaurentPolynomial power_polynomial(const LaurentPolynomial& a,
                                   std::int64_t power, ExpansionBudget& budget,
                                   const TextPlace& place) {
  const int n = a.n;
  ComplexRational one;
  one.re = 1;
  one.im = 0;
  // Tested before the zero polynomial, so 0^0 gives 1, and only a negative power of zero is a
  // division by zero.
  if (power == 0) return constant_polynomial(n, one);
  if (a.terms() == 0) {
    if (power < 0) fail(kErrorInputRejected, kMessagePolyDivisionByZero, place);
    return a;
  }
  if (a.terms() == 1) {
    LaurentPolynomial inverse;
    if (power < 0) inverse = invert_term(a, place);
    const LaurentPolynomial& base = power < 0 ? inverse : a;
    // For a power within 32 bits, as the Expander passes it, neither this negation nor the product
    // of exponent and power below can overflow 64 bits.
    const std::int64_t e = power < 0 ? -power : power;
    LaurentPolynomial result;
    result.n = n;
    result.exponents.resize(n);
    for (int v = 0; v < n; ++v)
      result.exponents[v] = checked_exponent(base.exponents[v] * e, place);
    result.coefficients.push_back(
        coefficient_power(base.coefficients[0], e, budget, place));
    return result;
  }
  if (power < 0) {
    fail(kErrorInputRejected,
         fill_values(kMessagePolyNegativePower, {std::to_string(a.terms())}),
         place);
  }
  // a^power = (...(a * a) * a ...) * a: each step multiplies by a. Before a
  // step, the steps left are costed at the present size: when that passes
  // the budget the power is refused at once, not after the work.
  LaurentPolynomial result = a;
  for (std::int64_t step = 2; step <= power; ++step) {
    // With power 5 and step 2, four multiplications remain. When their estimate exceeds the
    // budget, charge is certain to fail; otherwise nothing is taken here, and each multiplication
    // pays its own cost.
    const double left =
        static_cast<double>(power - step + 1) * product_cost(result, a);
    if (left > static_cast<double>(budget.left)) charge(budget, left, place);
    result = multiply_polynomials(result, a, budget, place);
  }
  return result;
}

}  // namespace brevanto
