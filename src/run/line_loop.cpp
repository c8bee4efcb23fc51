#include "run/line_loop.h"

#include <algorithm>
#include <vector>

#include "failure/failure.h"
#include "run/plain_step.h"
#include "run/record_row.h"
#include "run/run_finder.h"
#include "text/find_byte.h"
#include "touchstone/data_line.h"
#include "touchstone/element_order.h"
#include "touchstone/line_kinds.h"

namespace tarnwick {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Enough of a foreign line to quote it, which shows at most 60 bytes.
constexpr std::size_t kForeignTextBytes = 64;
// How much of the first line tells whether the input is UTF-16 text.
constexpr std::size_t kFirstLineBytes = 256;

// Places `failure` at `line` of the input.
void PlaceAt(RunFailure& failure, const RunState& state, std::uint64_t line) {
  failure.file = state.inputName;
  failure.line = line;
}

// Runs `handle` for the line just counted; a failure that names no place is given that line.
template <typename Handle>
void AtCurrentLine(RunState& state, Handle handle) {
  try {
    handle();
  } catch (RunFailure& failure) {
    if (failure.file.empty()) PlaceAt(failure, state, state.lineNumber);
    throw;
  }
}

// Refuses the whole file, naming it alone: no table of it is kept.
[[noreturn]] void Refuse(RunState& state, std::string detail) {
  state.reader.declared.refused = true;
  Fail(FailureCode::kUnsupportedFile, std::move(detail), state.inputName);
}

// Appends the row of the record just completed; a failure of one element names the line that
// holds it. The first record also gives the note on the port numbering.
void CompleteRecord(RunState& state) {
  ReaderState& reader = state.reader;
  state.recordWithoutRow = true;
  // Mixed-mode data need no pairs: the file declares its terms' elements.
  if (IsFirstRecord(reader, true) && reader.settings.ports > 4 && !reader.declared.portsNamed &&
      !reader.settings.pairing.mixedMode) {
    Refuse(state, UnnamedPortsAdvice(reader));
  }
  try {
    const int empty = AppendRecordRow(reader, state.out);
    if (empty >= 0 && state.emptyCell.empty()) state.emptyCell = EmptyCellText(reader, empty);
  } catch (RunFailure& failure) {
    if (failure.file.empty() && failure.elementRow != 0) {
      const int row = HeldRow(reader.settings.matrix, failure.elementRow, failure.elementColumn);
      PlaceAt(failure, state, state.rowLines[reader.settings.pairing.portOfSlot[std::size_t(row)]]);
    }
    throw;
  }
  state.recordWithoutRow = false;
  if (IsFirstRecord(reader, true)) state.note = PortNumberingNote(reader, state.inputName);
}

// Before the first record: a file of fewer than four ports is refused, and so are pairs named
// beyond the file's ports. A larger file without pairs named is refused at its first point,
// whose through paths may suggest some.
void CheckPortsBeforeData(RunState& state) {
  const ReaderState& reader = state.reader;
  const int ports = reader.settings.ports;
  if (ports < 4) Refuse(state, PortsFile(ports) + "; Tarnwick needs four ports or more");
  if (!reader.declared.portsNamed) return;
  std::vector<Ports> named{reader.settings.pairing.ports};
  for (const TermColumn& column : reader.settings.pairing.columns) named.push_back(column.ports);
  for (const Ports pairs : named) {
    for (const int port : {pairs.a, pairs.b, pairs.c, pairs.d}) {
      if (port > ports) {
        Refuse(state, PortsSwitch(pairs) + " names port " + PortName(port) + ", but this is " +
                          PortsFile(ports) + ", of ports 1 to " + PortName(ports));
      }
    }
  }
}

// Whether the record's row lineInRecord has begun on an earlier line: a row of a larger file
// may go on over several lines, and its first line may hold the frequency alone.
bool RowBegun(const RecordInProgress& record) {
  return record.valuesInRow > 0 || (record.lineInRecord == 1 && record.frequencyTaken);
}

// Notes the line of each row that begins on the data line just read, from `firstRow`, which had
// begun before when `firstBegun`: one row, or the rest of the record when the line completed it
// (a point on one line holds all four).
void NoteRowLines(RunState& state, int firstRow, bool firstBegun, bool completed) {
  const RecordInProgress& record = state.reader.record;
  const int lastRow = completed          ? state.reader.settings.ports
                      : RowBegun(record) ? record.lineInRecord
                                         : record.lineInRecord - 1;
  for (int row = firstBegun ? firstRow + 1 : firstRow; row <= lastRow; ++row) {
    state.rowLines[row] = state.lineNumber;
  }
}

[[noreturn]] void FailLongLine(const RunState& state, std::uint64_t line) {
  Fail(FailureCode::kReadOrWriteError,
       "a line longer than " + std::to_string(kMaxLineMebibytes) +
           " MiB; this is not a Touchstone file",
       state.inputName, line);
}

// Fails on [Reference] values that differ, at the line that completed them.
[[noreturn]] void FailUnequalReferences(const RunState& state) {
  RunFailure failure = UnequalReferencesFailure(state.reader);
  PlaceAt(failure, state, state.reader.declared.unequalReferencesLine);
  throw failure;
}

void HandleLineInOrder(RunState& state, std::string_view line);

// The general step: any line, in any state. [Reference] values that differ fail before the
// first data line, once the keywords between have said what SDD21 reads, and before any other
// failure after them, as the first failure of the file.
void HandleLine(RunState& state, std::string_view line) {
  const Declarations& declared = state.reader.declared;
  if (declared.unequalReferences.empty()) return HandleLineInOrder(state, line);
  try {
    HandleLineInOrder(state, line);
  } catch (const RunFailure&) {
    if (declared.unequalReferencesLine != 0) FailUnequalReferences(state);
    throw;
  }
}

void HandleLineInOrder(RunState& state, std::string_view line) {
  ++state.lineNumber;
  if (std::min(line.find('!'), line.size()) > kMaxLineBytes) FailLongLine(state, state.lineNumber);
  AtCurrentLine(state, [&] {
    if (state.lineNumber == 1) {
      CheckFirstLine(state.firstLine);
      if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        line.remove_prefix(kByteOrderMark.size());
      }
    }
    const LineKind kind = ClassifyLineInState(state.reader, line);
    Declarations& declared = state.reader.declared;
    if (!declared.unequalReferences.empty() && kind == LineKind::kDataLine) {
      FailUnequalReferences(state);
    }
    switch (kind) {
      case LineKind::kOptionLine:
        ApplyOptionLine(state.reader, line);
        state.reader.declared.formatLine = state.lineNumber;
        break;
      case LineKind::kKeywordLine:
        ApplyKeywordLine(state.reader, line);
        if (!declared.unequalReferences.empty() && declared.unequalReferencesLine == 0) {
          declared.unequalReferencesLine = state.lineNumber;
        }
        break;
      case LineKind::kDataLine: {
        ReaderState& reader = state.reader;
        const int firstRow = reader.record.lineInRecord;
        const bool firstBegun = RowBegun(reader.record);
        if (IsFirstRecord(reader, false) && AtRecordStart(reader.record))
          CheckPortsBeforeData(state);
        const bool completed = IsFirstRecord(reader, false) ? FeedDataLine(reader, line)
                                                            : FeedDataLineForSdd21(reader, line);
        NoteRowLines(state, firstRow, firstBegun, completed);
        if (completed) CompleteRecord(state);
        break;
      }
      case LineKind::kForeignLine:
        if (state.foreignLine == 0) {
          state.foreignLine = state.lineNumber;
          state.foreignText.assign(line.substr(0, std::min(line.find('!'), kForeignTextBytes)));
        }
        break;
      case LineKind::kSkippedLine:
        if (!state.reader.declared.hasOptionLine) {
          const std::size_t comment = line.find('!');
          if (comment != std::string_view::npos) {
            ReadDeclaringComment(state.reader, line.substr(comment + 1, kDeclaringCommentBytes));
          }
        }
        break;
    }
  });
}

