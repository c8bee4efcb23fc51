// How a run ends early, and the notes it leaves, for every part of the program. The core throws
// RunFailure; only the entry point reports it.
#pragma once

#include <cstdint>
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

// The single way a run ends early: what failed, where, and the words that say so. The line on
// standard error and the Windows failure box are two renderings of these values.
struct RunFailure {
  FailureCode code;
  std::string detail;
  // The input or result the failure is of, once known; empty for none.
  std::string file;
  // The line of `file` it is at, from 1, once the run loop knows it; 0 for none.
  std::uint64_t line = 0;
  // The matrix element the failure is of, as (row, column) from 1, when it is of one element;
  // (0, 0) otherwise.
  int elementRow = 0;
  int elementColumn = 0;
};

// A line that informs about a file that converted: the file, and what it says of it.
struct Note {
  std::string file;
  std::string text;  // empty for no note
};

// Throws the RunFailure of `code` and `detail`, at `line` (0 for none) of `file` where they are
// known here; the run loop gives a failure that names no file the input and its line. Never
// returns.
[[noreturn]] void Fail(FailureCode code, std::string detail, std::string file = {},
                       std::uint64_t line = 0);

// The end of a report whose run left no new result, the earlier one untouched.
inline constexpr char kNoResultWritten[] = "; no result was written";

// A read or write error of the run on `file` that leaves no new result: `reason`, then
// kNoResultWritten. Never fails.
RunFailure NoResultFailure(std::string file, std::string_view reason);

// The fixed description of a failure number, such as "type mismatch".
std::string_view FailureDescription(FailureCode code);

// The one-line report, "failure N: DESCRIPTION: FILE line L: DETAIL", leaving out empty parts
// (" line L" where the line is 0), with control characters shown as \xNN. Never fails.
std::string FormatFailure(const RunFailure& failure);

// A failure's place as reports write it: "FILE line L", "FILE" where the line is 0, or empty
// for no file, with control characters shown as \xNN. Never fails.
std::string FormatPlace(std::string_view file, std::uint64_t line);

// The one-line note, "note: FILE: TEXT", with control characters shown as \xNN. Never fails.
std::string FormatNote(const Note& note);

// `text` with its control characters shown as \xNN, so that it cannot break a line of a report
// or drive a terminal. Never fails.
std::string ShowControls(std::string_view text);

// `text` fit for a one-line message: quoted, bytes outside printable ASCII as \xNN, cut at 60.
std::string QuoteText(std::string_view text);

}  // namespace tarnwick
