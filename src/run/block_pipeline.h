// Reading an input in blocks, in order, while worker threads look ahead in the blocks read. It
// knows nothing of what the blocks hold: what is looked for, and what is done with a block, are
// the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace tarnwick {

// How the input is read ahead: the size of a block, and how many worker threads look ahead in
// the blocks read, each in one block at a time.
struct ReadAheadShape {
  std::size_t blockBytes = 0;
  int workers = 0;
};

// The shape for an input of `inputBytes` (0 when not known): a worker for each core that this
// process may run on, up to eight, sharing one mebibyte of blocks; none for an input of a
// mebibyte or less or a process that may use one core, which read one mebibyte at a time.
// Never fails.
ReadAheadShape ReadAheadShapeFor(std::uint64_t inputBytes);

// The blocks held at once, each in a slot numbered from 0: workers + 2, or 1 with no worker.
// Never fails.
std::size_t SlotsOf(ReadAheadShape shape);

// What is done with the blocks. Each block is read into a slot, which is its own until the block
// is consumed.
struct BlockSteps {
  // Reads up to `size` bytes into `buffer`; 0 at the end of the input. May throw.
  std::function<std::size_t(char* buffer, std::size_t size)> read;
  // On the reading thread, once the block in `slot` is read and before any worker sees it: takes
  // what the look-ahead will assume. Must not throw.
  std::function<void(std::size_t slot)> snapshot;
  // On a worker thread: looks ahead in the block in `slot`. Must not throw.
  std::function<void(std::size_t slot, std::string_view block)> lookAhead;
  // On the reading thread, block after block in input order; `lookedAhead` says whether
  // lookAhead ran on this block. May throw.
  std::function<void(std::string_view block, std::size_t slot, bool lookedAhead)> consume;
};

// Reads the input to its end with `steps`: the first block is consumed before any other is
// read, so that the settings it holds are those the workers assume, and every later block is
// looked ahead in by a worker before it is consumed. With no workers (or when no thread can be
// started), blocks are read and consumed one at a time and never looked ahead in. Returns the
// bytes read. Throws what `read` or `consume` throws, once every worker has stopped.
std::uint64_t ReadAhead(ReadAheadShape shape, const BlockSteps& steps);

}  // namespace tarnwick
