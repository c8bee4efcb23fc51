// The block pipeline: an input read in blocks, each looked ahead in by a worker thread, then
// consumed in order on the calling thread. It knows nothing of what the blocks hold: what is
// looked for, and what is done with a block, are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace tarnwick {

// How the input goes through the pipeline: the size of a block, and how many worker threads
// look ahead in the blocks, each in one block at a time.
struct PipelineShape {
  std::size_t blockBytes = 0;
  int workers = 0;
};

// The shape for an input of `inputBytes` (0 when not known): a worker for each core that this
// process may run on, up to eight, sharing a few mebibytes of blocks; none for an input of a
// mebibyte or less or a process that may use one core, which read one mebibyte at a time.
// The blocks take one `shares`-th of those mebibytes (1 or more), leaving the rest to what is
// made of them. Where blocks for every worker would hold fewer than three records of about
// `recordBytes` each, fewer workers take larger blocks, one at least. Never fails.
PipelineShape PipelineShapeFor(std::uint64_t inputBytes, unsigned shares = 1,
                               std::size_t recordBytes = 0);

// The blocks held at once, each in a slot numbered from 0: two for each worker and two more, or 1
// with no worker. Never fails.
std::size_t SlotsOf(PipelineShape shape);

// What is done with the blocks. Each block is read into a slot, which is its own until the block
// is consumed.
struct BlockSteps {
  // Reads up to `size` bytes into `buffer`, in input order; 0 at the end of the input. May
  // throw. Used with no workers, and where `readAt` is not set.
  std::function<std::size_t(char* buffer, std::size_t size)> read;
  // Where set, reads the input from byte `offset` into `buffer`: `size` bytes, fewer only where
  // the input ends, 0 past its end. Called for the first block on the calling thread, then on
  // the worker threads, several at once, which read their blocks themselves. May throw.
  std::function<std::size_t(char* buffer, std::size_t size, std::uint64_t offset)> readAt;
  // On the calling thread, once the block that `slot` held before (or the first block) is
  // consumed, and before the slot's next block is read or seen by a worker: takes what the
  // look-ahead in that block will assume. Must not throw.
  std::function<void(std::size_t slot)> snapshot;
  // On a worker thread: looks ahead in the block in `slot`. Must not throw.
  std::function<void(std::size_t slot, std::string_view block)> lookAhead;
  // On the calling thread, block after block in input order; `lookedAhead` says whether
  // lookAhead ran on this block. May throw.
  std::function<void(std::string_view block, std::size_t slot, bool lookedAhead)> consume;
};

// Reads the input to its end with `steps`: the first block is consumed before any other is
// read, so that the settings it holds are those the workers assume, and every later block is
// looked ahead in by a worker before it is consumed. With no workers (or when no thread can be
// started), blocks are read and consumed one at a time and never looked ahead in. A failure to
// read a block is thrown in its turn, after every block before it is consumed. Returns the bytes
// consumed. Throws what a read or `consume` throws, once every worker has stopped.
std::uint64_t RunBlockPipeline(PipelineShape shape, const BlockSteps& steps);

}  // namespace tarnwick
