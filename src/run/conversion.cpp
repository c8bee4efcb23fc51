#include "run/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decimal/number.h"
#include "failure/failure.h"
#include "mixedmode/sdd21.h"
#include "platform/find_byte.h"
#include "run/result.h"

namespace tarnwick {
namespace {

// A line's content, the text before any comment, is held whole; past this it is surely not
// Touchstone, and holding it would make the memory grow with the input.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Enough of a foreign line to quote it, which shows at most 60 bytes.
constexpr std::size_t kForeignTextBytes = 64;
// How much of the first line tells whether the input is UTF-16 text.
constexpr std::size_t kFirstLineBytes = 256;

std::string Where(const RunState& state, std::uint64_t line) {
  return state.inputName + " line " + std::to_string(line);
}

// The record's frequency in hertz; the text itself was checked on the record's first line, but
// an option line since then may have changed the unit.
double FrequencyInHertz(const ReaderState& reader) {
  const double hertz = reader.frequency.value * reader.frequencyMultiplier;
  if (std::isinf(hertz)) {
    throw RunFailure{FailureCode::kOverflow,
                     "frequency " + QuoteText(reader.frequencyText) + " is beyond the double range",
                     {}};
  }
  return hertz;
}

void CompleteRecord(const ReaderState& reader, std::string& out) {
  // The SDD21 value first: when both fail, its failure is the one reported.
  const double sdd21 = ComputeSdd21Db(reader.table, reader.dataFormat);
  WriteRow(out, FrequencyInHertz(reader), sdd21);
}

void CompleteRecord(RunState& state) { CompleteRecord(state.reader, state.out); }

// Runs `handle` for the line just counted; a failure that names no place is given that line.
template <typename Handle>
void AtCurrentLine(RunState& state, Handle handle) {
  try {
    handle();
  } catch (RunFailure& failure) {
    if (failure.where.empty()) failure.where = Where(state, state.lineNumber);
    throw;
  }
}

[[noreturn]] void FailLongLine(const RunState& state, std::uint64_t line) {
  throw RunFailure{FailureCode::kReadOrWriteError,
                   "a line longer than 1 MiB; this is not a Touchstone file", Where(state, line)};
}

void HandleLine(RunState& state, std::string_view line) {
  ++state.lineNumber;
  if (std::min(line.find('!'), line.size()) > kMaxLineBytes) FailLongLine(state, state.lineNumber);
  AtCurrentLine(state, [&] {
    if (state.lineNumber == 1) {
      CheckFirstLine(state.firstLine);
      if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        line.remove_prefix(kByteOrderMark.size());
      }
    }
    switch (ClassifyLineInState(state.reader, line)) {
      case LineKind::kOptionLine:
        ApplyOptionLine(state.reader, line);
        break;
      case LineKind::kKeywordLine:
        ApplyKeywordLine(state.reader, line);
        break;
      case LineKind::kDataLine:
        if (state.reader.lineInRecord == 1) state.recordLine = state.lineNumber;
        if (FeedDataLineForSdd21(state.reader, line)) CompleteRecord(state);
        break;
      case LineKind::kForeignLine:
        if (state.foreignLine == 0) {
          state.foreignLine = state.lineNumber;
          state.foreignText.assign(line.substr(0, std::min(line.find('!'), kForeignTextBytes)));
        }
        break;
      case LineKind::kSkippedLine:
        break;
    }
  });
}

// The end of the line from `p` to the LF at `lf`: the CR of a CR LF, or the LF.
const char* LineEndBefore(const char* p, const char* lf) {
  return lf != p && lf[-1] == '\r' ? lf - 1 : lf;
}

// The plain-line path for the line from `p` to the LF at `lf`.
PlainLine FeedPlainLine(ReaderState& reader, const char* p, const char* lf) {
  if (static_cast<std::size_t>(lf - p) > kMaxLineBytes) return PlainLine::kNotPlain;
  return FeedPlainDataLine(reader, p, LineEndBefore(p, lf));
}

// Whether the line from `p` to the LF at `lf` is one that the line loop skips in any state where
// plain lines are data: blank, or a comment after nothing but spaces and tabs, and ended by the
// LF alone or CR LF.
bool IsSkippedLine(const char* p, const char* lf) {
  const char* const lineEnd = LineEndBefore(p, lf);
  const char* content = p;
  while (content != lineEnd && IsSeparator(*content)) ++content;
  if (static_cast<std::size_t>(content - p) > kMaxLineBytes) return false;
  if (content != lineEnd && *content != '!') return false;
  return FindByte(content, lineEnd, '\r') == nullptr;
}

// Takes the line from `p` to the LF at `lf` when it is a plain data line. False when it is
// not, having changed nothing that handling the line the general way does not set again.
bool HandlePlainLine(RunState& state, const char* p, const char* lf) {
  const bool firstOfRecord = state.reader.lineInRecord == 1;
  const PlainLine plain = FeedPlainLine(state.reader, p, lf);
  if (plain == PlainLine::kNotPlain) return false;
  ++state.lineNumber;
  if (firstOfRecord) state.recordLine = state.lineNumber;
  if (plain == PlainLine::kCompletedRecord) AtCurrentLine(state, [&] { CompleteRecord(state); });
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

// Keeps the start of a line that the block cuts, for the next block to complete. Text after a
// "!" is a comment and is never held.
void Carry(RunState& state, const char* p, const char* end) {
  if (state.carryInComment) return;
  const char* const comment = FindByte(p, end, '!');
  const char* const contentEnd = comment != nullptr ? comment : end;
  if (state.carry.size() + static_cast<std::size_t>(contentEnd - p) > kMaxLineBytes) {
    FailLongLine(state, state.lineNumber + 1);
  }
  state.carry.append(p, comment != nullptr ? comment + 1 : end);
  state.carryInComment = comment != nullptr;
}

// Handles the carried line, now complete.
void HandleCarry(RunState& state) {
  HandleLine(state, state.carry);
  state.carry.clear();
  state.carryInComment = false;
}

// Whether a run found ahead holds at the loop's state, which is at the run's first byte.
bool RunHolds(const ReaderState& reader, const ReaderState& assumed) {
  return reader.lineInRecord == 1 && reader.plainLinesAreData &&
         reader.frequencyMultiplier == assumed.frequencyMultiplier &&
         reader.dataFormat == assumed.dataFormat;
}

// The records from `begin` to the start of the last: the last is read again by the line loop,
// so that the state it leaves is what reading every line would have left.
void TakeRun(RunState& state, const Lookahead& ahead, const LookaheadRun& run) {
  state.out.append(ahead.out, run.outBegin, run.outEnd - run.outBegin);
  state.lineNumber += run.lines;
  state.reader.records += run.records;
}

// The run being found ahead: where it begins, where its last whole record begins, and where the
// record being read begins.
struct OpenRun {
  LookaheadRun run;
  bool open = false;
  std::uint64_t records = 0;  // whole records since begin
  std::uint64_t lines = 0;    // lines since begin
  const char* lastRecord = nullptr;
  std::uint64_t linesBeforeLast = 0;
  std::size_t outBeforeLast = 0;
  const char* record = nullptr;
  std::uint64_t linesBeforeRecord = 0;
  std::size_t outBeforeRecord = 0;
};

// Ends the open run, which is kept when it holds two records or more.
void CloseRun(Lookahead& ahead, OpenRun& open) {
  if (!open.open) return;
  if (open.records >= 2) {
    open.run.resume = open.lastRecord;
    open.run.lines = open.linesBeforeLast;
    open.run.records = open.records - 1;
    open.run.outEnd = open.outBeforeLast;
    ahead.runs.push_back(open.run);
    ahead.out.resize(open.outBeforeLast);
  } else {
    ahead.out.resize(open.run.outBegin);
  }
  open = OpenRun{};
}

void FindRuns(Lookahead& ahead, std::string_view bytes) {
  ReaderState& reader = ahead.reader;
  const char* const end = bytes.data() + bytes.size();
  // The block may begin inside a line: records are looked for from its first line end on.
  const char* p = FindLineFeed(bytes.data(), end);
  if (p == nullptr) return;
  ++p;
  OpenRun open;
  reader.lineInRecord = 1;
  for (;;) {
    const char* const lf = FindLineFeed(p, end);
    // The line loop's own bound for its plain-line path.
    if (lf == nullptr || end - lf < 16) break;
    const char* const line = p;
    p = lf + 1;
    if (IsSkippedLine(line, lf)) {
      if (open.open) ++open.lines;
      continue;
    }
    const bool firstOfRecord = reader.lineInRecord == 1;
    const PlainLine plain = FeedPlainLine(reader, line, lf);
    if (plain == PlainLine::kNotPlain) {
      // The line is tried again as a record's first, or else the next one is; a misplaced guess
      // is caught by the loop, which takes a run only where its own state is at a record's start.
      CloseRun(ahead, open);
      reader.lineInRecord = 1;
      if (!firstOfRecord) p = line;
      continue;
    }
    if (firstOfRecord) {
      if (!open.open) {
        open.open = true;
        open.run.begin = line;
        open.run.outBegin = ahead.out.size();
      }
      open.record = line;
      open.linesBeforeRecord = open.lines;
      open.outBeforeRecord = ahead.out.size();
    }
    ++open.lines;
    if (plain != PlainLine::kCompletedRecord) continue;
    try {
      CompleteRecord(reader, ahead.out);
    } catch (const RunFailure&) {
      // The loop reports the failure, on this record's line.
      break;
    }
    ++open.records;
    open.lastRecord = open.record;
    open.linesBeforeLast = open.linesBeforeRecord;
    open.outBeforeLast = open.outBeforeRecord;
  }
  CloseRun(ahead, open);
}

}  // namespace

void LookAhead(Lookahead& ahead, const ReaderState& settings, std::string_view bytes) {
  ahead.runs.clear();
  ahead.out.clear();
  if (!settings.plainLinesAreData) return;
  try {
    ahead.reader = settings;
    FindRuns(ahead, bytes);
  } catch (...) {
    // Nothing found ahead is no failure: the line loop reads every line itself.
    ahead.runs.clear();
  }
}

void ConsumeInput(RunState& state, std::string_view bytes, const Lookahead* ahead) {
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
  const LookaheadRun* run = ahead != nullptr ? ahead->runs.data() : nullptr;
  const LookaheadRun* const lastRun = ahead != nullptr ? run + ahead->runs.size() : nullptr;
  while (p != end) {
    if (run != lastRun && p >= run->begin) {
      if (p == run->begin && RunHolds(state.reader, ahead->reader)) {
        TakeRun(state, *ahead, *run);
        p = run->resume;
      }
      ++run;
      continue;
    }
    if (lf != nullptr && lf < p) lf = FindLineFeed(p, end);
    // Most lines are plain data lines. Those that end sixteen bytes or more before the block
    // does are taken whole up to their LF, without looking for a CR before it.
    if (lf != nullptr && end - lf >= 16 && state.lineNumber != 0 && HandlePlainLine(state, p, lf)) {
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
  const ReaderState& reader = state.reader;
  if (reader.lineInRecord != 1) {
    const int linesHeld = reader.lineInRecord - 1;
    throw RunFailure{FailureCode::kIncompleteRecord,
                     "the input ends after " + std::to_string(linesHeld) +
                         " of the 4 lines of the record that begins here",
                     Where(state, state.recordLine)};
  }
  if (reader.records == 0) {
    // A file of another kind explains itself by the first line that is not Touchstone.
    if (state.foreignLine == 0) {
      throw RunFailure{FailureCode::kIncompleteRecord, "the input holds no frequency point",
                       state.inputName};
    }
    throw RunFailure{FailureCode::kIncompleteRecord,
                     "the input holds no frequency point; this line is not Touchstone data: " +
                         QuoteText(state.foreignText),
                     Where(state, state.foreignLine)};
  }
  if (reader.expectedRecords >= 0 && reader.records != std::uint64_t(reader.expectedRecords)) {
    throw RunFailure{FailureCode::kIncompleteRecord,
                     "[Number of Frequencies] is " + std::to_string(reader.expectedRecords) +
                         ", but the input holds " + std::to_string(reader.records) +
                         (reader.records == 1 ? " frequency point" : " frequency points"),
                     state.inputName};
  }
}

}  // namespace tarnwick
