#include "io/read_support_file.hpp"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {

LocatedError::LocatedError(int number, const std::string& message, int line,
                           int column, std::string detail)
    : Error(number, message),
      line_(line),
      column_(column),
      detail_(std::move(detail)) {}

namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One value of a line: its text and its column (1-based).
struct Token {
  std::string_view text;
  int column = 0;
};

// The lines of a text, one at a time: the content before any '#' (and
// before the CR of a CR LF end), split at blanks and tabs.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text) {}

  // The next line that holds a value, its tokens into `tokens`; false at
  // the end of the text.
  bool next(std::vector<Token>& tokens) {
    std::string_view line;
    while (next_content(line)) {
      split(line, tokens);
      if (!tokens.empty()) return true;
    }
    return false;
  }

  // The content of the next line, whatever it holds; false at the end of
  // the text.
  bool next_content(std::string_view& line) {
    if (from_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', from_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(from_, end - from_);
    from_ = end + 1;
    ++line_number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    return true;
  }

  // The tokens of the current line's content.
  void split(std::string_view line, std::vector<Token>& tokens) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && is_blank(line[i])) ++i;
      const std::size_t start = i;
      while (i < line.size() && !is_blank(line[i])) ++i;
      if (i > start) {
        tokens.push_back(
            {line.substr(start, i - start), static_cast<int>(start) + 1});
      }
    }
    content_end_ = static_cast<int>(line.size()) + 1;
  }

  int line() const { return line_number_; }
  // The column just past the content of the current line.
  int content_end() const { return content_end_; }

  // The line and column just past the last byte of the text.
  void end_position(int& line, int& column) const {
    line = 1;
    std::size_t last = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        last = i + 1;
      }
    }
    column = static_cast<int>(text_.size() - last) + 1;
  }

 private:
  std::string_view text_;
  std::size_t from_ = 0;
  int line_number_ = 0;
  int content_end_ = 1;
};

// The n values of a plain point line, read in one pass: values of an
// optional sign and 1 to 10 digits within 32 bits, apart by blanks and
// tabs. 1 when the line is that, 0 when it holds no value, -1 for anything
// else (the general reading then takes the line, with its diagnostics).
int plain_values(std::string_view line, int n, std::int32_t* out) {
  const std::size_t size = line.size();
  std::size_t i = 0;
  int count = 0;
  while (true) {
    while (i < size && is_blank(line[i])) ++i;
    if (i == size) break;
    if (count == n) return -1;
    const bool negative = line[i] == '-';
    if (negative || line[i] == '+') ++i;
    const std::size_t start = i;
    std::int64_t value = 0;
    while (i < size && i - start < 11 && is_digit(line[i])) {
      value = value * 10 + (line[i] - '0');
      ++i;
    }
    if (i == start || i - start > 10 || (i < size && !is_blank(line[i])))
      return -1;
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
      return -1;
    out[count++] = static_cast<std::int32_t>(value);
  }
  return count == 0 ? 0 : count == n ? 1 : -1;
}

[[noreturn]] void stop_at(int number, const char* message_template, int line,
                          int column, std::string detail) {
  throw LocatedError(number, without_location(message_template), line, column,
                     std::move(detail));
}

