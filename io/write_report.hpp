// The console report and the texts it shares with the cell file.
#pragma once

#include <cstdint>
#include <string>

#include "common/mixed_volume.hpp"

namespace brevanto {

// Fixed texts of the contact block and the trailer. The layout of the block
// pads the names to kContactNameWidth columns behind kContactIndent blanks.
inline constexpr const char* kAffiliation =
    "Brevanto Project, Department of Polyhedral Computing";  // 52 characters
inline constexpr const char* kContactInfo = "Contact Info: ";
inline constexpr const char* kFirstContactName = "Maintainers";
inline constexpr const char* kFirstContactAddress = "team@example.org";
inline constexpr const char* kSecondContactName = "Issue triage";
inline constexpr const char* kSecondContactAddress = "bug@example.org";
inline constexpr int kContactIndent = 14;
inline constexpr int kContactNameWidth = 13;
inline constexpr const char* kBanner =
    "==========>   Brevanto-2.0.18   <==========";

// Formatted record " The # of mixed cells =  " + I8 of `cell_count`.
void append_cell_count_record(std::string& out, std::int32_t cell_count);

// Formatted record " The mixed volume =  " + F13.0 of `mixed_volume`.
void append_mixed_volume_record(std::string& out, MixedVolume mixed_volume);

// The four free-format records of the contact block: affiliation, "Contact
// Info: ", then per contact kContactIndent blanks, the name left-justified
// in kContactNameWidth columns, " : " and the address.
void append_contact_block(std::string& out);

// Console records 1 to 4: the empty record, the cell count, the mixed volume
// and " The running time =  " + F16.3 of `running_time` (seconds) + " s".
void append_report_head(std::string& out, std::int32_t cell_count,
                        MixedVolume mixed_volume, double running_time);

// Console records 5 to 12: where the cells are listed (the cell file name in
// double quotes), two empty records, the contact block, an empty record.
void append_report_tail(std::string& out);

// The same records, written to standard output. The head is flushed at
// once; the tail is the last output of the run and closes standard output.
// A write, flush or close that fails (a full device, a closed or broken
// standard output) is the fatal kErrorConsoleWrite stop.
void write_report_head(std::int32_t cell_count, MixedVolume mixed_volume,
                       double running_time);
void write_report_tail();

}  // namespace brevanto