// The plain step in the loop, for the line from `p` to the LF at `lf`. False when the line is
// not plain, having changed nothing that the general step does not set again.
bool TakePlainLine(RunState& state, const char* p, const char* lf) {
  // The first line, which may open with a byte-order mark or UTF-16 text, is in it.
  if (IsFirstRecord(state.reader, false)) return false;
  const int row = state.reader.record.lineInRecord;
  const bool begun = RowBegun(state.reader.record);
  const PlainLine plain = PlainStep(state.reader, p, lf);
  if (plain == PlainLine::kNotPlain) return false;
  ++state.lineNumber;
  const bool completed = plain == PlainLine::kCompletedRecord;
  NoteRowLines(state, row, begun, completed);
  if (completed) AtCurrentLine(state, [&] { CompleteRecord(state); });
  return true;
}

// The first LF in [p, end), or nullptr.
const char* FindLineFeed(const char* p, const char* end) { return FindByte(p, end, '\n'); }

// The first CR or LF in [p, end), or nullptr, given `lf`, the first LF there or nullptr.
const char* FindLineEnd(const char* p, const char* lf, const char* end) {
  const char* const limit = lf != nullptr ? lf : end;
  const char* const cr = FindByte(p, limit, '\r');
  return cr != nullptr ? cr : lf;
}

