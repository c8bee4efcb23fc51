// One run of the converter, from the command line to the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/block_pipeline.h"
#include "run/line_loop.h"

namespace tarnwick {

inline constexpr int kUsageStatus = 2;

// The input's name from the raw argument text: leading and trailing spaces removed, then one
// pair of double quotes around the whole text. Never fails.
std::string CleanArgumentText(std::string_view raw);

// The files to convert, in order: the cleaned text as one name, unless no file of that name
// exists and the arguments name two or more, which are then the names; each name then as
// ExpandPattern gives it. Empty when the cleaned text is. Never fails.
std::vector<std::string> InputNames(const CommandLine& commandLine);

// Consumes into `state` the input that `reads` reads (its `read`, and `readAt` where set; the
// other steps are set here) through the block pipeline of `shape`, the workers looking for runs
// in each block with the settings the state held when the block's slot was given to them;
// `afterBlock` runs after each block is consumed. Returns the bytes consumed. Throws what
// ConsumeInput, a read or `afterBlock` throws, in the order of the input.
std::uint64_t ConsumeBlocks(RunState& state, PipelineShape shape, BlockSteps reads,
                            const std::function<void()>& afterBlock);

// Converts each file that the command line names into the result table beside it, each a run
// of its own, and returns the exit status: 0 when every file was converted, 2 after the usage
// message (no name) or a usage failure, or the failure number of the first file that failed.
// Where no file has the whole text's name, the arguments that lead it and begin with "--" are
// switches: "--ports A,B,C,D" (or "--ports=A,B,C,D") names the pairs read in every file; any
// other switch, a value that is not four different ports 1 to 4, or the switch given twice is a
// usage failure, one line, before any file is touched. Each failure is reported as it happens
// and, where the platform needs it, all together at the end with the files' notes, or the notes
// alone. A usage switch alone (IsUsageSwitch: "/?" on Windows) shows the usage, with status 0;
// where the platform answers switches, "-h" or "--help" alone shows the usage and what the
// program does, "--version" alone its version, with status 0. The name "-" stands for standard
// input, whose table goes to standard output with no result file; named twice, it is a usage
// failure (status 2) before any run. Never throws.
int Main(const CommandLine& commandLine);

}  // namespace tarnwick
