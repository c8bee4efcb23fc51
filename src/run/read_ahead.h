// Reading the input in blocks, while worker threads look ahead in them for whole records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "run/conversion.h"

namespace tarnwick {

// How the input is read ahead: the size of a block, and how many worker threads look ahead in
// the blocks read, each in one block at a time. The blocks held at once are workers + 2.
struct ReadAheadShape {
  std::size_t blockBytes = 0;
  int workers = 0;
};

// The shape for an input of `inputBytes` (0 when not known) on this machine: a worker for each
// core up to eight, sharing one mebibyte of blocks; none for an input of a mebibyte or less or
// on a machine of one core, which read one mebibyte at a time. Never fails.
ReadAheadShape ReadAheadShapeFor(std::uint64_t inputBytes);

// Reads `input` to its end and passes each block to `consume` in order, with what a worker found
// ahead in it given the settings that `reader` held when the block was read. `reader` is read
// only between calls of `consume`. With no workers (or when no thread can be started), blocks are
// read one at a time and `consume` gets nullptr. Returns the bytes read. Throws what ReadInput or
// `consume` throws, once every worker has stopped.
std::uint64_t ReadAhead(FileHandle input, const std::string& inputName, const ReaderState& reader,
                        ReadAheadShape shape,
                        const std::function<void(std::string_view, const Lookahead*)>& consume);

}  // namespace tarnwick
