// Turning a complete record into its row of the result table.
#pragma once

#include <string>

#include "failure/failure.h"
#include "touchstone/reader_state.h"

namespace tarnwick {

// Appends the row of the record just completed: its frequency in hertz and SDD21 in decibels,
// or each column of the settings' pairing (ComputeTerm), as the pairing reads it; a term that is
// exactly zero, other than the first pairs' SDD21 (ZeroFails), has empty cells. Returns the index
// of the first column left empty, or -1. Throws RunFailure as ComputeSdd21Db does (invalid
// argument, naming what the option lines said, when the format is none of MA, DB and RI; on the
// first record, naming the switch to run when the other way's through paths are strong), then
// overflow when the frequency in hertz leaves the double range; a term's failure comes first when
// both would fail, and no part of the row is appended.
int AppendRecordRow(const ReaderState& reader, std::string& out);

// How many shares of the read-ahead's memory its blocks leave to the rows the workers make of
// them, and keep one: 1 for the table of SDD21 alone, whose rows are a tenth of the input's size;
// more for wider rows, one more for every fifteen cells, each share beyond the first as much
// room for rows as the blocks take. Never fails.
unsigned ReadAheadShares(const Pairing& pairing);

// About how many bytes a record of a file of `ports` ports takes: 2N² values of 16 bytes, with
// their separators, as simulators and analysers write them (13 to 21 in the real files). Never
// fails.
constexpr std::size_t RecordBytesAbout(int ports) {
  return 32 * std::size_t(ports) * std::size_t(ports);
}

// What a note says of a cell left empty: the column's name and the record's frequency in hertz,
// "SDC21 at 1000000000 Hz". Never fails.
std::string EmptyCellText(const ReaderState& reader, int column);

// The note for a file whose table of `pairing`'s columns has empty cells, `emptyCell` naming the
// first (EmptyCellText): one line. Never fails.
Note EmptyCellNote(std::string_view inputName, std::string_view emptyCell, const Pairing& pairing);

// The same note in brief, for a summary of the run beside its failures: the first cell left
// empty, `emptyCell` (EmptyCellText), and why such cells are. Never fails.
Note EmptyCellBrief(std::string_view inputName, std::string_view emptyCell);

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

// The note for a file whose [Number of Ports] differs from its name's port count: the keyword
// wins. Empty for any other file. Never fails.
Note PortCountNote(const ReaderState& reader, std::string_view inputName);

// Why a file of more than four ports, read without pairs named, is refused, and how to name
// them: its port count, the switch, and the lane its first point's through paths suggest,
// where they show one (the record's first point kept in full), then where this platform's user
// gives a switch (SwitchPlace). Never fails.
std::string UnnamedPortsAdvice(const ReaderState& reader);

}  // namespace tarnwick
