// How a run ends early, for every part of the program. The core throws RunFailure; only the
// entry point reports it.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Failure numbers double as the process exit status.
enum class FailureCode : int {
  kCannotOpenInput = 10,
  kCannotCreateResult = 11,
  kTypeMismatch = 12,
  kIndexOutOfRange = 13,
  kOverflow = 14,
  kInvalidArgument = 15,
  kNotSParameters = 16,
  kTooFewValues = 17,
  kIncompleteRecord = 18,
  kReadOrWriteError = 19,
  kUnsupportedFile = 20,
};

// The single way a run ends early. `where` names the input and line once the run loop knows them.
struct RunFailure {
  FailureCode code;
  std::string detail;
  std::string where;
  // The matrix element the failure is of, as (row, column) from 1, when it is of one element;
  // (0, 0) otherwise.
  int elementRow = 0;
  int elementColumn = 0;
};

// The end of a report whose run left no new result, the earlier one untouched.
inline constexpr char kNoResultWritten[] = "; no result was written";

// A read or write error of the run on `where` that leaves no new result: `reason`, then
// kNoResultWritten. Never fails.
RunFailure NoResultFailure(std::string where, std::string_view reason);

// The fixed description of a failure number, such as "type mismatch".
std::string_view FailureDescription(FailureCode code);

// The one-line report, "failure N: DESCRIPTION: WHERE: DETAIL", leaving out empty parts, with
// control characters shown as \xNN. Never fails.
std::string FormatFailure(const RunFailure& failure);

// `text` with its control characters shown as \xNN, so that it cannot break a line of a report
// or drive a terminal. Never fails.
std::string ShowControls(std::string_view text);

// `text` fit for a one-line message: quoted, bytes outside printable ASCII as \xNN, cut at 60.
std::string QuoteText(std::string_view text);

}  // namespace tarnwick
