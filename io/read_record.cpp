#include "io/read_record.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/errors.hpp"

namespace brevanto {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// A byte that can appear in a value token: a digit, a sign, the decimal
// point, an exponent letter or the repetition star.
bool is_value_byte(char c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.' || c == '*' ||
         is_exponent_letter(c);
}

// Makes `want` bytes from position p of cursor.bytes available where the
// input still has them: when fewer are at hand and the cursor has a source,
// the unread bytes from p on move to the front of the source's window, the
// window is filled up from the file and p becomes 0. Returns the bytes
// available from p, up to `want`; fewer only at the end of the input (or
// when a read fails, which sets source->failed).
std::size_t available(InputCursor& cursor, std::size_t& p, std::size_t want) {
  const std::size_t have = cursor.bytes.size() - p;
  if (have >= want) return want;
  InputSource* source = cursor.source;
  if (source == nullptr || source->failed) return have;
  if (source->window.size() != kInputWindowBytes) {
    source->window.assign(kInputWindowBytes, '\0');
  }
  char* window = &source->window[0];
  if (have != 0) std::memmove(window, cursor.bytes.data() + p, have);
  std::size_t size = have;
  while (size < want) {
    std::size_t got = 0;
    if (!platform_read(source->file, window + size, kInputWindowBytes - size,
                       got)) {
      source->failed = true;
      break;
    }
    if (got == 0) break;
    size += got;
  }
  cursor.bytes = std::string_view(window, size);
  p = 0;
  return size < want ? size : want;
}

// True when the byte at p ends a value token: a blank, tab, comma, slash or
// the end of the line (LF, or CR directly before LF). Looks past p only
// for a CR, so a complete line from a pipe is never waited on.
bool ends_token(InputCursor& cursor, std::size_t& p) {
  const char c = cursor.bytes[p];
  if (c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n') return true;
  return c == '\r' && available(cursor, p, 2) == 2 &&
         cursor.bytes[p + 1] == '\n';
}

// Unsigned decimal digits as a value in [0, limit]; false when larger.
bool digits_within(std::string_view digits, std::uint64_t limit,
                   std::uint64_t& value) {
  value = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > limit) return false;
  }
  return true;
}

}  // namespace

int parse_value(std::string_view token, std::int32_t& value) {
  const std::size_t size = token.size();
  std::size_t i = 0;
  const bool negative = i < size && token[i] == '-';
  if (i < size && (token[i] == '+' || token[i] == '-')) ++i;
  const std::size_t int_begin = i;
  while (i < size && is_digit(token[i])) ++i;
  const std::size_t int_end = i;
  std::size_t mantissa_digits = int_end - int_begin;
  bool real = false;
  if (i < size && token[i] == '.') {
    real = true;
    ++i;
    const std::size_t frac_begin = i;
    while (i < size && is_digit(token[i])) ++i;
    mantissa_digits += i - frac_begin;
  }
  if (mantissa_digits == 0) return kErrorSyntax;
  const std::size_t mantissa_end = i;
  if (i < size && is_exponent_letter(token[i])) {
    real = true;
    ++i;
    if (i < size && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t exp_begin = i;
    while (i < size && is_digit(token[i])) ++i;
    if (i == exp_begin) return kErrorSyntax;
  }
  if (i != size) return kErrorSyntax;

  if (!real) {
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    if (!digits_within(token.substr(int_begin, int_end - int_begin), limit,
                       magnitude)) {
      return kErrorConversion;
    }
    value =
        negative
            ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
            : static_cast<std::int32_t>(magnitude);
    return 0;
  }

  // The real, with its exponent letter spelled 'e' for strtod; the program
  // never changes the C locale, so the decimal point is '.'.
  std::string spelled(token);
  if (mantissa_end < size) spelled[mantissa_end] = 'e';
  const double x = std::strtod(spelled.c_str(), nullptr);
  const double truncated = std::trunc(x);
  if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) {
    return kErrorConversion;
  }
  value = static_cast<std::int32_t>(truncated);
  return 0;
}

namespace {

// The values of one read taken so far: positions 1..filled of `values`
// are taken (by values or null values), `gap` names the first one unset.
struct RecordValues {
  IVec values;
  int k;
  ReadGap& gap;
  int filled = 0;

