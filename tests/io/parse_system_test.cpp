// The polynomial reader: the exact expansion of accepted systems (terms,
// their order, coefficients, variables), and the number, place and text of
// every kind of rejected one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"

namespace brevanto {
namespace {

// A system as one line: equations separated by "; ", each term as
// "(exponents):coefficient", a complex coefficient as "re|im".
std::string render(const PolynomialSystem& system) {
  // The system's own order of equations and terms is kept and nothing is sorted, so comparing the
  // returned string also checks the order in which the parser lists terms.
  std::string s;
  for (std::size_t i = 0; i < system.supports.size(); ++i) {
    if (i) s += "; ";
    for (std::size_t j = 0; j < system.supports[i].size(); ++j) {
      if (j) s += " ";
      s += "(";
      // Exponents follow the order of system.variables: with variables "x y", the tuple (2,0) is x
      // squared.
      for (std::size_t k = 0; k < system.supports[i][j].size(); ++k)
        s += (k ? "," : "") + std::to_string(system.supports[i][j][k]);
      // Coefficients run parallel to the supports: entry j of equation i belongs to exponent
      // vector j of the same equation.
      const Coefficient& c = system.coefficients[i][j];
      s += "):" + c.real;
      // Both parts are exact decimal or fraction strings, so zero is recognised by its text "0". A
      // real 3/4 prints as "3/4", while -I/500 prints as "0|-1/500", with its zero real part kept.
      if (c.imaginary != "0") s += "|" + c.imaginary;
    }
  }
  return s;
}

// Puts one space between names and none at the ends; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& name : names) s += (s.empty() ? "" : " ") + name;
  return s;
}

// One accepted text: `what` labels a failure, `variables` is compared with joined() and
// `expansion` with render(), both character by character.
struct Accepted {
  const char* what;
  std::string text;
  const char* variables;
  const char* expansion;
};

// Each case goes through parse_system once and is checked as two strings, so a wrong sign, order,
// fraction or variable order shows up as a readable difference.
TEST(ParseSystem, ExpandsExactly) {
  // Some values worked out: 2^3^2 groups as 2^(3^2) = 2^9 = 512, and x^(1+1)^2 is x^4. (1/2)^-3 is
  // 8, so 2^10 minus it leaves 1016. (2 - I)/(1 + 2*I) is -I, shown as "0|-1". In x + y - x + x
  // the term x drops to zero and comes back, yet still stands before y.
  const Accepted cases[] = {
      {"every operator", "x^2 + 3/4*x*y - 1.5; (x - y)**3 - 2e-3*I/y", "x y",
       "(2,0):1 (1,1):3/4 (0,0):-3/2; "
       "(3,0):1 (2,1):-3 (1,2):3 (0,3):-1 (0,-1):0|-1/500"},
      {"terms that cancel", "(x+y)^2 - x^2 - y^2; (x - y)*(x + y) + y^2", "x y",
       "(1,1):2; (2,0):1"},
      {"a cancelled term that returns keeps its first place",
       "x + y - x + x; y*x", "x y", "(1,0):1 (0,1):1; (1,1):1"},
      {"a product lists the left factor's terms first", "(x+1)*(y+2); x*y = 1",
       "x y", "(1,1):1 (1,0):2 (0,1):1 (0,0):2; (1,1):1 (0,0):-1"},
      {"decimals", ".5 + 5. + 1.5E+3*x + 2.50e-1*x; y - 0.001", "x y",
       "(0,0):11/2 (1,0):6001/4; (0,1):1 (0,0):-1/1000"},
      {"quotients", "3/4*x/2 - 1/6; y/3/2", "x y",
       "(1,0):3/8 (0,0):-1/6; (0,1):1/6"},
      {"division by monomials", "x/y + 1/(2*x*y^2); (x^2*y)^-2 - x^-1", "x y",
       "(1,-1):1 (-1,-2):1/2; (-4,-2):1 (-1,0):-1"},
      {"powers group to the right and bind before signs",
       "2^3^2*x - x^(1+1)^2 + (-x)^3; -y^2 + (-y)^2 + y", "x y",
       "(1,0):512 (4,0):-1 (3,0):-1; (0,1):1"},
      {"I is the unit, i a variable",
       "(1+I)^2*x + I*I; (2 - I)/(1 + 2*I)*y + i; i - x", "x y i",
       "(1,0,0):0|2 (0,0,0):-1; (0,1,0):0|-1 (0,0,1):1; (0,0,1):1 (1,0,0):-1"},
      {"declared variables in their order", "variables z, y, x; x + 1; y*x; z",
       "z y x", "(0,0,1):1 (0,0,0):1; (0,1,1):1; (1,0,0):1"},
      {"gfan's form", "Q[x,y]{x^2+2/3*x*y+1, x*y-2}", "x y",
       "(2,0):1 (1,1):2/3 (0,0):1; (1,1):1 (0,0):-2"},
      {"gfan's form, a ';' after", "Q[b, a] {a*b - 1, a}\n;", "b a",
       "(1,1):1 (0,0):-1; (0,1):1"},
      {"comments and CR LF",
       "# header\r\nx + y # first\r\n;\r\nx - y # second, no ';'\r\n# end",
       "x y", "(1,0):1 (0,1):1; (1,0):1 (0,1):-1"},
      {"unary signs", "-(-x) + +y; --y", "x y", "(1,0):1 (0,1):1; (0,1):1"},
      {"coefficients in lowest terms, zero terms gone", "6/4*x + 0*y + 0.0; y",
       "x y", "(1,0):3/2; (0,1):1"},
      {"integers of any length",
       "123456789012345678901234567890*x - 1; y*x/x^2", "x y",
       "(1,0):123456789012345678901234567890 (0,0):-1; (-1,1):1"},
      {"a constant equation", "x*y; 3", "x y", "(1,1):1; (0,0):3"},
      {"exponents at the 32-bit limits",
       "x^2147483647 + x^-2147483648; y^(-2147483647)*y^-1", "x y",
       "(2147483647,0):1 (-2147483648,0):1; (0,-2147483648):1"},
      {"0^0 is 1 and powers of constants", "(y-y)^0*x + 2^10 - (1/2)^-3; y",
       "y x", "(0,1):1 (0,0):1016; (1,0):1"},
  };
  // A rejected case is reported and skipped, so one failure does not hide the results of the cases
  // after it.
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the try block because the comparisons after it still read the system.
    PolynomialSystem system;
    try {
      system = parse_system(c.text);
    } catch (const Error& error) {
      ADD_FAILURE() << error.number() << ": " << error.what();
      continue;
    }
    EXPECT_EQ(joined(system.variables), c.variables);
    EXPECT_EQ(render(system), c.expansion);
  }
}

