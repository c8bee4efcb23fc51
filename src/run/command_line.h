// What the command line asks the run to do: the switches, the names, and the answers given
// instead of a conversion (the usage, help, the version, a usage failure).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "record/pairing.h"

namespace tarnwick {

inline constexpr int kUsageStatus = 2;

// The name that stands for standard input, as Unix programs take it.
inline constexpr std::string_view kStandardInputName = "-";

// The argument that ends the switches: every argument after it is a name.
inline constexpr std::string_view kEndOfSwitches = "--";

// What the run is to do instead of converting, or kConvert.
enum class Answer {
  kConvert,        // convert `names` into tables as `table` asks
  kUsage,          // show `text` as ShowUsage does, and end with `status`
  kSwitchFailure,  // show `text` as ShowSwitchFailure does, and end with `status`
  kInformation,    // show `text` as ShowInformation does (help, the version), status 0
};

// What one command line asks for.
struct Request {
  Answer answer = Answer::kConvert;
  std::string text;                // what to show, for kUsage and kInformation
  int status = 0;                  // the exit status of kUsage and kInformation
  TableRequest table;              // the pairings, terms and phase of every file's table
  std::vector<std::string> names;  // the files to convert, in order, for kConvert
  bool portsGiven = false;  // whether --ports named them: a file of more than four ports needs it
};

// How names meet the file system: whether a path exists, and the names a name stands for. The
// platform's PathExists and ExpandPattern unless a test gives others.
struct NameLookup {
  std::function<bool(const std::string&)> exists = PathExists;
  std::function<std::vector<std::string>(const std::string&)> expand = ExpandPattern;
};

// The input's name from the raw argument text: leading and trailing spaces removed, then one
// pair of double quotes around the whole text. Never fails.
std::string CleanArgumentText(std::string_view raw);

// What `commandLine` asks for, in this order. A usage switch alone (IsUsageSwitch: "/?" on
// Windows) is the usage, answered as information, status 0; "-h" or "--help" alone is the usage
// and what the program does, "--version" alone its version. Then, where no file has the name of
// the whole text, the arguments that lead it and begin with "--" are switches, up to "--", which
// ends them: "--ports A,B,C,D" (or "--ports=A,B,C,D") names the pairs read in every file, and
// given again another pairing, whose columns follow; "--params LIST" (or "--params=LIST") the
// terms of each pairing, a comma-separated list of SDD11 to SCC22 in any case, SDD21 unless
// given; "--phase" a phase column after each level. Any other switch, a value that is not four
// different ports 1 to 99, a pairing given twice, a list with a name that is no term, a name twice
// or an empty item, or --params or --phase given twice is a switch failure (kSwitchFailure), one
// line, status kUsageStatus. Then the names: the remaining text as one name, unless no file of
// that name exists and there are two or more arguments, which are then the names; each name as
// `lookup.expand` gives it. No name at all is the usage, and "-" (standard input) named twice a
// usage failure, both status kUsageStatus. Never fails.
Request ReadRequest(const CommandLine& commandLine, const NameLookup& lookup = {});

}  // namespace tarnwick
