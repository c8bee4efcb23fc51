#include "run/standard_input.h"

#include <new>
#include <utility>

#include "platform/platform.h"
#include "run/record_row.h"
#include "run/result.h"
#include "run/run.h"

namespace tarnwick {
namespace {

// Writes the rows held so far to standard output. Throws ResultFailure; the rows written before
// stay written, as there is no earlier result to keep.
void WriteOutputRows(std::string& rows) {
  try {
    WriteResult(StandardOutput(), rows, "standard output");
  } catch (RunFailure& failure) {
    throw ResultFailure{std::move(failure)};
  }
  rows.clear();
}

}  // namespace

std::optional<RunFailure> ConvertStandardInput(RunState& state) {
  try {
    const FileHandle input = StandardInput();
    WriteHeader(state.out, state.reader.settings.pairing);
    std::optional<RunFailure> inputFailure;
    try {
      // Read in order even from a regular file: standard input begins where its position is.
      BlockSteps reads;
      reads.read = [&](char* buffer, std::size_t size) {
        return ReadInput(input, buffer, size, state.inputName);
      };
      ConsumeBlocks(
          state,
          PipelineShapeFor(StampOf(input).size, ReadAheadShares(state.reader.settings.pairing),
                           RecordBytesAbout(state.reader.settings.ports)),
          std::move(reads), [&] {
            if (state.out.size() >= kFlushBytes) WriteOutputRows(state.out);
          });
      FinishInput(state);
    } catch (const RunFailure& failure) {
      inputFailure = failure;
      if (state.reader.declared.refused) state.out.clear();
    }
    try {
      WriteOutputRows(state.out);
    } catch (const ResultFailure&) {
      if (!inputFailure) throw;
    }
    return inputFailure;
  } catch (const ResultFailure& failure) {
    return failure.failure;
  } catch (const std::bad_alloc&) {
    return RunFailure{FailureCode::kReadOrWriteError, "out of memory", state.inputName};
  }
}

}  // namespace tarnwick
