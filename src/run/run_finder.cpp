#include "run/run_finder.h"

#include "failure/failure.h"
#include "run/plain_step.h"
#include "run/record_row.h"
#include "text/fields.h"
#include "text/find_byte.h"

namespace tarnwick {
namespace {

// What one block's look-ahead may hold, so that the memory stays bounded whatever the input: the
// rows found take the block's size once for each share of the read-ahead's memory that
// ReadAheadShares leaves to rows, and a third of it more (2 MiB in all beside the 6 MiB of blocks
// for SDD21 alone), and the runs one for each KiB of it. A block of one-line points of single
// digits, with a keyword line after every second point, would otherwise hold rows of two fifths
// of its size and a run for every 70 bytes. Past either, the line loop reads the rest of the
// block itself.
constexpr std::size_t kBlockBytesPerRun = 1024;
// Room past the bound of rows for the row that reaches it. Both are taken once for each block's
// place and kept: grown by doubling on the workers' threads, they were held twice over, in
// pieces that each thread's own part of the heap kept for itself.
constexpr std::size_t kLastRowBytes = 4096;

// The fewest bytes a record of a file of `ports` ports can take: its frequency and the values of
// a triangle, each a digit and a separator at least.
constexpr std::size_t LeastRecordBytes(int ports) {
  return 2 * (std::size_t(ports) * std::size_t(ports + 1) + 1);
}

// Whether the line from `p` to the LF at `lf` is one that the line loop skips in any state where
// plain lines are data: blank, or a comment after nothing but spaces and tabs, ended by the LF
// alone or CR LF.
bool IsSkippedLine(const char* p, const char* lf) {
  const char* const lineEnd = LineEndBefore(p, lf);
  const char* content = p;
  while (content != lineEnd && IsSeparator(*content)) ++content;
  if (static_cast<std::size_t>(content - p) > kMaxLineBytes) return false;
  if (content != lineEnd && *content != '!') return false;
  return FindByte(content, lineEnd, '\r') == nullptr;
}

// The run being found: where it begins, where its last whole record begins, and where the
// record being read begins.
struct OpenRun {
  FoundRun run;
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

// Ends the open run, which is kept when it holds two records or more: the last is read again by
// the line loop.
void CloseRun(FoundRuns& found, OpenRun& open) {
  if (!open.open) return;
  if (open.records >= 2) {
    open.run.resume = open.lastRecord;
    open.run.lines = open.linesBeforeLast;
    open.run.records = open.records - 1;
    open.run.outEnd = open.outBeforeLast;
    found.runs.push_back(open.run);
    found.out.resize(open.outBeforeLast);
  } else {
    found.out.resize(open.run.outBegin);
  }
  open = OpenRun{};
}

void FindRunsIn(FoundRuns& found, std::string_view bytes) {
  ReaderState& reader = found.reader;
  reader = ReaderState{};
  reader.settings = found.assumed;
  const char* const end = bytes.data() + bytes.size();
  const std::size_t mostRows =
      bytes.size() * (ReadAheadShares(reader.settings.pairing) - 1) + bytes.size() / 3;
  const std::size_t mostRuns = bytes.size() / kBlockBytesPerRun + 1;
  found.runs.reserve(mostRuns + 1);  // and the one the block's end closes
  found.out.reserve(mostRows + kLastRowBytes);
  // The block may begin inside a line: records are looked for from its first line end on.
  const char* p = FindByte(bytes.data(), end, '\n');
  if (p == nullptr) return;
  ++p;
  OpenRun open;
  const char* recordLine = p;  // where the record being read began
  for (;;) {
    const char* const lf = FindByte(p, end, '\n');
    if (lf == nullptr || !PlainStepFits(lf, end)) break;
    const char* const line = p;
    p = lf + 1;
    if (IsSkippedLine(line, lf)) {
      if (open.open) ++open.lines;
      continue;
    }
    const bool firstOfRecord = AtRecordStart(reader.record);
    if (firstOfRecord) recordLine = line;
    const PlainLine plain = PlainStep(reader, line, lf);
    if (plain == PlainLine::kNotPlain) {
      // The line is tried again as a record's first, or else the next one is; a misplaced guess
      // is caught by the loop, which takes a run only where its own state is at a record's start.
      // A larger file's rows go on over lines that look alike, so a guess that failed there is
      // tried again from the line after the one it began on.
      CloseRun(found, open);
      if (found.runs.size() == mostRuns) break;
      reader.record.lineInRecord = 1;
      reader.record.valuesInRow = 0;
      reader.record.frequencyTaken = false;
      if (!firstOfRecord)
        p = reader.settings.ports == 4 ? line : FindByte(recordLine, end, '\n') + 1;
      continue;
    }
    if (firstOfRecord) {
      if (!open.open) {
        open.open = true;
        open.run.begin = line;
        open.run.outBegin = found.out.size();
      }
      open.record = line;
      open.linesBeforeRecord = open.lines;
      open.outBeforeRecord = found.out.size();
    }
    ++open.lines;
    if (plain != PlainLine::kCompletedRecord) continue;
    if (found.out.size() >= mostRows) break;
    try {
      const int empty = AppendRecordRow(reader, found.out);
      if (empty >= 0 && open.run.emptyCell.empty()) {
        open.run.emptyCell = EmptyCellText(reader, empty);
      }
    } catch (const RunFailure&) {
      // The loop reports the failure, on this record's line.
      break;
    }
    ++open.records;
    open.lastRecord = open.record;
    open.linesBeforeLast = open.linesBeforeRecord;
    open.outBeforeLast = open.outBeforeRecord;
  }
  CloseRun(found, open);
}

}  // namespace

void FindRuns(FoundRuns& found, std::string_view bytes) {
  found.runs.clear();
  found.out.clear();
  if (!found.assumed.plainLinesAreData) return;
  // A block that cannot hold a run's two records is not read: points of many ports in small
  // blocks would only make each block's reader a table of their ports.
  if (bytes.size() < 2 * LeastRecordBytes(found.assumed.ports)) return;
  try {
    FindRunsIn(found, bytes);
  } catch (...) {
    // Nothing found ahead is no failure: the line loop reads every line itself.
    found.runs.clear();
  }
}

bool RunHolds(const ReaderState& reader, const FoundRuns& found) {
  // The loop reads the first record itself.
  return !IsFirstRecord(reader, false) && AtRecordStart(reader.record) &&
         reader.settings == found.assumed;
}

}  // namespace tarnwick
