// Touchstone four-port input: what each line is, the option line, and record assembly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decimal/number.h"

namespace tarnwick {

// The numbers of one four-port record: [row 1-4][pair on the line 1-4][1 = first number,
// 2 = second]. Position 0 of every index is never written. Cells are overwritten, never cleared.
struct SParamTable {
  double cell[5][5][3] = {};
};

// What a line is. A keyword line is led by "[" (after any spaces or tabs); a foreign line is
// text that is not Touchstone at all (no number first, no "."), skipped like a comment but
// remembered for the message when the input holds no data.
enum class LineKind { kOptionLine, kKeywordLine, kDataLine, kSkippedLine, kForeignLine };

// How a record's rows hold the matrix: every element, or the lower or upper triangle of a
// symmetric one (Sij = Sji), row 1 always led by the frequency.
enum class MatrixFormat { kFull, kLower, kUpper };

// Reader state of one run; the initial value is the state before the first line.
struct ReaderState {
  double frequencyMultiplier = 1;  // meaningful once hasOptionLine is true
  bool hasOptionLine = false;
  std::string dataFormat;     // format word of the last option line, as written
  std::string frequencyText;  // frequency field of the record being assembled, as written
  NumberResult frequency{};   // frequencyText read as a number, once a record's first line is read
  int lineInRecord = 1;       // which line of a record (1-4) the next data line is
  std::uint64_t records = 0;  // records completed so far
  SParamTable table;
  // What keyword lines have said.
  MatrixFormat matrixFormat = MatrixFormat::kFull;
  std::int64_t expectedRecords = -1;  // from [Number of Frequencies]; -1 when none was given
  bool inInformation = false;         // between [Begin Information] and [End Information]
  bool dataEnded = false;             // after [Noise Data] or [End]: nothing more is read
  int referencesRead = -1;            // values of [Reference] read so far; -1 when none is open
  double references[4] = {};
  // Whether a line of eight numbers is surely a full row of data, as the fast path assumes:
  // no keyword has changed how lines are read.
  bool plainLinesAreData = true;
};

// True when `text`, with ASCII capitals lower-cased, equals `lower`. Never fails.
bool EqualsLowerCase(std::string_view text, std::string_view lower);

// The part of a line that carries fields: all of an option line after its "#", otherwise the
// text before the first "!" (empty for a comment line). Never fails.
std::string_view LineContent(std::string_view line);

// Sorts a line (without its line end): "#" first is an option line; "[" first after spaces
// or tabs a keyword line; content holding "." or led by a number (or by "nan", "inf" or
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

// Takes unit, parameter kind and format from an option line. A line of known words only
// (unit, parameter letter, format, "R" and a number; each at most once, in any order, any case)
// is read by value, the defaults GHz, S and MA filling in what it leaves out; any other is read
// by position: unit, parameter kind, format. Throws RunFailure: not S-parameters when the
// parameter is not S; index out of range when a line read by position has fewer than three
// fields.
void ApplyOptionLine(ReaderState& state, std::string_view line);

// Takes a keyword line, or a line that continues the values of [Reference]. Throws RunFailure:
// unsupported file for a version other than 2.0 or 2.1, a port count other than 4, unequal
// references, mixed-mode data or an unknown matrix format; type mismatch for a count or a
// reference that is no number; too few values when a keyword line or an option line interrupts
// [Reference], or when [Matrix Format] changes inside a record; index out of range for a fifth
// reference.
void ApplyKeywordLine(ReaderState& state, std::string_view line);

// Stores a data line's numbers at row lineInRecord and moves lineInRecord on; returns true when
// the line completed a record. The first line of a record is led by the frequency; in the full
// matrix it holds eight values, or all 32 of the record. A lower or upper triangle's rows hold
// 1 to 4 or 4 to 1 pairs, and completing the record copies the four elements SDD21 reads from
// their symmetric twins, the other elements left out becoming 0. Throws RunFailure: type
// mismatch or overflow on the frequency or a value, index out of range on a value past the
// row's last, too few values when the line holds fewer than its row needs.
bool FeedDataLine(ReaderState& state, std::string_view line);

// FeedDataLine for the conversion: the same checks, results and failures, but the cells that
// SDD21 never reads (all but S21, S41, S23 and S43) hold 0 unless their magnitude reaches 1000,
// when they hold the value itself, so ComputeSdd21Db gives the same result and failures.
bool FeedDataLineForSdd21(ReaderState& state, std::string_view line);

enum class PlainLine { kNotPlain, kFed, kCompletedRecord };

// The conversion's fast path, for the line from `line` to `end`, where `end` holds a CR or LF
// and sixteen bytes from it are readable. While plainLinesAreData, a line of numbers only (a
// frequency in range first on a record's first line, then eight values), perhaps with a
// comment after them, is stored as FeedDataLineForSdd21 stores it. kNotPlain for any other line,
// never a failure: the line must then go through ClassifyLine and FeedDataLineForSdd21, which
// overwrite whatever cells of the row it wrote.
PlainLine FeedPlainDataLine(ReaderState& state, const char* line, const char* end);

}  // namespace tarnwick