// The value of an integer token: optional sign, decimal digits, 32 bits.
std::int32_t integer_value(const Token& token, int line) {
  const std::string_view t = token.text;
  const std::size_t first = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  bool digits = first < t.size();
  // At most 11 digits are summed before the range is checked (below 2^63).
  std::int64_t value = 0;
  int counted = 0;
  bool past = false;
  for (std::size_t i = first; i < t.size(); ++i) {
    digits = digits && is_digit(t[i]);
    if (counted < 11) {
      value = value * 10 + (t[i] - '0');
      if (value != 0) ++counted;
    } else {
      past = true;
    }
  }
  if (!digits) {
    stop_at(kErrorSyntax, kMessageSyntax, line, token.column,
            "\"" + std::string(t) + "\" is not an integer");
  }
  const bool negative = t[0] == '-';
  const std::int64_t limit =
      negative
          ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
          : std::numeric_limits<std::int32_t>::max();
  if (past || value > limit) {
    stop_at(kErrorConversion, kMessageConversion, line, token.column,
            "\"" + std::string(t) + "\" does not fit in 32 bits");
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// A line that must hold exactly `want` values (`what()` names them; made
// only for the diagnostic).
template <class Name>
void expect_values(const std::vector<Token>& tokens, std::size_t want,
                   const LineScanner& lines, const Name& what) {
  if (tokens.size() == want) return;
  const int column =
      tokens.size() < want ? lines.content_end() : tokens[want].column;
  stop_at(kErrorSyntax, kMessageSyntax, lines.line(), column,
          what() + ": " + std::to_string(want) +
              (want == 1 ? " integer" : " integers") + " on its line, found " +
              std::to_string(tokens.size()));
}

[[noreturn]] void stop_at_end(const LineScanner& lines, std::string detail) {
  int line = 0;
  int column = 0;
  lines.end_position(line, column);
  stop_at(kErrorEndOfFile, kMessageEndOfFile, line, column, std::move(detail));
}

}  // namespace

bool looks_like_support_file(std::string_view text) {
  // Most texts hold no letter at all: one pass without branches decides
  // them; the others are read again with their comments.
  unsigned char letters = 0;
  for (const char c : text) {
    const unsigned char folded = static_cast<unsigned char>(c) | 0x20;
    letters |= static_cast<unsigned char>(folded - 'a') < 26 ? 1 : 0;
  }
  if (letters == 0) return true;
  bool comment = false;
  for (const char c : text) {
    if (c == '\n') {
      comment = false;
    } else if (c == '#') {
      comment = true;
    } else if (!comment && is_letter(c)) {
      return false;
    }
  }
  return true;
}

Supports read_support_text(std::string_view text) {
  LineScanner lines(text);
  std::vector<Token> tokens;

  if (!lines.next(tokens))
    stop_at_end(lines, "no dimension n: the text is empty");
  expect_values(tokens, 1, lines,
                [] { return std::string("the dimension n"); });
  const std::int32_t n = integer_value(tokens[0], lines.line());
  if (n <= 0) {
    throw LocatedError(
        kErrorInputRejected,
        fill_values(without_location(kMessageRejectDimension).c_str(),
                    {std::to_string(n)}),
        lines.line(), tokens[0].column, "n must be at least 1");
  }

  std::vector<std::int32_t> counts;
  std::int64_t total = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string support = std::to_string(i);
    if (!lines.next(tokens)) {
      stop_at_end(lines,
                  "n = " + std::to_string(n) + " needs " + std::to_string(n) +
                      " counts, the text ends after " + std::to_string(i - 1));
    }
    expect_values(tokens, 1, lines,
                  [&] { return "the count of support " + support; });
    const std::int32_t count = integer_value(tokens[0], lines.line());
    if (count <= 0) {
      const std::string message =
          count == 0
              ? fill_values(without_location(kMessageRejectCountZero).c_str(),
                            {support})
              : fill_values(
                    without_location(kMessageRejectCountNegative).c_str(),
                    {std::to_string(count), support});
      throw LocatedError(kErrorInputRejected, message, lines.line(),
                         tokens[0].column,
                         "every support needs at least one point");
    }
    total += count;
    if (total > std::numeric_limits<std::int32_t>::max()) {
      throw LocatedError(
          kErrorInputRejected,
          fill_values(without_location(kMessageRejectTotal).c_str(),
                      {std::to_string(total)}),
          lines.line(), tokens[0].column, "more than 2^31 - 1 points");
    }
    counts.push_back(count);
  }

  Supports supports(static_cast<std::size_t>(n));
  std::vector<std::int32_t> values(static_cast<std::size_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) {
    Support& support = supports[static_cast<std::size_t>(i - 1)];
    const std::int32_t count = counts[static_cast<std::size_t>(i - 1)];
    support.reserve(static_cast<std::size_t>(count));
    for (std::int32_t j = 1; j <= count; ++j) {
      const auto what = [&] {
        return "point " + std::to_string(j) + " of support " +
               std::to_string(i);
      };
      std::string_view line;
      int plain = 0;
      bool more = false;
      while ((more = lines.next_content(line)) &&
             (plain = plain_values(line, n, values.data())) == 0) {
      }
      if (!more) {
        stop_at_end(lines, "support " + std::to_string(i) + " needs " +
                               std::to_string(count) +
                               " points, the text ends after " +
                               std::to_string(j - 1));
      }
      if (plain == 1) {
        support.emplace_back(values.begin(), values.end());
        continue;
      }
      lines.split(line, tokens);
      expect_values(tokens, static_cast<std::size_t>(n), lines, what);
      Point point(static_cast<std::size_t>(n));
      for (std::int32_t c = 0; c < n; ++c) {
        point[static_cast<std::size_t>(c)] =
            integer_value(tokens[static_cast<std::size_t>(c)], lines.line());
      }
      support.push_back(std::move(point));
    }
  }

  if (lines.next(tokens)) {
    stop_at(kErrorSyntax, kMessageSyntax, lines.line(), tokens[0].column,
            "data after the last point");
  }
  return supports;
}

}  // namespace brevanto