// One rejected text with the error it must raise. Line and column count from 1, and `fault` is the
// bare message without the place in front of it.
struct Rejected {
  std::string text;
  int number;
  int line;
  int column;
  std::string fault;
};

// Checks the error's separate fields and also the combined what() text. Only ParseError is caught
// here; another exception type leaves the function and fails the whole test.
void expect_rejected(const Rejected& c) {
  // The limit tests pass texts of a thousand characters and more, so only the first 60 go into the
  // trace.
  SCOPED_TRACE(c.text.substr(0, 60));
  try {
    const PolynomialSystem system = parse_system(c.text);
    // Prints the expansion of a text that was wrongly accepted, which shows how the parser read
    // it.
    ADD_FAILURE() << "accepted: " << render(system);
  } catch (const ParseError& error) {
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.line(), c.line);
    EXPECT_EQ(error.column(), c.column);
    EXPECT_EQ(error.fault(), c.fault);
    EXPECT_EQ(std::string(error.what()),
              "line " + std::to_string(c.line) + ", column " +
                  std::to_string(c.column) + ": " + c.fault);
  }
}

TEST(ParseSystem, RejectsWithPlaceAndText) {
  // The column marks the token at fault. For powers, quotients and products that is the operator:
  // in "x^2147483647*x" the '*' stands at column 13. With too many equations it is the first
  // surplus one, in "x; y; x*y" the third at column 7; with too few it is the first surplus
  // variable, in "x*y*z; y" the z at column 5. An unclosed '(' is reported where the ')' was
  // expected, and the message names the opening place.
  const Rejected cases[] = {
      // Syntax.
      {"x @ y", 59, 1, 3, "unexpected character '@'"},
      {"x;\n y\xc3\xa9", 59, 2, 3, "unexpected character byte 0xC3"},
      {"2x; y", 59, 1, 2, "missing operator before 'x' (a product needs '*')"},
      {"1.5.2*x; y", 59, 1, 4,
       "missing operator before number '.2' (a product needs '*')"},
      {"(x + 1)(y); y", 59, 1, 8,
       "missing operator before '(' (a product needs '*')"},
      {"x + (y\n; y", 59, 2, 1, "'(' at line 1, column 5 is not closed"},
      {"x + y); y", 59, 1, 6, "unexpected ')'"},
      {"x;;y", 59, 1, 3, "expected a polynomial, found ';'"},
      {"x * ; y", 59, 1, 5, "expected a number, a variable or '(', found ';'"},
      {"x; y +", 59, 1, 7,
       "expected a number, a variable or '(', found the end of the text"},
      {"x = y = 1; y", 59, 1, 7,
       "expected ';' or the end of the text, found '='"},
      {"Q[x,y]{x, y", 59, 1, 12,
       "expected ',' or '}', found the end of the text"},
      {"Q[x,y] x, y", 59, 1, 8, "expected '{', found 'x'"},
      {"Q[x,y]{x, y} y", 59, 1, 14, "expected the end of the text, found 'y'"},
      {"variables x y; x", 59, 1, 13,
       "expected ',' or the end of the list, found 'y'"},
      {"variables x, 2; x", 59, 1, 14,
       "expected a variable name, found number '2'"},
      // Exponents beyond 32 bits.
      {"x^2147483648; y", 64, 1, 2, "power 2147483648 out of the 32-bit range"},
      {"x^2147483647*x; y", 64, 1, 13,
       "exponent 2147483648 out of the 32-bit range"},
      {"(x^-2147483648)^-1; y", 64, 1, 16,
       "exponent 2147483648 out of the 32-bit range"},
      {"y/x^-2147483648; y", 64, 1, 2,
       "exponent 2147483648 out of the 32-bit range"},
      // No square system.
      {"x; y; x*y", 95, 1, 7,
       "3 equations in 2 variables (x, y): a system needs as many equations "
       "as variables"},
      {"x*y*z; y", 95, 1, 5,
       "2 equations in 3 variables (x, y, z): a system needs as many "
       "equations as variables"},
      {"variables a, b; a*b", 95, 1, 14,
       "1 equation in 2 variables (a, b): a system needs as many equations "
       "as variables"},
      {"1; 2", 95, 1, 1,
       "2 equations in 0 variables: a system needs as many equations as "
       "variables"},
      {"", 95, 1, 1, "no equation"},
      {"# only a comment\n", 95, 2, 1, "no equation"},
      {"Q[x]{}", 95, 1, 7, "no equation"},
      {"x - x; y", 95, 1, 1, "equation 1 is identically zero"},
      {"x;\n  (y+1)^2 - y^2 - 2*y - 1", 95, 2, 3,
       "equation 2 is identically zero"},
      // Division, powers.
      {"x/(x+1); y", 95, 1, 2,
       "division by a polynomial of 2 terms (only a monomial divides)"},
      {"x/(y-y); y", 95, 1, 2, "division by zero"},
      {"x + (y-y)^-2; y", 95, 1, 10, "division by zero"},
      {"(x+y)^-1; y", 95, 1, 6,
       "negative power of a polynomial of 2 terms (only a monomial has an "
       "inverse)"},
      {"x^(1/2); y", 95, 1, 2, "the exponent 1/2 is not an integer"},
      {"x^(2-I); y", 95, 1, 2, "the exponent 2-1*I is not an integer"},
      {"x^y; y", 95, 1, 2, "the exponent is not a constant"},
      // Declarations.
      {"variables x, y; x + z; y", 95, 1, 21, "variable z is not declared"},
      {"Q[x]{y}", 95, 1, 6, "variable y is not declared"},
      {"variables x, x; x; x", 95, 1, 14, "variable x is declared twice"},
      {"variables I, x; x", 95, 1, 11,
       "I is the imaginary unit, not a variable"},
      // Limits.
      {"(x+y+z)^1000000; y; z", 95, 1, 8,
       "expansion too large: more than 33554432 term operations"},
      {"x + (x+1)^100000; y", 95, 1, 10,
       "expansion too large: more than 33554432 term operations"},
      {"3^2147483647*x; y", 95, 1, 2,
       "expansion too large: more than 33554432 term operations"},
      {"1e10001*x; y", 95, 1, 1,
       "decimal exponent out of the range -10000 .. "
       "10000"},
      {"x; y - 2.5e-000000000010001", 95, 1, 8,
       "decimal exponent out of the range -10000 .. 10000"},
  };
  for (const Rejected& c : cases) expect_rejected(c);
}

