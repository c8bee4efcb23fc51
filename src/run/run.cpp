#include "run/run.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/record_row.h"
#include "run/result.h"
#include "run/run_finder.h"
#include "run/standard_input.h"
#include "touchstone/line_kinds.h"

namespace tarnwick {
namespace {

// The open input, closed on every way out.
struct InputFile {
  FileHandle handle;
  FileStamp opened;  // as it was when opened
  explicit InputFile(const std::string& name) : handle(OpenInput(name)), opened(StampOf(handle)) {}
  ~InputFile() { CloseQuietly(handle); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // Whether the input is no longer what was opened, or (given the bytes read to its end) was
  // not read whole. Never fails.
  bool Changed(std::uint64_t bytesRead = kNotToTheEnd) const {
    return opened.regular &&
           (StampOf(handle) != opened || (bytesRead != kNotToTheEnd && bytesRead != opened.size));
  }
  static constexpr std::uint64_t kNotToTheEnd = ~std::uint64_t{0};
};

// The temporary result, removed on every way out but its commit. Where the system refuses to
// remove it, `left` takes the words that name it, for the failure's report.
struct PendingResult {
  ResultFile file;
  std::string& left;
  PendingResult(const std::string& path, const InputFile& input, std::string& leftWords)
      : file(CreateResult(path, input.handle)), left(leftWords) {}
  ~PendingResult() {
    if (!file.temporaryPath.empty()) DiscardResult(file);
    if (!file.leftPath.empty()) {
      left = "; its temporary file " + file.leftPath + " is left: " + file.leftReason;
    }
  }
  PendingResult(const PendingResult&) = delete;
  PendingResult& operator=(const PendingResult&) = delete;
};

// Writes the rows held so far to the temporary result. Throws ResultFailure: the table cannot
// be whole, so none of it is kept.
void WriteRows(std::string& rows, PendingResult& result) {
  try {
    WriteResult(result.file.file, rows, result.file.path);
  } catch (RunFailure& failure) {
    failure.detail += kNoResultWritten;
    throw ResultFailure{std::move(failure)};
  }
  rows.clear();
}

// Puts the whole table in place. Throws ResultFailure, having removed the temporary file.
void Commit(PendingResult& result) {
  try {
    CommitResult(result.file);
  } catch (RunFailure& failure) {
    throw ResultFailure{std::move(failure)};
  }
}

[[noreturn]] void FailInputChanged(const std::string& inputName) {
  throw ResultFailure{NoResultFailure(inputName, "the input changed while it was read")};
}

// Reads the whole input into rows, which are written to `result` as they come. Throws
// RunFailure for a failure of the input, ResultFailure for one of the result, or when the input
// changed while it was read.
void ReadRows(RunState& state, const InputFile& input, PendingResult& result) {
  BlockSteps reads;
  reads.read = [&](char* buffer, std::size_t size) {
    return ReadInput(input.handle, buffer, size, state.inputName);
  };
  // A regular file's blocks are read by the workers themselves, each at its own offset.
  if (input.opened.regular) {
    reads.readAt = [&](char* buffer, std::size_t size, std::uint64_t offset) {
      return ReadInputAt(input.handle, buffer, size, offset, state.inputName);
    };
  }
  const std::uint64_t bytesRead = ConsumeBlocks(
      state,
      PipelineShapeFor(input.opened.size, ReadAheadShares(state.reader.settings.pairing),
                       RecordBytesAbout(state.reader.settings.ports)),
      std::move(reads), [&] {
        if (state.out.size() >= kFlushBytes) WriteRows(state.out, result);
      });
  // A table that matches no state of the input is no result.
  if (input.Changed(bytesRead)) FailInputChanged(state.inputName);
  FinishInput(state);
}

// How one file's run ended: its failure, if any, and its notes, if any: the one that warns that
// the table is not the insertion loss, and those that only inform.
struct FileOutcome {
  std::optional<RunFailure> failure;
  std::optional<std::uint64_t> rowsLeft;  // the rows of the table left after a failure
  Note note;
  Note information;      // what a mixed-mode file declares
  Note emptyCells;       // that a term was zero and its cells were left empty
  Note emptyCellsBrief;  // the same in brief, for the box, of the name as given
  Note movedNote;        // where the table went with its folder, which was moved
  Note portsNote;        // that [Number of Ports] and the name's extension differ
};

// The note that the table went with its folder, which was moved while it was written, to
// `movedTo`.
Note MovedNote(const ResultFile& result) {
  return {result.path,
          "its folder was moved while the table was written; the table is at " + result.movedTo};
}

// The rows in the table of `state`'s records.
std::uint64_t RowsOf(const RunState& state) {
  return state.reader.records - (state.recordWithoutRow ? 1 : 0);
}

// The run of one file into the result file beside it: its own state, its own result, its own
// failure; `left`, the words for a temporary file that could not be removed; and after a
// failure of the input, the rows of the table left.
std::optional<RunFailure> ConvertIntoResult(RunState& state, Note& movedNote, std::string& left,
                                            std::optional<std::uint64_t>& rowsLeft) {
  const std::string& inputName = state.inputName;
  try {
    const InputFile input(inputName);
    PendingResult result(DeriveResultName(inputName), input, left);
    WriteHeader(state.out, state.reader.settings.pairing);
    std::optional<RunFailure> inputFailure;
    try {
      ReadRows(state, input, result);
    } catch (const RunFailure& failure) {
      // The rows before a failure of the input are its result, unless the input changed
      // meanwhile and the failure may be the change's.
      if (input.Changed()) FailInputChanged(inputName);
      inputFailure = failure;
    }
    // A file refused as a whole leaves no table, and the result of an earlier run stays.
    if (state.reader.declared.refused) return inputFailure;
    try {
      WriteRows(state.out, result);
      Commit(result);
      if (!result.file.movedTo.empty()) movedNote = MovedNote(result.file);
      if (inputFailure) rowsLeft = RowsOf(state);
    } catch (const ResultFailure&) {
      // After a failure of the input, that failure is what the user is told.
      if (!inputFailure) throw;
    }
    return inputFailure;
  } catch (const ResultFailure& failure) {
    return failure.failure;
  } catch (const RunFailure& failure) {
    return failure;  // the input cannot be opened, or the result cannot be created
  } catch (const std::bad_alloc&) {
    return NoResultFailure(inputName, "out of memory");
  }
}

// ConvertIntoResult, whose failure names a temporary file left behind.
std::optional<RunFailure> ConvertIntoResultFile(RunState& state, Note& movedNote,
                                                std::optional<std::uint64_t>& rowsLeft) {
  std::string left;
  std::optional<RunFailure> failure = ConvertIntoResult(state, movedNote, left, rowsLeft);
  if (failure) failure->detail += left;
  return failure;
}

// The run of one name, a file or standard input, with a state of its own, into the table that
// `table` asks for, whose pairs the user named when `portsGiven`.
FileOutcome ConvertOneInput(const std::string& inputName, const TableRequest& table,
                            bool portsGiven) {
  RunState state;
  const bool standardInput = inputName == kStandardInputName;
  state.inputName = standardInput ? "standard input" : inputName;
  ReaderState& reader = state.reader;
  reader.settings.pairing = SingleEndedPairing(table);
  reader.declared.portsNamed = portsGiven;
  // Standard input has no name: its port count is its [Number of Ports], or four.
  reader.declared.portsOfName = standardInput ? 0 : PortCountOfName(inputName);
  SetPortCount(reader, reader.declared.portsOfName != 0 ? reader.declared.portsOfName : 4);
  Note movedNote;
  std::optional<std::uint64_t> rowsLeft;
  std::optional<RunFailure> failure = standardInput
                                          ? ConvertStandardInput(state)
                                          : ConvertIntoResultFile(state, movedNote, rowsLeft);
  Note emptyCells;
  Note emptyCellsBrief;
  if (!state.emptyCell.empty()) {
    emptyCells = EmptyCellNote(state.inputName, state.emptyCell, reader.settings.pairing);
    emptyCellsBrief = EmptyCellBrief(inputName, state.emptyCell);
  }
  return {std::move(failure),    rowsLeft,
          std::move(state.note), MixedModeNote(reader, state.inputName),
          std::move(emptyCells), std::move(emptyCellsBrief),
          std::move(movedNote),  PortCountNote(reader, state.inputName)};
}

}  // namespace

std::uint64_t ConsumeBlocks(RunState& state, PipelineShape shape, BlockSteps reads,
                            const std::function<void()>& afterBlock) {
  std::vector<FoundRuns> ahead(SlotsOf(shape));
  reads.snapshot = [&](std::size_t slot) { ahead[slot].assumed = state.reader.settings; };
  reads.lookAhead = [&](std::size_t slot, std::string_view block) { FindRuns(ahead[slot], block); };
  reads.consume = [&](std::string_view block, std::size_t slot, bool lookedAhead) {
    ConsumeInput(state, block, lookedAhead ? &ahead[slot] : nullptr);
    afterBlock();
  };
  return RunBlockPipeline(shape, reads);
}

int Main(const CommandLine& commandLine) {
  const Request request = ReadRequest(commandLine);
  if (request.answer == Answer::kUsage) {
    ShowUsage(request.text);
    return request.status;
  }
  if (request.answer == Answer::kSwitchFailure) {
    ShowSwitchFailure(request.text);
    return request.status;
  }
  if (request.answer == Answer::kInformation) {
    ShowInformation(request.text);
    return request.status;
  }
  const std::vector<std::string>& names = request.names;
  int status = 0;
  std::vector<FailedFile> failures;
  // The box's notes: those that warn that a table is not the insertion loss first, then those of
  // empty cells, so that a box too small for all of them drops the ones that only inform.
  std::vector<Note> notes;
  std::vector<Note> emptyCellNotes;
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string& name = names[index];
    BeginFile(name, index, names.size(), name == kStandardInputName);
    const FileOutcome outcome = ConvertOneInput(name, request.table, request.portsGiven);
    if (!outcome.portsNote.text.empty()) ReportNote(FormatNote(outcome.portsNote));
    if (!outcome.information.text.empty()) ReportNote(FormatNote(outcome.information));
    if (!outcome.emptyCells.text.empty()) {
      ReportNote(FormatNote(outcome.emptyCells));
      emptyCellNotes.push_back(outcome.emptyCellsBrief);
    }
    if (!outcome.note.text.empty()) {
      ReportNote(FormatNote(outcome.note));
      notes.push_back(PortNumberingBrief(name, request.table.pairings.front()));
    }
    // Informs only: the table is whole, in another place than its name says.
    if (!outcome.movedNote.text.empty()) ReportNote(FormatNote(outcome.movedNote));
    if (!outcome.failure) continue;
    // Standard error's line and the box are two renderings of the same failure.
    ReportFailure(FormatFailure(*outcome.failure));
    failures.push_back({name, *outcome.failure, outcome.rowsLeft});
    if (status == 0) status = static_cast<int>(outcome.failure->code);
  }
  notes.insert(notes.end(), emptyCellNotes.begin(), emptyCellNotes.end());
  // Every note in the list is worth a box, even when every file converted.
  ShowFailures(names.size(), failures, notes);
  return status;
}

}  // namespace tarnwick
