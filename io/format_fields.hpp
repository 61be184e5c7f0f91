// Fields and records of the console report and the cell file.
//
// A record is a line followed by CR LF. A formatted record is fields laid
// end to end (Iw, Fw.d, literals); a free-format record is a blank, then a
// text item, then integer items as I12.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brevanto {

// Iw: `value` right-justified in `width` columns, a minus sign directly
// before the first digit. A value that needs more columns is written at its
// natural width with one blank before it, so no digit is lost; width 0
// writes every value so.
void append_integer_field(std::string& out, std::int64_t value, int width);

// Whether `value` fits in Iw: at most `width` columns, the sign included.
bool integer_field_fits(std::int64_t value, int width);

// Fw.0 of a nonnegative integer: its digits and a decimal point,
// right-justified in `width` columns; a value that needs more columns is
// written at its natural width with one blank before it.
void append_integer_fixed_field(std::string& out, const std::string& digits,
                                int width);

// Fw.d: `value` rounded to `decimals` places (round to nearest on the exact
// binary value) in fixed point with a decimal point (also for d = 0),
// right-justified in `width` columns, a minus sign before a negative value
// and a 0 before the point when the integer part is zero and the field has
// room for it; `width` asterisks when it needs more columns or is not
// finite.
void append_fixed_field(std::string& out, double value, int width,
                        int decimals);

// The end of a record: CR LF.
void append_record_end(std::string& out);

// A free-format record holding only the text item `text`: " " + text + CR LF
// (an empty text gives the empty record, a single blank).
void append_free_record(std::string& out, std::string_view text);

}  // namespace brevanto
