// The search for runs: looking ahead in a block, on a worker thread, for runs of whole records
// that the line loop may take whole, and the test of whether a run holds for the loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "touchstone/reader_state.h"

namespace tarnwick {

// A run of whole records that the line loop's plain step takes, found ahead of the loop. It
// holds for the loop when the loop reaches `begin` at a record's start with the settings
// assumed: the loop then appends the rows, counts the lines and records, and goes on at
// `resume`, the last record's start, reading that record itself so that its state after the
// run is its own.
struct FoundRun {
  const char* begin = nullptr;   // the first record's first byte, just after a LF
  const char* resume = nullptr;  // the last record's first byte
  std::uint64_t lines = 0;       // lines from begin to resume
  std::uint64_t records = 0;     // records from begin to resume
  std::size_t outBegin = 0;      // their rows in FoundRuns::out
  std::size_t outEnd = 0;
  std::string emptyCell;  // the first cell of its rows left empty (EmptyCellText), or empty
};

// What was found ahead in one block, and the settings it assumed.
struct FoundRuns {
  LineSettings assumed;
  std::vector<FoundRun> runs;  // in the order of the block
  std::string out;
  ReaderState reader;  // used by whichever worker looks ahead, reused from block to block
};

// Finds in the block `bytes` the runs of two or more records that the plain step takes, with the
// settings `found.assumed`: each from a line after a LF that begins a record, blank and comment
// lines among its records included, to a line that the plain step does not take or a record
// whose row fails, and within a bound of runs and of their rows' bytes for the block's size
// (rows of the block's size for each share beyond one that ReadAheadShares gives, and a third of
// it), past which the rest of the block is left to the line loop. Never throws; finds nothing on
// any failure, out of memory included.
void FindRuns(FoundRuns& found, std::string_view bytes);

// Whether a run found with `found.assumed` holds for `reader`, at the run's first byte: at a
// record's start, after the first record, with the same settings. Never fails.
bool RunHolds(const ReaderState& reader, const FoundRuns& found);

}  // namespace tarnwick
