// The line loop: input bytes in, result rows out, in any cutting of the input into blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "touchstone/touchstone.h"

namespace tarnwick {

// All state of one conversion, owned by the caller for the length of one run.
struct RunState {
  std::string inputName;  // as the user gave it, for messages
  ReaderState reader;
  std::string out;                   // result text not yet written to the file
  std::string carry;                 // start of a line cut by the end of the last block
  bool carryInComment = false;       // the carried line has reached its "!": the rest is dropped
  std::uint64_t lineNumber = 0;      // physical lines completed so far
  std::uint64_t recordLine = 0;      // line on which the record being assembled began
  bool afterCarriageReturn = false;  // the last block ended in CR; a leading LF belongs to it
  std::string firstLine;             // the first bytes of line 1, to tell UTF-16 text
  std::uint64_t foreignLine = 0;     // the first line that is not Touchstone text, or 0
  std::string foreignText;           // the start of that line, for the message
};

// A run of whole records that the line loop's plain-line path takes, found ahead of the loop on
// another thread. It holds for the loop when the loop reaches `begin` at a record's start with
// the settings assumed: the loop then appends the rows, counts the lines and records, and goes
// on at `resume`, the last record's start, reading that record itself so that its state after
// the run is its own.
struct LookaheadRun {
  const char* begin = nullptr;   // the first record's first byte, just after a LF
  const char* resume = nullptr;  // the last record's first byte
  std::uint64_t lines = 0;       // lines from begin to resume
  std::uint64_t records = 0;     // records from begin to resume
  std::size_t outBegin = 0;      // their rows in Lookahead::out
  std::size_t outEnd = 0;
};

// What was found ahead in one block, with the settings it assumed.
struct Lookahead {
  std::vector<LookaheadRun> runs;  // in the order of the block
  std::string out;
  ReaderState reader;  // the settings assumed, then the worker's own state
};

// Finds in the block `bytes` the runs of two or more records that the line loop's plain-line path
// takes, given `settings`, the reader's state before the block: each from a line after a LF that
// begins a record, blank and comment lines among its records included, to a line that path does
// not take or a record whose row fails. Never throws; finds nothing on any failure, out of memory
// included.
void LookAhead(Lookahead& ahead, const ReaderState& settings, std::string_view bytes);

// Handles every line that `bytes` completes and keeps the unfinished rest for the next call;
// appends the rows of completed records to state.out. Where `ahead` holds what LookAhead found
// in these bytes and holds for the state that the lines before it leave, its rows and state are
// taken in place of those lines' own. Throws RunFailure (with the input's name and line number)
// at the first bad line; rows before it are already in state.out.
void ConsumeInput(RunState& state, std::string_view bytes, const Lookahead* ahead = nullptr);

// Handles a last line that has no line end. Throws RunFailure as ConsumeInput does, and
// incomplete record when the input ends inside a record, holds no record at all, or holds
// another number of records than its [Number of Frequencies] says.
void FinishInput(RunState& state);

}  // namespace tarnwick
