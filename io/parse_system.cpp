// parse_system: a polynomial system as text to variables, supports and
// exact coefficients.
//
// Three stages. The lexer cuts the text into tokens, each with its place.
// The parser checks the whole text's syntax and builds one expression tree
// per equation (sums and products are n-ary nodes, so only parentheses,
// unary signs and powers deepen the tree, and they are capped); it assigns
// the variables their indices. Only then, with the system's shape known and
// checked, the trees are expanded exactly (io/laurent_polynomial.hpp).
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "io/laurent_polynomial.hpp"

namespace brevanto {

ParseError::ParseError(int number, const std::string& fault, int line,
                       int column)
    : Error(number, "line " + std::to_string(line) + ", column " +
                        std::to_string(column) + ": " + fault),
      line_(line),
      column_(column),
      fault_(fault) {}

namespace {

// The kinds of token the parser tells apart. Blanks and comments leave no token, and kEnd closes
// every list, so the parser can look at the current token without testing for the end of the
// vector.
enum class Tok {
  kNumber,
  kName,
  kImaginary,  // I
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kPower,  // ^ or **
  kLeft,
  kRight,
  kSemicolon,
  kComma,
  kEquals,
  kLeftBracket,
  kRightBracket,
  kLeftBrace,
  kRightBrace,
  kEnd,
};

// A token refers to its characters by offset and length instead of copying them, so the text must
// outlive the tokens. kEnd has length 0.
struct Token {
  Tok kind = Tok::kEnd;
  TextPlace place;
  std::size_t begin = 0;  // byte offset of the token in the text
  std::size_t length = 0;
};

[[noreturn]] void fail(int number, const std::string& fault,
                       const TextPlace& place) {
  throw ParseError(number, fault, place.line, place.column);
}

bool is_name_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A character of the text as messages show it: 'c', or its byte value.
std::string describe_character(char c) {
  // The cast to unsigned keeps bytes above 127 from becoming negative, which would break both the
  // comparison and the index into hex. A tilde is shown in quotes, the byte 200 as "byte 0xC8".
  const unsigned char u = static_cast<unsigned char>(c);
  if (u > 32 && u < 127) return std::string("'") + c + "'";
  static const char* hex = "0123456789ABCDEF";
  return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Cuts the text into tokens; the last is kEnd, placed after the last byte.
// Blanks, tabs, CR and LF separate tokens; '#' starts a comment that runs
// to the end of the line.
std::vector<Token> cut_tokens(const std::string& text) {
  std::vector<Token> tokens;
  tokens.reserve(text.size() / 4 + 1);
  int line = 1;
  std::size_t line_start = 0;
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (true) {
    while (i < size) {
      const char c = text[i];
      if (c == '\n') {
        ++line;
        // Only LF starts a new line; the CR of a CR LF pair is skipped as a blank, so both line
        // endings give the same line numbers.
        line_start = ++i;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        while (i < size && text[i] != '\n') ++i;
      } else {
        break;
      }
    }
    Token token;
    token.begin = i;
    // Columns count bytes from the start of the line, beginning at 1; a tab is one column. In "x",
    // LF, two blanks, "y", the y is at offset 4 and the line starts at 2, which gives column 3.
    token.place = {line, static_cast<int>(i - line_start + 1)};
    if (i == size) {
      tokens.push_back(token);
      return tokens;
    }
    const char c = text[i];
    const char next = i + 1 < size ? text[i + 1] : '\0';
    std::size_t end = i + 1;
    // Accepts 2, 2.5, 2. and .5, but a point without a digit on either side falls through to the
    // unknown characters. Signs are not part of a number; they become tokens of their own.
    if (is_digit(c) || (c == '.' && is_digit(next))) {
      token.kind = Tok::kNumber;
      end = i;
      while (end < size && is_digit(text[end])) ++end;
      if (end < size && text[end] == '.') {
        ++end;
        while (end < size && is_digit(text[end])) ++end;
      }
      // An exponent only where digits follow the e (and its sign): "2e"
      // is the number 2 and the name e.
      if (end < size && (text[end] == 'e' || text[end] == 'E')) {
        // d looks ahead without moving end, so when no digit follows, the number stops before the
        // e and the e is read again as the start of a name.
        std::size_t d = end + 1;
        if (d < size && (text[d] == '+' || text[d] == '-')) ++d;
        if (d < size && is_digit(text[d])) {
          end = d;
          while (end < size && is_digit(text[end])) ++end;
        }
      }
    } else if (is_name_start(c)) {
      while (end < size && (is_name_start(text[end]) || is_digit(text[end])))
        ++end;
      token.kind = end - i == 1 && c == 'I' ? Tok::kImaginary : Tok::kName;
    } else {
      switch (c) {
        case '+':
          token.kind = Tok::kPlus;
          break;
        case '-':
          token.kind = Tok::kMinus;
          break;
        case '*':
          // Two stars in a row are taken together as a power, so x**2 and x^2 give the same kinds
          // of token.
          token.kind = next == '*' ? Tok::kPower : Tok::kStar;
          if (next == '*') end = i + 2;
          break;
        case '/':
          token.kind = Tok::kSlash;
          break;
        case '^':
          token.kind = Tok::kPower;
          break;
        case '(':
          token.kind = Tok::kLeft;
          break;
        case ')':
          token.kind = Tok::kRight;
          break;
        case ';':
          token.kind = Tok::kSemicolon;
          break;
        case ',':
          token.kind = Tok::kComma;
          break;
        case '=':
          token.kind = Tok::kEquals;
          break;
        case '[':
          token.kind = Tok::kLeftBracket;
          break;
        case ']':
          token.kind = Tok::kRightBracket;
          break;
        case '{':
          token.kind = Tok::kLeftBrace;
          break;
        case '}':
          token.kind = Tok::kRightBrace;
          break;
        default:
          fail(kErrorSyntax,
               fill_values(kMessagePolyCharacter, {describe_character(c)}),
               token.place);
      }
    }
    token.length = end - i;
    tokens.push_back(token);
    i = end;
  }
}

enum class NodeKind {
  kNumber,
  kVariable,
  kImaginary,
  kSum,
  kProduct,
  kNegate,
  kPower
};

// An operand of a node: the child node, its sign (kSum: +1 or -1;
// kProduct: +1 multiplies, -1 divides) and the place of the operator before
// it (of the node's first operator for the first operand).
struct Operand {
  int node = -1;
  int sign = 1;
  TextPlace place;
};

// One node of an expression tree; its operands are operands[first ..
// first + count - 1] of the parser's flat list (0-based). kNumber: `index`
// is its token; kVariable: `index` is the variable (0-based); kSum and
// kProduct: two or more operands; kNegate: one; kPower: base and exponent,
// `place` the operator's.
struct Node {
  NodeKind kind = NodeKind::kNumber;
  TextPlace place;
  int index = -1;
  int first = 0;
  int count = 0;
};

// One equation as the index of its root node in the parser's node list. An equation with two sides
// has the difference of the sides as its root.
struct Equation {
  int root = -1;
  TextPlace place;  // its first token
};

// Recursive descent over the tokens, one method per grammar level, each returning the index of its
// node. Indices are used instead of pointers because the nodes sit in a growing vector. A child is
// finished before its parent is added, so it always has the smaller index. The first fault throws,
// which ends the parse, so no method has to restore at_ or depth_ after an error. The text is held
// by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::string& text, std::vector<Token> tokens)
      : text_(text), tokens_(std::move(tokens)) {
    // Every node uses up at least one token of its own and is the operand of at most one other, so
    // the number of tokens bounds both lists.
    nodes_.reserve(tokens_.size());
    operands_.reserve(tokens_.size());
  }

  void parse() {
    // Looking at tokens_[1] is allowed only after the first token proved to be a name, since kEnd
    // then still follows. The second token decides the form: Q and variables remain usable as
    // variable names, as in "Q + 1" or "variables * 2".
    const Token& first = tokens_[0];
    if (first.kind == Tok::kName && spelled(first) == "Q" &&
        tokens_[1].kind == Tok::kLeftBracket) {
      parse_ring_form();
      return;
    }
    if (first.kind == Tok::kName && spelled(first) == "variables" &&
        (tokens_[1].kind == Tok::kName || tokens_[1].kind == Tok::kImaginary)) {
      ++at_;
      parse_names(Tok::kSemicolon);
      ++at_;
    }
    // The semicolon after the last equation is optional. An empty text passes with no equation,
    // which read_system then refuses, whereas a second semicolon in a row fails in parse_equation.
    while (peek().kind != Tok::kEnd) {
      parse_equation();
      if (peek().kind == Tok::kSemicolon) {
        ++at_;
      } else if (peek().kind != Tok::kEnd) {
        unexpected_after_polynomial("';' or the end of the text");
      }
    }
  }

  const std::vector<std::string>& variables() const { return names_; }
  const std::vector<TextPlace>& variable_places() const { return name_places_; }
  const std::vector<Equation>& equations() const { return equations_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  const Operand& operand(const Node& node, int k) const {
    return operands_[node.first + k];
  }
  TextPlace end_place() const { return tokens_.back().place; }
  const Token& token(int index) const { return tokens_[index]; }
  std::string spelled(const Token& token) const {
    return text_.substr(token.begin, token.length);
  }

 private:
  const Token& peek() const { return tokens_[at_]; }

  std::string describe(const Token& token) const {
    if (token.kind == Tok::kEnd) return "the end of the text";
    std::string s = spelled(token);
    // Keeps long spellings out of messages: 37 characters and three points make 40.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return (token.kind == Tok::kNumber ? "number '" : "'") + s + "'";
  }

  [[noreturn]] void expected(const std::string& what) const {
    fail(kErrorSyntax,
         fill_values(kMessagePolyExpected, {what, describe(peek())}),
         peek().place);
  }

  void expect(Tok kind, const char* what) {
    if (peek().kind != kind) expected(what);
    ++at_;
  }

  static bool starts_primary(Tok kind) {
    return kind == Tok::kNumber || kind == Tok::kName ||
           kind == Tok::kImaginary || kind == Tok::kLeft;
  }

  // The token after a complete polynomial is not the separator `what`.
  [[noreturn]] void unexpected_after_polynomial(const std::string& what) {
    // The start of another operand means that an operator was left out: "2x" is cut into the
    // number 2 and the name x, and there is no implied multiplication.
    if (starts_primary(peek().kind)) {
      fail(kErrorSyntax,
           fill_values(kMessagePolyMissingOperator, {describe(peek())}),
           peek().place);
    }
    // Every matched parenthesis was consumed by parse_primary, so a closing one seen here has no
    // partner.
    if (peek().kind == Tok::kRight) {
      fail(kErrorSyntax, fill_values(kMessagePolyToken, {describe(peek())}),
           peek().place);
    }
    expected(what);
  }

  // Declared names, separated by commas, up to (not past) `end`.
  void parse_names(Tok end) {
    // From here on variable_index refuses names that are not in the list. Indices follow the order
    // of the list, and a declared name counts as a variable even when no equation uses it.
    declared_ = true;
    while (true) {
      const Token& token = peek();
      if (token.kind == Tok::kImaginary)
        fail(kErrorInputRejected, kMessagePolyImaginaryUnit, token.place);
      if (token.kind != Tok::kName) expected("a variable name");
      const std::string name = spelled(token);
      if (index_.count(name)) {
        fail(kErrorInputRejected,
             fill_values(kMessagePolyDeclaredTwice, {name}), token.place);
      }
      index_[name] = static_cast<int>(names_.size());
      names_.push_back(name);
      name_places_.push_back(token.place);
      ++at_;
      if (peek().kind == end) return;
      if (peek().kind != Tok::kComma) expected("',' or the end of the list");
      ++at_;
    }
  }

  // Q[x, y, z] {p1, p2, p3}, then an optional ';'.
  void parse_ring_form() {
    // Steps over Q and the opening bracket, which parse() has already recognised.
    at_ = 2;
    parse_names(Tok::kRightBracket);
    ++at_;
    expect(Tok::kLeftBrace, "'{'");
    // An empty pair of braces is valid syntax and leaves no equation. After a comma, however,
    // another equation must follow.
    if (peek().kind != Tok::kRightBrace) {
      while (true) {
        parse_equation();
        if (peek().kind == Tok::kRightBrace) break;
        if (peek().kind != Tok::kComma)
          unexpected_after_polynomial("',' or '}'");
        ++at_;
      }
    }
    ++at_;
    if (peek().kind == Tok::kSemicolon) ++at_;
    if (peek().kind != Tok::kEnd) expected("the end of the text");
  }

  int add_node(Node node) {
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
  }

  // A node whose operands are those pushed on the stack since `base`: they
  // move to the flat list (the stack lets nested nodes push theirs first).
  int add_node(NodeKind kind, const TextPlace& place, std::size_t base) {
    // In "x - 2*y" the sum pushes x, then the product pushes 2 and y above it, moves them to
    // operands_[0..1] and cuts the stack back to x. The sum then pushes the product and moves its
    // own two to operands_[2..3]. Each node's operands thus lie side by side, and every parse
    // method leaves the stack as high as it found it.
    Node node;
    node.kind = kind;
    node.place = place;
    node.first = static_cast<int>(operands_.size());
    node.count = static_cast<int>(stack_.size() - base);
    operands_.insert(operands_.end(), stack_.begin() + base, stack_.end());
    stack_.resize(base);
    return add_node(node);
  }

  void parse_equation() {
    Equation equation;
    equation.place = peek().place;
    // Tested here only to name the whole polynomial in the message; without it an empty equation
    // would be reported by parse_primary as a missing number, variable or parenthesis.
    if (!starts_primary(peek().kind) && peek().kind != Tok::kPlus &&
        peek().kind != Tok::kMinus) {
      expected("a polynomial");
    }
    const int lhs = parse_sum();
    equation.root = lhs;
    if (peek().kind == Tok::kEquals) {
      // Turns lhs = rhs into the sum lhs - rhs, so "x = 2" expands like "x - 2". Only one equals
      // sign is taken; a second one is left for the caller, which reports it as an unexpected
      // token.
      const TextPlace place = peek().place;
      ++at_;
      const std::size_t base = stack_.size();
      stack_.push_back({lhs, 1, place});
      const int rhs = parse_sum();
      stack_.push_back({rhs, -1, place});
      equation.root = add_node(NodeKind::kSum, place, base);
    }
    equations_.push_back(equation);
  }

  // sum := term (('+' | '-') term)*
  int parse_sum() {
    const int first = parse_term();
    // A single term needs no sum node; its own index is passed up. parse_term does the same, so a
    // lone x in parentheses still ends as one node.
    if (peek().kind != Tok::kPlus && peek().kind != Tok::kMinus) return first;
    const TextPlace place = peek().place;
    const std::size_t base = stack_.size();
    stack_.push_back({first, 1, place});
    while (peek().kind == Tok::kPlus || peek().kind == Tok::kMinus) {
      // The sign and the place must be saved before moving on, because they belong to the operator
      // and parse_term advances past it. Subtraction is stored as sign -1, which keeps a - b - c
      // one node with three operands.
      const Operand next{-1, peek().kind == Tok::kPlus ? 1 : -1, peek().place};
      ++at_;
      const int child = parse_term();
      stack_.push_back({child, next.sign, next.place});
    }
    return add_node(NodeKind::kSum, place, base);
  }

  // term := unary (('*' | '/') unary)*
  int parse_term() {
    const int first = parse_unary();
    if (peek().kind != Tok::kStar && peek().kind != Tok::kSlash) return first;
    const TextPlace place = peek().place;
    const std::size_t base = stack_.size();
    stack_.push_back({first, 1, place});
    // Products are also one flat node, so a long chain of factors does not deepen the tree. The
    // order is kept, and it matters: a / b * c is worked out from the left as (a / b) * c.
    while (peek().kind == Tok::kStar || peek().kind == Tok::kSlash) {
      const Operand next{-1, peek().kind == Tok::kStar ? 1 : -1, peek().place};
      ++at_;
      const int child = parse_unary();
      stack_.push_back({child, next.sign, next.place});
    }
    return add_node(NodeKind::kProduct, place, base);
  }

  // unary := ('+' | '-') unary | power; every level of nesting passes here.
  int parse_unary() {
    // Parentheses, signs and exponents all recurse through this method, so the cap limits the
    // recursion of the parser and, since the tree is no deeper than its nesting allows, that of
    // Expander::expand too. The counter goes down again on return, so operands side by side do not
    // add up.
    if (++depth_ > kPolynomialMaxNesting) {
      fail(kErrorInputRejected,
           fill_values(kMessagePolyNesting,
                       {std::to_string(kPolynomialMaxNesting)}),
           peek().place);
    }
    int result;
    // A plus sign changes nothing and leaves no node, but it still uses a level of nesting.
    if (peek().kind == Tok::kPlus) {
      ++at_;
      result = parse_unary();
    } else if (peek().kind == Tok::kMinus) {
      const TextPlace place = peek().place;
      ++at_;
      // The operand is parsed with its power before the sign applies, so -x^2 means -(x^2).
      const int child = parse_unary();
      const std::size_t base = stack_.size();
      stack_.push_back({child, -1, place});
      result = add_node(NodeKind::kNegate, place, base);
    } else {
      result = parse_power();
    }
    --depth_;
    return result;
  }

  // power := primary (('^' | '**') unary)?: right-associative, and the
  // exponent may carry a sign (x^-1).
  int parse_power() {
    const int base = parse_primary();
    if (peek().kind != Tok::kPower) return base;
    const TextPlace place = peek().place;
    ++at_;
    // Reading the exponent as a unary makes x^2^3 mean x^(2^3) = x^8. It also means that a product
    // in an exponent needs parentheses: x^2*y is (x^2)*y.
    const int exponent = parse_unary();
    const std::size_t first = stack_.size();
    stack_.push_back({base, 1, place});
    stack_.push_back({exponent, 1, place});
    return add_node(NodeKind::kPower, place, first);
  }

  // primary := number | I | name | '(' sum ')'
  int parse_primary() {
    const Token& token = peek();
    Node node;
    node.place = token.place;
    switch (token.kind) {
      case Tok::kNumber:
        check_number(token);
        node.kind = NodeKind::kNumber;
        // The node keeps the token's index; the digits are turned into a value only when the tree
        // is expanded.
        node.index = static_cast<int>(at_);
        ++at_;
        return add_node(std::move(node));
      case Tok::kImaginary:
        node.kind = NodeKind::kImaginary;
        ++at_;
        return add_node(std::move(node));
      case Tok::kName: {
        node.kind = NodeKind::kVariable;
        node.index = variable_index(token);
        ++at_;
        return add_node(std::move(node));
      }
      case Tok::kLeft: {
        const TextPlace open = token.place;
        ++at_;
        // Parentheses leave no node of their own; the index of what they enclose is returned, and
        // the tree's shape alone carries the grouping.
        const int inner = parse_sum();
        if (peek().kind != Tok::kRight) {
          if (starts_primary(peek().kind)) {
            fail(kErrorSyntax,
                 fill_values(kMessagePolyMissingOperator, {describe(peek())}),
                 peek().place);
          }
          // These tokens can only stand after a complete polynomial, so the parenthesis was never
          // closed. The message names where it was opened, while the error's place is where the
          // closing one was missed.
          if (peek().kind == Tok::kEnd || peek().kind == Tok::kSemicolon ||
              peek().kind == Tok::kComma || peek().kind == Tok::kRightBrace) {
            fail(kErrorSyntax,
                 fill_values(
                     kMessagePolyUnclosed,
                     {std::to_string(open.line), std::to_string(open.column)}),
                 peek().place);
          }
          expected("')'");
        }
        ++at_;
        return inner;
      }
      default:
        expected("a number, a variable or '('");
    }
  }

  int variable_index(const Token& token) {
    const std::string name = spelled(token);
    // Without a declaration a name gets the next free index when it first appears, so in "y + x" y
    // is variable 0 and x is variable 1. names_, name_places_ and index_ must grow together, since
    // an index is a position in the first two.
    const auto found = index_.find(name);
    if (found != index_.end()) return found->second;
    if (declared_) {
      fail(kErrorInputRejected, fill_values(kMessagePolyUndeclared, {name}),
           token.place);
    }
    index_[name] = static_cast<int>(names_.size());
    names_.push_back(name);
    name_places_.push_back(token.place);
    return index_[name];
  }

  // A decimal exponent beyond kDecimalExponentLimit is refused here, before
  // any expansion.
  void check_number(const Token& token) const {
    // Searches the token for its exponent; a number without one needs no check. The lexer takes an
    // e into a number only when digits follow, so reading past the e and its sign stays within the
    // token.
    std::size_t e = token.begin;
    const std::size_t end = token.begin + token.length;
    while (e < end && text_[e] != 'e' && text_[e] != 'E') ++e;
    if (e == end) return;
    ++e;
    if (text_[e] == '+' || text_[e] == '-') ++e;
    while (e < end && text_[e] == '0') ++e;
    // Leading zeros are skipped first, so 1e0005 is accepted. The test on the digit count comes
    // before stoi, which then sees at most 5 digits and cannot overflow. The sign was skipped, so
    // the limit holds for large and small exponents alike.
    if (end - e > 5 || (end > e && std::stoi(text_.substr(e, end - e)) >
                                       kDecimalExponentLimit)) {
      const std::string limit = std::to_string(kDecimalExponentLimit);
      fail(kErrorInputRejected,
           fill_values(kMessagePolyDecimalExponent, {limit, limit}),
           token.place);
    }
  }

  // A reference to the caller's string, not a copy; token offsets point into it.
  const std::string& text_;
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  // Levels of parse_unary now active, compared with kPolynomialMaxNesting.
  int depth_ = 0;
  bool declared_ = false;
  std::vector<std::string> names_;
  std::vector<TextPlace> name_places_;
  std::unordered_map<std::string, int> index_;
  std::vector<Equation> equations_;
  std::vector<Node> nodes_;
  std::vector<Operand> operands_;
  std::vector<Operand> stack_;  // operands of the nodes being parsed
};

// The value of a number token, exactly: digits, an optional fraction, an
// optional exponent (already within kDecimalExponentLimit).
mpq_class number_value(const std::string& spelling) {
  // 12.50e-1 collects the digits 1250; the fraction brings scale to -2 and the exponent to -3, so
  // the value is 1250 / 1000 = 5/4. No binary floating point is involved, so 0.1 is exactly 1/10.
  std::string digits;
  std::size_t i = 0;
  long scale = 0;  // value = digits * 10^scale
  while (i < spelling.size() && is_digit(spelling[i])) digits += spelling[i++];
  if (i < spelling.size() && spelling[i] == '.') {
    ++i;
    while (i < spelling.size() && is_digit(spelling[i])) {
      digits += spelling[i++];
      --scale;
    }
  }
  // What is left begins with the e, so i + 1 skips it; stol reads the sign along with the digits.
  if (i < spelling.size()) scale += std::stol(spelling.substr(i + 1));
  // The base is given explicitly, so leading zeros do not select another one: 010 is ten.
  mpq_class value(mpz_class(digits.empty() ? "0" : digits, 10));
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10,
                static_cast<unsigned long>(scale < 0 ? -scale : scale));
  if (scale < 0) {
    value /= power;
  } else {
    value *= power;
  }
  return value;
}

std::string coefficient_text(const ComplexRational& c) {
  if (sgn(c.im) == 0) return c.re.get_str();
  std::string s = sgn(c.re) != 0 ? c.re.get_str() : "";
  const std::string im = c.im.get_str();
  if (!s.empty() && im[0] != '-') s += "+";
  return s + im + "*I";
}

// Expands the trees of a parsed text.
class Expander {
 public:
  Expander(const Parser& parser, int n) : parser_(parser), n_(n) {
    budget_.left = kExpansionBudget;
  }

