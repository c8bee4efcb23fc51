// Looking ahead in a block for runs of whole records, on a worker thread, and taking a run's
// rows in the line loop where it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/line_loop.h"
#include "run/block_pipeline.h"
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
};

// What was found ahead in one block, and the settings it assumed.
struct FoundRuns {
  LineSettings assumed;
  std::vector<FoundRun> runs;  // in the order of the block
  std::string out;
  ReaderState reader;  // the worker's own, reused from block to block
};

// Finds in the block `bytes` the runs of two or more records that the plain step takes, with the
// settings `found.assumed`: each from a line after a LF that begins a record, blank and comment
// lines among its records included, to a line that the plain step does not take or a record
// whose row fails. Never throws; finds nothing on any failure, out of memory included.
void FindRuns(FoundRuns& found, std::string_view bytes);

// Whether a run found with `found.assumed` holds for `reader`, at the run's first byte: at a
// record's start, after the first record, with the same settings. Never fails.
bool RunHolds(const ReaderState& reader, const FoundRuns& found);

// Takes the records of `run` from its first to the start of its last: the rows, the lines and
// the records. Returns where the loop goes on, `run.resume`. Never fails.
const char* TakeRun(RunState& state, const FoundRuns& found, const FoundRun& run);

// Reads the input through `read` (as BlockSteps::read) to its end and consumes it into `state`
// block by block, the workers of `shape` looking ahead in each block with the settings the
// state held when it was read; `afterBlock` runs after each block is consumed. Returns the bytes
// read. Throws what ConsumeInput, `read` or `afterBlock` throws.
std::uint64_t ConsumeAhead(RunState& state, ReadAheadShape shape,
                           const std::function<std::size_t(char*, std::size_t)>& read,
                           const std::function<void()>& afterBlock);

}  // namespace tarnwick
