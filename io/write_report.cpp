/*
 * Forms the console report as text and writes it in two parts, a head with the results and a tail
 * that says where the cells are listed. The append functions only add records to a string, which
 * lets the cell file use the count, volume and contact records too. The write functions build one
 * part each and stop the run if the console does not take it. The head has to come first, since
 * the tail closes the console.
 */
#include "io/write_report.hpp"

#include <string>

#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "io/format_fields.hpp"

namespace brevanto {
namespace {

void append_contact(std::string& out, const char* name, const char* address) {
  std::string text(static_cast<std::size_t>(kContactIndent), ' ');
  text += name;
  // Column 14 + 13 = 27, where the " : " starts for both contacts: an 11-letter name gets two
  // blanks, a 12-letter one gets one. A longer name is kept whole and moves the separator right.
  const std::size_t padded =
      static_cast<std::size_t>(kContactIndent + kContactNameWidth);
  if (text.size() < padded) text.resize(padded, ' ');
  text += " : ";
  text += address;
  append_free_record(out, text);
}

}  // namespace

void append_cell_count_record(std::string& out, std::int32_t cell_count) {
  out += " The # of mixed cells =  ";
  append_integer_field(out, cell_count, 8);
  append_record_end(out);
}

void append_mixed_volume_record(std::string& out, MixedVolume mixed_volume) {
  out += " The mixed volume =  ";
  append_integer_fixed_field(out, decimal_digits(mixed_volume), 13);
  append_record_end(out);
}

void append_contact_block(std::string& out) {
  append_free_record(out, kAffiliation);
  append_free_record(out, kContactInfo);
  append_contact(out, kFirstContactName, kFirstContactAddress);
  append_contact(out, kSecondContactName, kSecondContactAddress);
}

void append_report_head(std::string& out, std::int32_t cell_count,
                        MixedVolume mixed_volume, double running_time) {
  append_free_record(out, "");
  append_cell_count_record(out, cell_count);
  append_mixed_volume_record(out, mixed_volume);
  out += " The running time =  ";
  append_fixed_field(out, running_time, 16, 3);
  out += " s";
  append_record_end(out);
}

void append_report_tail(std::string& out) {
  append_free_record(out, std::string("mixed cells are listed in file \"") +
                              kCellFileName + "\"");
  append_free_record(out, "");
  append_free_record(out, "");
  append_contact_block(out);
  append_free_record(out, "");
}

void write_report_head(std::int32_t cell_count, MixedVolume mixed_volume,
                       double running_time) {
  std::string out;
  append_report_head(out, cell_count, mixed_volume, running_time);
  // Out (and checked) before the cell file is opened.
  if (!platform_write_console(out) || !platform_flush_console()) {
    fatal_stop(kErrorConsoleWrite, kMessageConsoleWrite);
  }
}

void write_report_tail() {
  std::string out;
  append_report_tail(out);
  // A failed write skips the close and goes straight to the stop.
  if (!platform_write_console(out) || !platform_close_console()) {
    fatal_stop(kErrorConsoleWrite, kMessageConsoleWrite);
  }
}

}  // namespace brevanto