  LaurentPolynomial expand(int node_index) {
    const Node& node = parser_.nodes()[node_index];
    switch (node.kind) {
      case NodeKind::kNumber: {
        ComplexRational c;
        c.re = number_value(parser_.spelled(parser_.token(node.index)));
        c.im = 0;
        return constant_polynomial(n_, c);
      }
      case NodeKind::kImaginary: {
        ComplexRational c;
        c.re = 0;
        c.im = 1;
        return constant_polynomial(n_, c);
      }
      case NodeKind::kVariable:
        return variable_polynomial(n_, node.index);
      case NodeKind::kNegate: {
        const LaurentPolynomial inner = expand(parser_.operand(node, 0).node);
        // Negation is a sum of one operand with sign -1, so it is charged to the budget like any
        // other sum.
        return add_polynomials({&inner}, {-1}, budget_, node.place);
      }
      case NodeKind::kSum: {
        std::vector<LaurentPolynomial> operands;
        std::vector<int> signs;
        operands.reserve(node.count);
        for (int k = 0; k < node.count; ++k) {
          operands.push_back(expand(parser_.operand(node, k).node));
          signs.push_back(parser_.operand(node, k).sign);
        }
        // The pointers are taken only after the last operand is in place, so no growth of the
        // vector can invalidate them.
        std::vector<const LaurentPolynomial*> pointers;
        for (const LaurentPolynomial& p : operands) pointers.push_back(&p);
        return add_polynomials(pointers, signs, budget_, node.place);
      }
      case NodeKind::kProduct: {
        // Combines from left to right, and each step reports faults at its own operator, so in a /
        // b / c a zero c is reported at the second slash.
        LaurentPolynomial result = expand(parser_.operand(node, 0).node);
        for (int k = 1; k < node.count; ++k) {
          const Operand& operand = parser_.operand(node, k);
          const LaurentPolynomial factor = expand(operand.node);
          result =
              operand.sign < 0
                  ? divide_polynomials(result, factor, budget_, operand.place)
                  : multiply_polynomials(result, factor, budget_,
                                         operand.place);
        }
        return result;
      }
      case NodeKind::kPower: {
        // The base is expanded even when the exponent turns out to be 0, so a fault inside it is
        // still reported, and before any fault in the exponent.
        const LaurentPolynomial base = expand(parser_.operand(node, 0).node);
        const std::int64_t power = power_value(node);
        return power_polynomial(base, power, budget_, node.place);
      }
    }
    return LaurentPolynomial{};
  }

