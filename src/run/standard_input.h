// The run of standard input, named "-", into standard output.
#pragma once

#include <optional>

#include "failure/failure.h"
#include "run/line_loop.h"

namespace tarnwick {

// Converts standard input into `state` and standard output: no result file, so nothing to
// create, rename or remove, and the rows before a failure are written before it is reported
// (none of a file refused whole). Returns the failure of the input, or else of standard output,
// if any. Never throws.
std::optional<RunFailure> ConvertStandardInput(RunState& state);

}  // namespace tarnwick