// Steps over the line end at `at`; a CR at the very end of the block may be the first half
// of a CR LF pair, which the next block completes.
const char* SkipLineEnd(RunState& state, const char* at, const char* end) {
  if (*at == '\n') return at + 1;
  if (at + 1 == end) {
    state.afterCarriageReturn = true;
    return end;
  }
  return at[1] == '\n' ? at + 2 : at + 1;
}

// Holds the comment text from `p` to `end` of the carried line as far as the comments before the
// first option line are read for what they declare, so that a cut line declares what it would
// whole.
void HoldDeclaringComment(RunState& state, const char* p, const char* end) {
  if (state.reader.declared.hasOptionLine) return;
  const std::size_t held = state.carry.size() - (state.carry.find('!') + 1);
  if (held >= kDeclaringCommentBytes) return;
  state.carry.append(p, std::min(static_cast<std::size_t>(end - p), kDeclaringCommentBytes - held));
}

// Keeps the start of a line that the block cuts, for the next block to complete. Text after a
// "!" is a comment and is never held, but for the start of one before the first option line.
void Carry(RunState& state, const char* p, const char* end) {
  if (state.carryInComment) {
    HoldDeclaringComment(state, p, end);
    return;
  }
  const char* const comment = FindByte(p, end, '!');
  const char* const contentEnd = comment != nullptr ? comment : end;
  if (state.carry.size() + static_cast<std::size_t>(contentEnd - p) > kMaxLineBytes) {
    FailLongLine(state, state.lineNumber + 1);
  }
  // A long line is given room for the longest held, its "!" and comment, the line end and
  // padding, at once: grown by doubling, a line of a mebibyte cut by several blocks held twice
  // that, and the old copy beside the new while it grew.
  constexpr std::size_t kMostCarried =
      kMaxLineBytes + 1 + kDeclaringCommentBytes + 1 + kLinePadding;
  const char* const held = comment != nullptr ? comment + 1 : end;
  const std::size_t carried = state.carry.size() + static_cast<std::size_t>(held - p);
  if (carried > state.carry.capacity() && carried > kMostCarried / 16) {
    state.carry.reserve(kMostCarried);
  }
  state.carry.append(p, held);
  state.carryInComment = comment != nullptr;
  if (comment != nullptr) HoldDeclaringComment(state, comment + 1, end);
}

// Handles the carried line, now complete.
void HandleCarry(RunState& state) {
  std::string& carry = state.carry;
  const std::size_t size = carry.size();
  // A large input's every block ends inside a line: given a line end and the padding after it,
  // the carried line takes the plain step as the lines inside a block do.
  carry.push_back('\n');
  carry.append(kLinePadding, '\0');
  const bool plain = TakePlainLine(state, carry.data(), carry.data() + size);
  carry.resize(size);
  if (!plain) HandleLine(state, carry);
  carry.clear();
  state.carryInComment = false;
}