 private:
  // The exponent of a power node: an integer constant of 32 bits.
  std::int64_t power_value(const Node& node) {
    // The exponent may be any expression that comes down to an integer: x^(1 + 1) and x^(4/2) are
    // both x^2. One that cancels completely, as in x^(y - y), has no terms and means 0.
    const LaurentPolynomial e = expand(parser_.operand(node, 1).node);
    if (e.terms() == 0) return 0;
    // One term is not enough, since y is one term too; all of its exponents must also be zero.
    bool constant = e.terms() == 1;
    for (int v = 0; v < n_ && constant; ++v) constant = e.exponents[v] == 0;
    if (!constant)
      fail(kErrorInputRejected, kMessagePolyExponentNotConstant, node.place);
    const ComplexRational& c = e.coefficients[0];
    // Values are kept in lowest terms, so a denominator other than 1 means a true fraction: 1/2 is
    // refused, while 4/2 has already become 2.
    if (sgn(c.im) != 0 || c.re.get_den() != 1) {
      fail(kErrorInputRejected,
           fill_values(kMessagePolyExponentNotInteger, {coefficient_text(c)}),
           node.place);
    }
    const mpz_class& value = c.re.get_num();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      fail(kErrorConversion,
           fill_values(kMessagePolyPowerRange, {value.get_str()}), node.place);
    }
    // The value was just found to be within 32 bits, so it fits in the long that get_si returns.
    return value.get_si();
  }

