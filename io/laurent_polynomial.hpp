// Exact sparse Laurent polynomials in n variables over the complex
// rationals: the arithmetic of the polynomial reader.
//
// A polynomial keeps its terms in the order in which they first arose (see
// parse_system in brevanto.hpp); like terms are always collected and no
// coefficient is zero. Every operation takes the expansion budget and the
// place (line, column) of its operator in the text: a fault stops the
// operation with ParseError at that place.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

namespace brevanto {

// An exact complex rational re + im * I.
struct ComplexRational {
  mpq_class re;
  mpq_class im;
};

// t terms in n variables. exponents: t x n, term-major (term k's exponents
// are exponents[k * n .. k * n + n - 1], 0-based); coefficients: t values,
// none zero. The zero polynomial has no terms.
struct LaurentPolynomial {
  int n = 0;
  std::vector<std::int32_t> exponents;
  std::vector<ComplexRational> coefficients;

  std::size_t terms() const { return coefficients.size(); }
};

// The place of an operator in the text (1-based line and column).
struct TextPlace {
  int line = 1;
  int column = 1;
};

// The work left to the expansion of one text, in term operations (see
// kExpansionBudget); every operation draws on it before it works.
struct ExpansionBudget {
  std::int64_t left = 0;
};

// The constant `value` (no term when it is zero).
LaurentPolynomial constant_polynomial(int n, const ComplexRational& value);

// The variable of index k (0-based): one term, coefficient 1.
LaurentPolynomial variable_polynomial(int n, int k);

// sum_k signs[k] * operands[k] (signs +1 or -1), terms collected in operand
// order.
LaurentPolynomial add_polynomials(
    const std::vector<const LaurentPolynomial*>& operands,
    const std::vector<int>& signs, ExpansionBudget& budget,
    const TextPlace& place);

// a * b.
LaurentPolynomial multiply_polynomials(const LaurentPolynomial& a,
                                       const LaurentPolynomial& b,
                                       ExpansionBudget& budget,
                                       const TextPlace& place);

// a / b, where b is one term (a monomial with its coefficient).
LaurentPolynomial divide_polynomials(const LaurentPolynomial& a,
                                     const LaurentPolynomial& b,
                                     ExpansionBudget& budget,
                                     const TextPlace& place);

// a^power; a negative power only of a single term.
LaurentPolynomial power_polynomial(const LaurentPolynomial& a,
                                   std::int64_t power, ExpansionBudget& budget,
                                   const TextPlace& place);

}  // namespace brevanto
