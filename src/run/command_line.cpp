#include "run/command_line.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "failure/failure.h"

namespace tarnwick {
namespace {

// What --ports takes, for the usage failures.
constexpr const char* kPortsExpected =
    "it takes A,B,C,D, four different ports 1 to 99 of the file: the input pair A (+) and B (-), "
    "the output pair C (+) and D (-)";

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
    // Only digits are left: one or two, without a leading zero.
    const int port = part.size() > 2 || part[0] == '0' ? 0
                     : part.size() == 2                ? 10 * (part[0] - '0') + (part[1] - '0')
                                                       : part[0] - '0';
    if (port < 1 || port > kMaxPorts) {
      return shown + "port " + std::string(part) + " is not one of 1 to 99; " + kPortsExpected;
    }
    taken[i] = port;
    for (int j = 0; j < i; ++j) {
      if (taken[j] == taken[i]) {
        return shown + "port " + std::string(part) + " is named twice; " + kPortsExpected;
      }
    }
  }
  ports = {taken[0], taken[1], taken[2], taken[3]};
  return {};
}

// What --params takes, for the usage failures.
constexpr const char* kParamsExpected =
    "it takes a comma-separated list of mixed-mode terms, each once, in any case: SDD11, SDD12, "
    "SDD21, SDD22, SDC11 ... SDC22, SCD11 ... SCD22, SCC11 ... SCC22";

