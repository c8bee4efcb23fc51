// Touchstone four-port input: what each line is, the option line, and record assembly.
#pragma once

#include <string>
#include <string_view>

#include "touchstone/number.h"

namespace tarnwick {

// The numbers of one four-port record: [row 1-4][pair on the line 1-4][1 = first number,
// 2 = second]. Position 0 of every index is never written. Cells are overwritten, never cleared.
struct SParamTable {
  double cell[5][5][3] = {};
};

enum class LineKind { kOptionLine, kDataLine, kSkippedLine };

// Reader state of one run; the initial value is the state before the first line.
struct ReaderState {
  double frequencyMultiplier = 1;  // meaningful once hasOptionLine is true
  bool hasOptionLine = false;
  std::string dataFormat;      // format word of the last option line, as written
  std::string frequencyText;   // frequency field of the record being assembled, unconverted
  bool frequencyRead = false;  // whether `frequency` holds frequencyText already read
  NumberResult frequency{};    // frequencyText as ReadNumber reads it, once the fast path read it
  int lineInRecord = 1;        // which line of a record (1-4) the next data line is
  SParamTable table;
};

// True when `text`, with ASCII capitals lower-cased, equals `lower`. Never fails.
bool EqualsLowerCase(std::string_view text, std::string_view lower);

// The part of a line that carries fields: all of an option line after its "#", otherwise the
// text before the first "!" (empty for a comment line). Never fails.
std::string_view LineContent(std::string_view line);

// Sorts a line (without its line end): "#" first is an option line; content holding "." or led
// by a number is a data line; anything else, blank and comment lines included, is skipped.
LineKind ClassifyLine(std::string_view line);

// Takes unit, parameter kind and format from an option line. Throws RunFailure: index out of
// range with fewer than three fields, not S-parameters when the kind is not "S" in any case.
void ApplyOptionLine(ReaderState& state, std::string_view line);

// Stores a data line's numbers at row lineInRecord and moves lineInRecord on; returns true when
// the line completed a record. Throws RunFailure: type mismatch or overflow on a value, index
// out of range on a ninth value, too few values when the line holds fewer than eight.
bool FeedDataLine(ReaderState& state, std::string_view line);

// FeedDataLine for the conversion: the same checks, results and failures, but the cells that
// SDD21 never reads (all but S21, S41, S23 and S43) hold 0 unless their magnitude reaches 1000,
// when they hold the value itself, so ComputeSdd21Db gives the same result and failures.
bool FeedDataLineForSdd21(ReaderState& state, std::string_view line);

enum class PlainLine { kNotPlain, kFed, kCompletedRecord };

// The conversion's fast path, for the line from `line` to `end`, where `end` holds a CR or LF
// and sixteen bytes from it are readable. A line of numbers only (a frequency first on a
// record's first line, then eight values), perhaps with a comment after them, is stored as
// FeedDataLineForSdd21 stores it. kNotPlain for any other line, never a failure: the line must
// then go through ClassifyLine and FeedDataLineForSdd21, which overwrite whatever cells of the
// row it wrote.
PlainLine FeedPlainDataLine(ReaderState& state, const char* line, const char* end);

}  // namespace tarnwick
