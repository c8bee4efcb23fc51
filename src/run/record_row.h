// Turning a complete record into its row of the result table.
#pragma once

#include <string>

#include "touchstone/reader_state.h"

namespace tarnwick {

// Appends the row of the record just completed: its frequency in hertz and SDD21 in decibels.
// Throws RunFailure as ComputeSdd21Db does (invalid argument, naming what the option lines
// said, when the format is none of MA, DB and RI), then overflow when the frequency in hertz
// leaves the double range; the SDD21 failure comes first when both would fail.
void AppendRecordRow(const ReaderState& reader, std::string& out);

// The note for a file whose first record shows the through paths as S31 and S42 rather than S21
// and S43 (its ports numbered 1 and 2 at one end, 3 and 4 at the other): one line naming
// `inputName`, what was seen and what to do, without the program's name. Empty for any other
// record. Never fails.
std::string PortNumberingNote(const ReaderState& reader, std::string_view inputName);

// The same note in brief, for a summary of the run beside its failures: the file, what it looks
// like and what to do. Never fails.
std::string PortNumberingBrief(std::string_view inputName);

}  // namespace tarnwick
