// The line loop: input bytes in, result rows out, in any cutting of the input into blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "failure/failure.h"
#include "touchstone/reader_state.h"

namespace tarnwick {

struct FoundRuns;

// All state of one conversion, owned by the caller for the length of one run.
struct RunState {
  std::string inputName;  // as the user gave it, for messages
  ReaderState reader;
  std::string out;               // result text not yet written to the file
  std::string carry;             // start of a line cut by the end of the last block
  bool carryInComment = false;   // the carried line has reached its "!": the rest is dropped
  std::uint64_t lineNumber = 0;  // physical lines completed so far
  // The line each row of the record being assembled begins on, by the file's row.
  std::uint64_t rowLines[kMaxPorts + 1] = {};
  bool afterCarriageReturn = false;  // the last block ended in CR; a leading LF belongs to it
  std::string firstLine;             // the first bytes of line 1, to tell UTF-16 text
  std::uint64_t foreignLine = 0;     // the first line that is not Touchstone text, or 0
  std::string foreignText;           // the start of that line, for the message
  Note note;                         // what the first record says of the port numbering, if any
  std::string emptyCell;          // the first cell left empty, as EmptyCellText names it, or empty
  bool recordWithoutRow = false;  // the record counted last failed before its row was appended
};

// Handles every line that `bytes` completes and keeps the unfinished rest for the next call;
// appends the rows of completed records to state.out. The first record is read in full, every
// element converted, and its through paths give state.note. Where `found` holds what FindRuns found
// in these bytes and a run holds for the state that the lines before it leave, its rows and
// counts are taken in place of its lines' own. Throws RunFailure (with the input's name and line
// number) at the first bad line, or at the line that holds the element a record fails on; rows
// before it are already in state.out.
void ConsumeInput(RunState& state, std::string_view bytes, const FoundRuns* found = nullptr);

// Handles a last line that has no line end. Throws RunFailure as ConsumeInput does, and
// incomplete record when the input ends inside a record, holds no record at all, or holds
// another number of records than its [Number of Frequencies] says.
void FinishInput(RunState& state);

}  // namespace tarnwick