  void leave_unset(bool slash) {
    if (gap.position == 0) {
      gap.position = filled + 1;
      gap.slash = slash;
    }
  }
};

// The end of the input: of the file, or a failed read of it.
int input_ended(InputCursor& cursor) {
  cursor.line = cursor.bytes.size();
  return cursor.source != nullptr && cursor.source->failed
             ? static_cast<int>(kErrorRead)
             : static_cast<int>(kErrorEndOfFile);
}

// Passes over blanks, tabs and line ends between values; false at the end
// of the input.
bool skip_blanks(InputCursor& cursor, std::size_t& p) {
  for (;;) {
    if (available(cursor, p, 1) == 0) return false;
    const char c = cursor.bytes[p];
    if (c == ' ' || c == '\t' || c == '\n') {
      ++p;
    } else if (c == '\r' && available(cursor, p, 2) == 2 &&
               cursor.bytes[p + 1] == '\n') {
      p += 2;
    } else {
      return true;
    }
  }
}

// The token from p, kept up to kLongestValueBytes (kErrorSyntax past that).
// A byte that no value can hold decides the token at once: what it gives
// (59, or 64 for a repetition count out of range) is what the token up to
// that byte gives, so the rest is never read (an endless file of NUL bytes
// stops here).
int read_token(InputCursor& cursor, std::size_t& p, std::string& token) {
  token.clear();
  while (available(cursor, p, 1) != 0 && !ends_token(cursor, p)) {
    const char byte = cursor.bytes[p];
    token += byte;
    ++p;
    if (!is_value_byte(byte)) break;
    if (token.size() > kLongestValueBytes) return kErrorSyntax;
  }
  return 0;
}

// The repetition r*v or r* of `token`, its star at `star`: r copies of v, or
// r null values, as many as the read still takes.
int take_repetition(const std::string& token, std::size_t star,
                    RecordValues& read) {
  const std::string_view whole(token);
  const std::string_view count = whole.substr(0, star);
  const std::string_view repeated = whole.substr(star + 1);
  if (count.empty()) return kErrorSyntax;
  for (const char d : count) {
    if (!is_digit(d)) return kErrorSyntax;
  }
  std::uint64_t r = 0;
  if (!digits_within(count, 2147483647u, r)) return kErrorConversion;
  if (r == 0) return kErrorSyntax;
  const int copies = static_cast<std::uint64_t>(read.k - read.filled) < r
                         ? read.k - read.filled
                         : static_cast<int>(r);
  if (repeated.empty()) {
    read.leave_unset(false);
    read.filled += copies;
    return 0;
  }
  std::int32_t v = 0;
  const int error = parse_value(repeated, v);
  if (error != 0) return error;
  for (int c = 0; c < copies; ++c) read.values(++read.filled) = v;
  return 0;
}

// The rest of the line where the read ended is discarded unread; the cursor
// moves to the next line.
void discard_rest_of_line(InputCursor& cursor, std::size_t p) {
  while (available(cursor, p, 1) != 0) {
    const std::string_view rest = cursor.bytes.substr(p);
    const void* lf = std::memchr(rest.data(), '\n', rest.size());
    if (lf != nullptr) {
      p +=
          static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data()) +
          1;
      cursor.line = p;
      return;
    }
    p = cursor.bytes.size();
  }
  cursor.line = cursor.bytes.size();
}

}  // namespace

int read_record(InputCursor& cursor, IVec values, int k, ReadGap& gap) {
  gap = ReadGap{};
  RecordValues read{values, k, gap};
  std::size_t p = cursor.line;
  bool after_comma = true;  // a comma here stands for a null value
  std::string token;        // the value being read
  while (read.filled < k) {
    if (!skip_blanks(cursor, p)) return input_ended(cursor);
    const char c = cursor.bytes[p];
    if (c == ',') {
      ++p;
      if (after_comma) {
        read.leave_unset(false);
        ++read.filled;
      }
      after_comma = true;
      continue;
    }
    if (c == '/') {
      ++p;
      read.leave_unset(true);
      break;
    }
    if (const int error = read_token(cursor, p, token)) return error;
    after_comma = false;
    const std::size_t star = token.find('*');
    if (star != std::string::npos) {
      if (const int error = take_repetition(token, star, read)) return error;
      continue;
    }
    std::int32_t v = 0;
    if (const int error = parse_value(token, v)) return error;
    values(++read.filled) = v;
  }
  discard_rest_of_line(cursor, p);
  return 0;
}

}  // namespace brevanto
