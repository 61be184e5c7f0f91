/*
 * Builds the fields and lines of fixed-column text by appending to a string the caller owns.
 * Integer fields share one justifying helper, which lets an oversized value widen its field; a
 * floating-point field keeps its width instead and turns into asterisks. Every record goes through
 * append_record_end, so the line ending is set in one place. No state is kept between calls, so
 * the order of the calls is the order of the text.
 */
#include "io/format_fields.hpp"

#include <cmath>
#include <cstdio>

namespace brevanto {

namespace {

// text right-justified in width columns, or one blank and text when it does
// not fit.
void append_justified(std::string& out, const std::string& text, int width) {
  const int size = static_cast<int>(text.size());
  // A text as wide as the field gets no blank, and 123 in width 5 gets two. A wider one gets a
  // single blank, which still parts it from the field before it.
  out.append(size <= width ? static_cast<std::size_t>(width - size) : 1u, ' ');
  out += text;
}

}  // namespace

void append_integer_field(std::string& out, std::int64_t value, int width) {
  append_justified(out, std::to_string(value), width);
}

bool integer_field_fits(std::int64_t value, int width) {
  // Columns: the digits, and one for a minus sign.
  int columns = value < 0 ? 2 : 1;
  // The negation is done in unsigned arithmetic because the magnitude of the smallest int64 does
  // not fit in int64. For -10 the count starts at 2 and one division makes it 3.
  for (std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
       rest >= 10; rest /= 10) {
    ++columns;
  }
  return columns <= width;
}

void append_integer_fixed_field(std::string& out, const std::string& digits,
                                int width) {
  append_justified(out, digits + ".", width);
}

void append_fixed_field(std::string& out, double value, int width,
                        int decimals) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  // The sign bit decides, not a comparison with zero, so -0.0 and values that round to zero keep
  // their minus: -0.04 with one decimal gives -0.0.
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  const int needed = std::snprintf(nullptr, 0, "%.*f", decimals, magnitude);
  std::string digits(static_cast<std::size_t>(needed) + 1, '\0');
  std::snprintf(&digits[0], digits.size(), "%.*f", decimals, magnitude);
  digits.resize(static_cast<std::size_t>(needed));
  if (decimals == 0) digits += '.';
  const int sign = negative ? 1 : 0;
  // The leading zero of "0.ddd" goes first when the field is too narrow.
  if (static_cast<int>(digits.size()) + sign > width && digits.size() > 1 &&
      digits[0] == '0' && digits[1] == '.') {
    // For -0.25 with two decimals in width 4, 0.25 and the sign need 5 columns; without the zero,
    // -.25 fits exactly.
    digits.erase(0, 1);
  }
  const int size = static_cast<int>(digits.size()) + sign;
  if (size > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width - size), ' ');
  if (negative) out += '-';
  out += digits;
}

void append_record_end(std::string& out) { out += "\r\n"; }

void append_free_record(std::string& out, std::string_view text) {
  out += ' ';
  out += text;
  append_record_end(out);
}

}  // namespace brevanto
