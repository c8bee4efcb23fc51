#include "run/run.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/platform.h"
#include "run/record_row.h"
#include "run/result.h"
#include "run/run_finder.h"
#include "touchstone/line_kinds.h"

namespace tarnwick {
namespace {

constexpr std::size_t kFlushBytes = std::size_t{256} << 10;

// The name that stands for standard input, as Unix programs take it.
constexpr std::string_view kStandardInputName = "-";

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

// The temporary result, removed on every way out but its commit.
struct PendingResult {
  ResultFile file;
  PendingResult(const std::string& path, const InputFile& input)
      : file(CreateResult(path, input.handle)) {}
  ~PendingResult() {
    if (!file.temporaryPath.empty()) DiscardResult(file);
  }
  PendingResult(const PendingResult&) = delete;
  PendingResult& operator=(const PendingResult&) = delete;
};

// A failure of the result, not of the input: the table cannot be written whole, and nothing of
// it is kept.
struct ResultFailure {
  RunFailure failure;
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
  const std::uint64_t bytesRead =
      ConsumeBlocks(state, PipelineShapeFor(input.opened.size), std::move(reads), [&] {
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
  std::string note;
  std::string information;  // what a mixed-mode file declares
  std::string movedNote;    // where the table went with its folder, which was moved
  std::string portsNote;    // that [Number of Ports] and the name's extension differ
};

// The note that the table went with its folder, which was moved while it was written, to
// `movedTo`.
std::string MovedNote(const ResultFile& result) {
  return "note: " + ShowControls(result.path) +
         ": its folder was moved while the table was written; the table is at " +
         ShowControls(result.movedTo);
}

// The run of one file: its own state, its own result, its own failure.
std::optional<RunFailure> ConvertFile(RunState& state, std::string& movedNote) {
  const std::string& inputName = state.inputName;
  try {
    const InputFile input(inputName);
    PendingResult result(DeriveResultName(inputName), input);
    WriteHeader(state.out);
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

// The run of standard input into standard output: no result file, so nothing to create, rename
// or remove, and the rows before a failure are written before it is reported.
std::optional<RunFailure> ConvertStandardInput(RunState& state) {
  try {
    const FileHandle input = StandardInput();
    WriteHeader(state.out);
    std::optional<RunFailure> inputFailure;
    try {
      // Read in order even from a regular file: standard input begins where its position is.
      BlockSteps reads;
      reads.read = [&](char* buffer, std::size_t size) {
        return ReadInput(input, buffer, size, state.inputName);
      };
      ConsumeBlocks(state, PipelineShapeFor(StampOf(input).size), std::move(reads), [&] {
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

FileOutcome ConvertFile(const std::string& inputName, Ports ports, bool portsGiven) {
  RunState state;
  const bool standardInput = inputName == kStandardInputName;
  state.inputName = standardInput ? "standard input" : inputName;
  ReaderState& reader = state.reader;
  reader.settings.pairing = SingleEndedPairing(ports);
  reader.declared.portsNamed = portsGiven;
  // Standard input has no name: its port count is its [Number of Ports], or four.
  reader.declared.portsOfName = standardInput ? 0 : PortCountOfName(inputName);
  SetPortCount(reader, reader.declared.portsOfName != 0 ? reader.declared.portsOfName : 4);
  std::string movedNote;
  std::optional<RunFailure> failure =
      standardInput ? ConvertStandardInput(state) : ConvertFile(state, movedNote);
  return {std::move(failure), std::move(state.note), MixedModeNote(reader, state.inputName),
          std::move(movedNote), PortCountNote(reader, state.inputName)};
}

// What --ports takes, for the usage failures.
constexpr const char* kPortsExpected =
    "it takes A,B,C,D, the ports 1 to 4 each once: the input pair A (+) and B (-), the output "
    "pair C (+) and D (-)";

// Reads the value of --ports into `ports`; what is wrong with it, or empty.
std::string ReadPorts(std::string_view value, Ports& ports) {
  const std::string shown = "--ports " + QuoteText(value) + ": ";
  if (value.empty()) return std::string("--ports needs a value; ") + kPortsExpected;
  if (value.find_first_not_of("0123456789,") != std::string_view::npos) {
    return shown + "only digits and commas; " + kPortsExpected;
  }
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t comma = value.find(',', at);
    parts.push_back(value.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (parts.size() != 4) {
    const char* const counts[] = {"", "one port", "two ports", "three ports", "", "five ports"};
    return shown +
           (parts.size() < 6 ? std::string(counts[parts.size()])
                             : std::to_string(parts.size()) + " ports") +
           "; " + kPortsExpected;
  }
  int taken[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::string_view part = parts[static_cast<std::size_t>(i)];
    if (part.empty()) return shown + "a port is missing between commas; " + kPortsExpected;
    if (part.size() != 1 || part[0] < '1' || part[0] > '4') {
      return shown + "port " + std::string(part) + " is not one of 1 to 4; " + kPortsExpected;
    }
    taken[i] = part[0] - '0';
    for (int j = 0; j < i; ++j) {
      if (taken[j] == taken[i]) {
        return shown + "port " + std::string(part) + " is named twice; " + kPortsExpected;
      }
    }
  }
  ports = {taken[0], taken[1], taken[2], taken[3]};
  return {};
}

// The switches that lead the arguments, and the command line of the names after them.
struct Switches {
  Ports ports;
  bool portsGiven = false;
  CommandLine names;
  std::string problem;  // what is wrong with the switches, for the usage failure; or empty
};

bool IsSwitch(std::string_view argument) {
  return argument.size() > 2 && argument.substr(0, 2) == "--";
}

// Only where no file has the whole text's name are the arguments read one by one, and only
// then are the leading ones switches: every command that named a file still names it.
Switches ReadSwitches(const CommandLine& commandLine) {
  Switches switches{kDefaultPorts, false, commandLine, {}};
  const std::vector<std::string>& arguments = commandLine.arguments;
  if (arguments.empty() || !IsSwitch(arguments.front()) ||
      PathExists(CleanArgumentText(commandLine.text))) {
    return switches;
  }
  bool portsGiven = false;
  std::size_t at = 0;
  while (at < arguments.size() && IsSwitch(arguments[at])) {
    const std::string& argument = arguments[at++];
    std::string_view value;
    if (argument == "--ports") {
      if (at < arguments.size()) value = arguments[at++];
    } else if (argument.rfind("--ports=", 0) == 0) {
      value = std::string_view(argument).substr(8);
    } else {
      switches.problem = QuoteText(argument) +
                         " is not a switch; the one switch is --ports A,B,C,D, before the names";
      return switches;
    }
    if (portsGiven) {
      switches.problem = "--ports is given twice; give it once, before the names";
      return switches;
    }
    portsGiven = true;
    switches.portsGiven = true;
    switches.problem = ReadPorts(value, switches.ports);
    if (!switches.problem.empty()) return switches;
  }
  switches.names.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at),
                                  arguments.end());
  switches.names.text.clear();
  for (const std::string& name : switches.names.arguments) {
    if (!switches.names.text.empty()) switches.names.text += ' ';
    switches.names.text += name;
  }
  return switches;
}

// Whether the names hold standard input more than once: it can be read only once.
bool NamesStandardInputTwice(const std::vector<std::string>& names) {
  return std::count(names.begin(), names.end(), kStandardInputName) > 1;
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
  std::vector<std::string> given = commandLine.arguments;
  if (commandLine.arguments.size() < 2 || PathExists(cleaned)) given = {std::move(cleaned)};
  std::vector<std::string> names;
  for (const std::string& name : given) {
    std::vector<std::string> files = ExpandPattern(name);
    names.insert(names.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  }
  return names;
}

int Main(const CommandLine& commandLine) {
  // Before the names: a switch such as "/?" would be taken for a pattern.
  if (commandLine.arguments.size() == 1 && IsUsageSwitch(commandLine.arguments.front())) {
    ShowUsage(std::string(UsageText()));
    return 0;
  }
  if (AnswersSwitches() && commandLine.arguments.size() == 1) {
    const std::string& only = commandLine.arguments.front();
    if (only == "-h" || only == "--help") {
      ShowInformation(std::string(UsageText()) +
                      "\nWrites the differential insertion loss SDD21 of each four-port "
                      "Touchstone file into a .csv file beside it.\n"
                      "--ports A,B,C,D  the input pair A (+), B (-) and the output pair C (+), "
                      "D (-); 1,3,2,4 unless given");
      return 0;
    }
    if (only == "--version") {
      ShowInformation("tarnwick " TARNWICK_VERSION);
      return 0;
    }
  }
  const Switches switches = ReadSwitches(commandLine);
  if (!switches.problem.empty()) {
    ShowUsage("tarnwick: " + switches.problem);
    return kUsageStatus;
  }
  const std::vector<std::string> names = InputNames(switches.names);
  if (names.empty()) {
    ShowUsage(std::string(UsageText()));
    return kUsageStatus;
  }
  if (NamesStandardInputTwice(names)) {
    ShowUsage(std::string(UsageText()) + "\nstandard input, \"-\", can be named only once");
    return kUsageStatus;
  }
  int status = 0;
  std::vector<FailedFile> failures;
  std::vector<std::string> notes;
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string& name = names[index];
    BeginFile(name, index, names.size(), name == kStandardInputName);
    const FileOutcome outcome = ConvertFile(name, switches.ports, switches.portsGiven);
    if (!outcome.portsNote.empty()) ReportNote(outcome.portsNote);
    if (!outcome.information.empty()) ReportNote(outcome.information);
    if (!outcome.note.empty()) {
      ReportNote(outcome.note);
      notes.push_back(PortNumberingBrief(name, switches.ports));
    }
    // Informs only: the table is whole, in another place than its name says.
    if (!outcome.movedNote.empty()) ReportNote(outcome.movedNote);
    if (!outcome.failure) continue;
    failures.push_back({name, FormatFailure(*outcome.failure)});
    ReportFailure(failures.back().report);
    if (status == 0) status = static_cast<int>(outcome.failure->code);
  }
  // Every note in the list is worth a box, even when every file converted.
  ShowFailures(names.size(), failures, notes);
  return status;
}

}  // namespace tarnwick