// Takes the records of `run` from its first to the start of its last: the rows, the lines and
// the records. Returns where the loop goes on, `run.resume`.
const char* TakeRun(RunState& state, const FoundRuns& found, const FoundRun& run) {
  state.out.append(found.out, run.outBegin, run.outEnd - run.outBegin);
  state.lineNumber += run.lines;
  state.reader.records += run.records;
  if (state.emptyCell.empty()) state.emptyCell = run.emptyCell;
  return run.resume;
}

}  // namespace

void ConsumeInput(RunState& state, std::string_view bytes, const FoundRuns* found) {
  if (state.lineNumber == 0 && state.firstLine.size() < kFirstLineBytes) {
    // Kept apart from the line itself, whose comment is not held when a block cuts it.
    const std::string_view head = bytes.substr(0, kFirstLineBytes - state.firstLine.size());
    state.firstLine.append(head.substr(0, head.find_first_of("\r\n")));
  }
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (p == end) return;
  if (state.afterCarriageReturn) {
    state.afterCarriageReturn = false;
    if (*p == '\n') ++p;
  }
  // The next LF is looked for once and kept until the lines pass it: with CR line ends, a
  // search per line would read on to the end of the block each time.
  const char* lf = FindLineFeed(p, end);
  if (!state.carry.empty()) {
    const char* lineEnd = FindLineEnd(p, lf, end);
    if (lineEnd == nullptr) {
      Carry(state, p, end);
      return;
    }
    Carry(state, p, lineEnd);
    HandleCarry(state);
    p = SkipLineEnd(state, lineEnd, end);
  }
  const FoundRun* run = found != nullptr ? found->runs.data() : nullptr;
  const FoundRun* const lastRun = found != nullptr ? run + found->runs.size() : nullptr;
  while (p != end) {
    if (run != lastRun && p >= run->begin) {
      if (p == run->begin && RunHolds(state.reader, *found)) p = TakeRun(state, *found, *run);
      ++run;
      continue;
    }
    if (lf != nullptr && lf < p) lf = FindLineFeed(p, end);
    // Most lines are plain data lines, taken whole up to their LF without looking for a CR
    // before it.
    if (lf != nullptr && PlainStepFits(lf, end) && TakePlainLine(state, p, lf)) {
      p = lf + 1;
      continue;
    }
    const char* lineEnd = FindLineEnd(p, lf, end);
    if (lineEnd == nullptr) {
      Carry(state, p, end);
      return;
    }
    HandleLine(state, std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
    p = SkipLineEnd(state, lineEnd, end);
  }
}

void FinishInput(RunState& state) {
  if (!state.carry.empty()) HandleCarry(state);
  if (!state.reader.declared.unequalReferences.empty()) FailUnequalReferences(state);
  const ReaderState& reader = state.reader;
  if (!AtRecordStart(reader.record)) {
    const int linesHeld = reader.record.lineInRecord - 1;
    Fail(FailureCode::kIncompleteRecord,
         reader.settings.ports != 4 ? IncompleteRecordDetail(reader)
                                    : "the input ends after " + std::to_string(linesHeld) +
                                          " of the 4 lines of the record that begins here",
         state.inputName, state.rowLines[1]);
  }
  if (reader.records == 0) {
    // A file of another kind explains itself by the first line that is not Touchstone.
    if (state.foreignLine == 0) {
      Fail(FailureCode::kIncompleteRecord, "the input holds no frequency point", state.inputName);
    }
    Fail(FailureCode::kIncompleteRecord,
         "the input holds no frequency point; this line is not Touchstone data: " +
             QuoteText(state.foreignText),
         state.inputName, state.foreignLine);
  }
  const std::int64_t expected = reader.declared.expectedRecords;
  if (expected >= 0 && reader.records != std::uint64_t(expected)) {
    Fail(FailureCode::kIncompleteRecord,
         "[Number of Frequencies] is " + std::to_string(expected) + ", but the input holds " +
             std::to_string(reader.records) +
             (reader.records == 1 ? " frequency point" : " frequency points"),
         state.inputName);
  }
}

}  // namespace tarnwick