TEST(ParseSystem, NestingLimitIsExact) {
  const std::string open(999, '(');
  const std::string close(999, ')');
  // 999 parentheses around x are still accepted, and the two equations come back.
  EXPECT_EQ(parse_system(open + "x" + close + "; y").supports.size(), 2u);
  // One more pair makes 1000, and the error falls on the x at column 1001. The parentheses
  // balance, so depth is the only fault.
  expect_rejected({"(" + open + "x)" + close + "; y", 95, 1, 1001,
                   "nested more than 1000 deep"});
  // Signs count towards the same limit as parentheses: after 1000 minus signs the x at column 1001
  // is refused.
  expect_rejected({std::string(1000, '-') + "x; y", 95, 1, 1001,
                   "nested more than 1000 deep"});
}

TEST(ParseSystem, TermLimitIsExact) {
  // (1 + x + ... + x^a) * (1 + y + ... + y^b): (a + 1)(b + 1) distinct terms.
  const auto product = [](int a, int b) {
    // The leading 1 is the term of exponent zero, so the loops from 1 to a and from 1 to b give a
    // + 1 and b + 1 terms.
    std::string s = "(1";
    for (int k = 1; k <= a; ++k) s += "+x^" + std::to_string(k);
    s += ")*(1";
    for (int k = 1; k <= b; ++k) s += "+y^" + std::to_string(k);
    // The second equation "x" makes the system square: two equations in x and y.
    return s + "); x";
  };
  // 1025 * 1024 = 1049600, which is 1024 terms above the limit of 1048576.
  const std::string over = product(1024, 1023);  // 1025 * 1024 > 2^20
  // find() gives the index from 0 of the ')' before the '*'. One step on to the '*' and one more
  // to count from 1 make the + 2.
  expect_rejected({over, 95, 1, static_cast<int>(over.find(")*(")) + 2,
                   "expansion too large: more than 1048576 terms"});
  // 1024 * 1024 = 1048576 terms meet the limit exactly and are accepted, none of them merged or
  // lost.
  EXPECT_EQ(parse_system(product(1023, 1023)).supports[0].size(), 1048576u);
}

}  // namespace
}  // namespace brevanto