// Reads the value of --params into `terms`; what is wrong with it, or empty.
std::string ReadTerms(std::string_view value, std::vector<Term>& terms) {
  if (value.empty()) return std::string("--params needs a value; ") + kParamsExpected;
  const std::string shown = "--params " + QuoteText(value) + ": ";
  terms.clear();
  for (std::size_t at = 0;;) {
    const std::size_t comma = value.find(',', at);
    const std::string_view name =
        value.substr(at, comma == std::string_view::npos ? comma : comma - at);
    Term term;
    if (name.empty()) return shown + "a term is missing between commas; " + kParamsExpected;
    if (!ReadTermName(name, term)) {
      return shown + QuoteText(name) + " is not a mixed-mode term; " + kParamsExpected;
    }
    if (std::find(terms.begin(), terms.end(), term) != terms.end()) {
      return shown + TermName(term) + " is named twice; " + kParamsExpected;
    }
    terms.push_back(term);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return {};
}

// The switches that lead the arguments, and the command line of the names after them.
struct Switches {
  TableRequest table;
  bool portsGiven = false;
  CommandLine names;
  std::string problem;  // what is wrong with the switches, for the usage failure; or empty
};

// The switches there are, for the usage failure of any other.
constexpr const char* kSwitches =
    "the switches are --ports A,B,C,D, --params LIST and --phase, before the names";

bool IsSwitch(std::string_view argument) {
  return argument.size() > 2 && argument.substr(0, 2) == "--";
}

// Only where no file has the whole text's name are the arguments read one by one, and only
// then are the leading ones switches: every command that named a file still names it.
Switches ReadSwitches(const CommandLine& commandLine, const NameLookup& lookup) {
  Switches switches{{}, false, commandLine, {}};
  const std::vector<std::string>& arguments = commandLine.arguments;
  if (arguments.empty() || (!IsSwitch(arguments.front()) && arguments.front() != kEndOfSwitches) ||
      lookup.exists(CleanArgumentText(commandLine.text))) {
    return switches;
  }
  TableRequest& table = switches.table;
  table.pairings.clear();
  bool paramsGiven = false;
  bool phaseGiven = false;
  std::size_t at = 0;
  // The value of a switch written apart or after "=".
  const auto valueOf = [&](const std::string& argument, std::string_view name) {
    if (argument.size() > name.size()) return std::string_view(argument).substr(name.size() + 1);
    return at < arguments.size() ? std::string_view(arguments[at++]) : std::string_view();
  };
  const auto is = [](const std::string& argument, std::string_view name) {
    return argument == name || argument.rfind(std::string(name) + "=", 0) == 0;
  };
  while (at < arguments.size()) {
    const std::string& argument = arguments[at++];
    if (argument == kEndOfSwitches) break;
    if (!IsSwitch(argument)) {
      --at;
      break;
    }
    if (is(argument, "--ports")) {
      Ports ports;
      switches.problem = ReadPorts(valueOf(argument, "--ports"), ports);
      if (!switches.problem.empty()) return switches;
      if (std::find(table.pairings.begin(), table.pairings.end(), ports) != table.pairings.end()) {
        switches.problem = PortsSwitch(ports) + " is given twice; give each pairing once";
        return switches;
      }
      table.pairings.push_back(ports);
    } else if (is(argument, "--params")) {
      if (paramsGiven) {
        switches.problem = "--params is given twice; give it once, with every term in its list";
        return switches;
      }
      paramsGiven = true;
      switches.problem = ReadTerms(valueOf(argument, "--params"), table.terms);
      if (!switches.problem.empty()) return switches;
    } else if (argument == "--phase") {
      if (phaseGiven) {
        switches.problem = "--phase is given twice; give it once, before the names";
        return switches;
      }
      phaseGiven = true;
      table.phase = true;
    } else {
      switches.problem = QuoteText(argument) + " is not a switch; " + kSwitches;
      return switches;
    }
  }
  switches.portsGiven = !table.pairings.empty();
  if (table.pairings.empty()) table.pairings.push_back(kDefaultPorts);
  if (ColumnCount(table) > kMaxColumns) {
    switches.problem = "--ports, --params and --phase ask for " +
                       std::to_string(ColumnCount(table)) + " columns; a table holds " +
                       std::to_string(kMaxColumns) + " at most: convert again for the others";
    return switches;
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

// The files to convert, in order: the cleaned text as one name, unless no file of that name
// exists and the arguments name two or more, which are then the names; each name then as
// `lookup.expand` gives it. Empty when the cleaned text is.
std::vector<std::string> InputNames(const CommandLine& commandLine, const NameLookup& lookup) {
  std::string cleaned = CleanArgumentText(commandLine.text);
  if (cleaned.empty()) return {};
  // The whole text as one name comes first, so that every command that named one file, spaces
  // and all, still names it.
  std::vector<std::string> given = commandLine.arguments;
  if (commandLine.arguments.size() < 2 || lookup.exists(cleaned)) given = {std::move(cleaned)};
  std::vector<std::string> names;
  for (const std::string& name : given) {
    std::vector<std::string> files = lookup.expand(name);
    names.insert(names.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  }
  return names;
}

Request Shown(Answer answer, std::string text, int status) {
  Request request;
  request.answer = answer;
  request.text = std::move(text);
  request.status = status;
  return request;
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

Request ReadRequest(const CommandLine& commandLine, const NameLookup& lookup) {
  // Before the names: a switch such as "/?" would be taken for a pattern.
  if (commandLine.arguments.size() == 1) {
    const std::string& only = commandLine.arguments.front();
    if (IsUsageSwitch(only)) return Shown(Answer::kInformation, std::string(UsageText()), 0);
    if (only == "-h" || only == "--help") {
      return Shown(Answer::kInformation,
                   std::string(UsageText()) +
                       "\nWrites the differential insertion loss SDD21, or the terms --params "
                       "names, of each Touchstone file of 4 to " +
                       std::to_string(kMaxPorts) +
                       " ports into a .csv file beside it.\n"
                       "--ports A,B,C,D  " +
                       PortsExplained() + "\n--params LIST    " + std::string(kParamsMeaning) +
                       "\n--phase          " + std::string(kPhaseMeaning) +
                       "\n--               ends the switches: every argument after it is a name",
                   0);
    }
    if (only == "--version") return Shown(Answer::kInformation, "tarnwick " TARNWICK_VERSION, 0);
  }
  const Switches switches = ReadSwitches(commandLine, lookup);
  if (!switches.problem.empty()) {
    return Shown(Answer::kSwitchFailure, switches.problem, kUsageStatus);
  }
  Request request;
  request.table = switches.table;
  request.portsGiven = switches.portsGiven;
  request.names = InputNames(switches.names, lookup);
  if (request.names.empty()) return Shown(Answer::kUsage, std::string(UsageText()), kUsageStatus);
  // Standard input can be read only once.
  if (std::count(request.names.begin(), request.names.end(), kStandardInputName) > 1) {
    return Shown(Answer::kUsage,
                 std::string(UsageText()) + "\nstandard input, \"-\", can be named only once",
                 kUsageStatus);
  }
  return request;
}

}  // namespace tarnwick