  const Parser& parser_;
  int n_;
  ExpansionBudget budget_;
};

// "3 equations", "1 variable (x)".
std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string listed(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Eight names are listed in full; a ninth is replaced by the points, which keeps the message
    // short.
    if (k == 8) return s + ", ...";
    s += (k ? ", " : "") + names[k];
  }
  return s;
}

// Parses the whole text before expanding any of it, so syntax faults and a wrong number of
// equations are reported without costly arithmetic. Equations are then expanded in text order, and
// the first fault ends the call without a partial result.
PolynomialSystem read_system(const std::string& text) {
  Parser parser(text, cut_tokens(text));
  parser.parse();
  const std::vector<Equation>& equations = parser.equations();
  const std::vector<std::string>& names = parser.variables();
  if (equations.empty())
    fail(kErrorInputRejected, kMessagePolyNoEquation, parser.end_place());
  if (equations.size() != names.size()) {
    // At the first equation past the variables, or the first variable past
    // the equations.
    const TextPlace place = equations.size() > names.size()
                                ? equations[names.size()].place
                                : parser.variable_places()[equations.size()];
    std::string variables = counted(names.size(), "variable");
    if (!names.empty()) variables += " (" + listed(names) + ")";
    fail(kErrorInputRejected,
         fill_values(kMessagePolyNotSquare,
                     {counted(equations.size(), "equation"), variables}),
         place);
  }
  // At least 1 here, because there is an equation and the counts agree; the polynomial code can
  // therefore take the address of a term's first exponent.
  const int n = static_cast<int>(names.size());
  PolynomialSystem system;
  system.variables = names;
  Expander expander(parser, n);
  for (std::size_t i = 0; i < equations.size(); ++i) {
    const LaurentPolynomial p = expander.expand(equations[i].root);
    // Catches equations whose terms all cancel, such as "x - x" or "x = x", which would leave an
    // empty support. The message counts equations from 1.
    if (p.terms() == 0) {
      fail(kErrorInputRejected,
           fill_values(kMessagePolyZero, {std::to_string(i + 1)}),
           equations[i].place);
    }
    Support support(p.terms());
    std::vector<Coefficient> coefficients(p.terms());
    // Point t of the support and coefficient t describe the same term, so the two lists must keep
    // the same order. Coefficients go out as strings such as "-3/2", which keeps them exact; a
    // real one has the imaginary part "0".
    for (std::size_t t = 0; t < p.terms(); ++t) {
      support[t].assign(p.exponents.begin() + t * n,
                        p.exponents.begin() + (t + 1) * n);
      coefficients[t].real = p.coefficients[t].re.get_str();
      coefficients[t].imaginary = p.coefficients[t].im.get_str();
    }
    system.supports.push_back(std::move(support));
    system.coefficients.push_back(std::move(coefficients));
  }
  return system;
}

}  // namespace

PolynomialSystem parse_system(const std::string& text) {
  // Turns the standard library's two signs of exhausted memory, a failed allocation and a
  // container asked to exceed its maximum size, into the library's own error. A ParseError matches
  // neither handler and passes through with its place.
  try {
    return read_system(text);
  } catch (const std::bad_alloc&) {
    throw Error(kErrorNoMemory, kMessageNoMemory);
  } catch (const std::length_error&) {
    throw Error(kErrorNoMemory, kMessageNoMemory);
  }
}

}  // namespace brevanto
