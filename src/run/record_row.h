// Turning a complete record into its row of the result table.
#pragma once

#include <string>

#include "failure/failure.h"
#include "touchstone/reader_state.h"

namespace tarnwick {

// Appends the row of the record just completed: its frequency in hertz and SDD21 in decibels,
// as the settings' pairing reads it. Throws RunFailure as ComputeSdd21Db does (invalid argument,
// naming what the option lines said, when the format is none of MA, DB and RI; on the first
// record, naming the switch to run when the other way's through paths are strong), then
// overflow when the frequency in hertz leaves the double range; the SDD21 failure comes first
// when both would fail.
void AppendRecordRow(const ReaderState& reader, std::string& out);

// The note for a single-ended file whose first record shows the through paths as the other
// way's rather than this way's (by default S31 and S42 rather than S21 and S43, its ports
// numbered 1 and 2 at one end, 3 and 4 at the other): of `inputName`, what was seen and the
// switch to run. No text for any other record, and for mixed-mode data. Never fails.
Note PortNumberingNote(const ReaderState& reader, std::string_view inputName);

// The same note in brief, for a summary of the run beside its failures: what the file looks
// like and the switch to run, for a file read with `ports`. Never fails.
Note PortNumberingBrief(std::string_view inputName, Ports ports);

// The note for a file whose comments declare mixed-mode data: which element was taken, and
// whether the pairs asked for could not apply. No text for any other file. Never fails.
Note MixedModeNote(const ReaderState& reader, std::string_view inputName);

}  // namespace tarnwick
