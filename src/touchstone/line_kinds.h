// What each line of a Touchstone file is, and what its option and keyword lines say.
#pragma once

#include <string_view>

#include "failure/failure.h"
#include "touchstone/reader_state.h"

namespace tarnwick {

// What a line is. A keyword line is led by "[" (after any spaces or tabs); a foreign line is
// text that is not Touchstone at all (no number first, no "."), skipped like a comment but
// remembered for the message when the input holds no data.
enum class LineKind { kOptionLine, kKeywordLine, kDataLine, kSkippedLine, kForeignLine };

// The part of a line that carries fields, before the first "!" (empty for a comment line): for
// an option line, what follows its "#". Never fails.
std::string_view LineContent(std::string_view line);

// Sorts a line (without its line end): "#" first after any spaces or tabs is an option line,
// "[" first a keyword line; content holding "." or led by a number (or by "nan", "inf" or
// "infinity" in any case, which then fails as a value) a data line; blank and comment lines
// are skipped; any other text is foreign. Never fails.
LineKind ClassifyLine(std::string_view line);

// ClassifyLine in the reader's present state: after the end of the data every line is
// skipped; inside an information block only keyword lines count; while [Reference] values
// are still due, every line but blanks and comments is a keyword line that continues them.
// Never fails.
LineKind ClassifyLineInState(const ReaderState& state, std::string_view line);

// Throws RunFailure unsupported file when the start of the first line shows UTF-16 text: a
// UTF-16 byte-order mark, or NUL bytes between ASCII letters. Otherwise does nothing.
void CheckFirstLine(std::string_view line);

// The port count that a Touchstone 1 name's extension gives: ".s8p", ".S8P" or ".s16p" at its
// end, one or two digits, 1 to kMaxPorts; 0 for any other name. Never fails.
int PortCountOfName(std::string_view name);

// Sets the file's port count and, for the pairs asked for, the table's ports (PlaceTablePorts).
// Never fails.
void SetPortCount(ReaderState& state, int ports);

// Takes unit, parameter kind and format from an option line. A line of known words only
// (unit, parameter letter, format, "R" and a number; each at most once, in any order, any case)
// is read by value, the defaults GHz, S and MA filling in what it leaves out; any other is read
// by position: unit, parameter kind, format. Throws RunFailure: not S-parameters when the
// parameter is not S; index out of range when a line read by position has fewer than three
// fields; unsupported file, on the first option line, when the comments before it leave a
// Measurements block open.
void ApplyOptionLine(ReaderState& state, std::string_view line);

// Takes a keyword line, or a line that continues the values of [Reference]. [Number of Ports]
// sets the port count, which wins over the name's. Values that differ are kept in
// declared.unequalReferences, for UnequalReferencesFailure. Throws RunFailure: unsupported file for
// a version other than 2.0 or 2.1, a port count of 0 or above kMaxPorts, a [Mixed-Mode Order] that
// cannot be read (ApplyMixedModeOrder) or an unknown matrix format; type mismatch for a count or a
// reference that is no number; too few values when a keyword line or an option line interrupts
// [Reference], or when [Matrix Format] changes inside a record; index out of range for a reference
// past the port count.
void ApplyKeywordLine(ReaderState& state, std::string_view line);

// The failure unsupported file of the [Reference] values that differ (declared.unequalReferences),
// naming what SDD21 reads under the state's pairing, "(S21 - S41 - S23 + S43) / 2" by default,
// or where the table holds no first pairing's SDD21 its first term.
// Never fails.
RunFailure UnequalReferencesFailure(const ReaderState& state);

}  // namespace tarnwick
