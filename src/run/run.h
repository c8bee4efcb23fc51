// One run of the converter, from the command line to the exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "platform/platform.h"
#include "run/block_pipeline.h"
#include "run/line_loop.h"

namespace tarnwick {

// The rows held before they are written to the result.
inline constexpr std::size_t kFlushBytes = std::size_t{256} << 10;

// A failure of the result, not of the input: the table cannot be written whole.
struct ResultFailure {
  RunFailure failure;
};

// Consumes into `state` the input that `reads` reads (its `read`, and `readAt` where set; the
// other steps are set here) through the block pipeline of `shape`, the workers looking for runs
// in each block with the settings the state held when the block's slot was given to them;
// `afterBlock` runs after each block is consumed. Returns the bytes consumed. Throws what
// ConsumeInput, a read or `afterBlock` throws, in the order of the input.
std::uint64_t ConsumeBlocks(RunState& state, PipelineShape shape, BlockSteps reads,
                            const std::function<void()>& afterBlock);

// Does what the command line asks (ReadRequest): shows the usage, help or the version, or
// converts each file it names into the result table beside it, each a run of its own, and
// returns the exit status: 0 when every file was converted or an answer was shown as asked,
// kUsageStatus after the usage message (no name) or a usage failure, or the failure number of
// the first file that failed. Each failure is reported as it happens and, where the platform
// needs it, all together at the end with the files' notes, or the notes alone. The name "-"
// stands for standard input, whose table goes to standard output with no result file. Never
// throws.
int Main(const CommandLine& commandLine);

}  // namespace tarnwick
