#include "run/run.h"

#include <new>
#include <optional>
#include <utility>

#include "failure/failure.h"
#include "platform/platform.h"
#include "run/conversion.h"
#include "run/read_ahead.h"
#include "run/result.h"

namespace tarnwick {
namespace {

constexpr std::size_t kFlushBytes = std::size_t{256} << 10;

// Writes the rows held so far to the temporary result. A table that cannot be written whole is
// no result: at a failure the temporary file is removed at once.
void WriteRows(RunState& state, ResultFile& result) {
  try {
    WriteResult(result.file, state.out, result.path);
  } catch (const RunFailure&) {
    DiscardResult(result);
    throw;
  }
  state.out.clear();
}

[[noreturn]] void FailInputChanged(const std::string& inputName) {
  throw RunFailure{FailureCode::kReadOrWriteError,
                   "the input changed while it was read; no result was written", inputName};
}

// Converts the open input into the result, which is committed at the end.
void Convert(RunState& state, FileHandle input, ResultFile& result, const FileStamp& opened) {
  WriteHeader(state.out);
  const std::uint64_t bytesRead =
      ReadAhead(input, state.inputName, state.reader, ReadAheadShapeFor(opened.size),
                [&](std::string_view bytes, const Lookahead* ahead) {
                  ConsumeInput(state, bytes, ahead);
                  if (state.out.size() >= kFlushBytes) WriteRows(state, result);
                });
  // A table that matches no state of the input is no result.
  if (opened.regular && (StampOf(input) != opened || bytesRead != opened.size)) {
    DiscardResult(result);
    FailInputChanged(state.inputName);
  }
  FinishInput(state);
  WriteRows(state, result);
  CommitResult(result);
}

// The run of one file: its own state, its own result, its own failure.
std::optional<RunFailure> ConvertFile(const std::string& inputName) {
  RunState state;
  state.inputName = inputName;
  // Each file is acquired in a step of its own, so that every failure knows exactly what is open.
  FileHandle input;
  try {
    input = OpenInput(state.inputName);
  } catch (const RunFailure& failure) {
    return failure;
  }
  const FileStamp opened = StampOf(input);
  ResultFile result;
  try {
    result = CreateResult(DeriveResultName(state.inputName), input);
  } catch (const RunFailure& failure) {
    CloseQuietly(input);
    return failure;
  }
  try {
    try {
      Convert(state, input, result, opened);
    } catch (const RunFailure& failure) {
      if (result.file.native == -1) throw;  // the result could not be written: nothing is kept
      // A failure in the input keeps the rows before it as the result, unless the input
      // changed meanwhile and the failure may be the change's.
      if (opened.regular && StampOf(input) != opened) {
        DiscardResult(result);
        FailInputChanged(state.inputName);
      }
      try {
        WriteRows(state, result);
        CommitResult(result);
      } catch (const RunFailure&) {
        // The input's failure is what the user is told.
      }
      throw;
    }
  } catch (const RunFailure& failure) {
    CloseQuietly(input);
    return failure;
  } catch (const std::bad_alloc&) {
    DiscardResult(result);
    CloseQuietly(input);
    return RunFailure{FailureCode::kReadOrWriteError, "out of memory; no result was written",
                      state.inputName};
  }
  CloseQuietly(input);
  return std::nullopt;
}

}  // namespace

std::string CleanArgumentText(std::string_view raw) {
  const std::size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  raw = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    raw = raw.substr(1, raw.size() - 2);
  }
  return std::string(raw);
}

std::vector<std::string> InputNames(const CommandLine& commandLine) {
  std::string cleaned = CleanArgumentText(commandLine.text);
  if (cleaned.empty()) return {};
  // The whole text as one name comes first, so that every command that named one file, spaces
  // and all, still names it.
  if (commandLine.arguments.size() < 2 || PathExists(cleaned)) return {std::move(cleaned)};
  return commandLine.arguments;
}

int Main(const CommandLine& commandLine) {
  const std::vector<std::string> names = InputNames(commandLine);
  if (names.empty()) {
    ShowUsage(std::string(UsageText()));
    return kUsageStatus;
  }
  if (AnswersSwitches() && commandLine.arguments.size() == 1) {
    const std::string& only = commandLine.arguments.front();
    if (only == "-h" || only == "--help") {
      ShowInformation(std::string(UsageText()) +
                      "\nWrites the differential insertion loss SDD21 of each four-port "
                      "Touchstone file into a .csv file beside it.");
      return 0;
    }
    if (only == "--version") {
      ShowInformation("tarnwick " TARNWICK_VERSION);
      return 0;
    }
  }
  int status = 0;
  std::vector<std::string> failures;
  for (const std::string& name : names) {
    const std::optional<RunFailure> failure = ConvertFile(name);
    if (!failure) continue;
    failures.push_back(FormatFailure(*failure));
    ReportFailure(failures.back());
    if (status == 0) status = static_cast<int>(failure->code);
  }
  if (!failures.empty()) ShowFailures(failures);
  return status;
}

}  // namespace tarnwick
