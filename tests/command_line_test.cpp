#include "run/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(CleanArgumentText, TrimsSpacesAndOnePairOfQuotes) {
  struct Case {
    const char* raw;
    const char* name;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"board.s4p", "board.s4p"},
      {"  my board.s4p  ", "my board.s4p"},
      {"\"C:\\My Files\\board.s4p\"", "C:\\My Files\\board.s4p"},
      {" \"a b.s4p\" ", "a b.s4p"},
      {"\"\"", ""},
      {"\"", "\""},
      {"\"\"x\"\"", "\"x\""},
      {"\ta.s4p", "\ta.s4p"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanArgumentText(c.raw), c.name) << c.raw;
}

// The files of a folder that holds a.s4p, b.s4p, "my board.s4p" and the files named in
// `others`; "*.s4p" stands for a.s4p and b.s4p.
NameLookup FolderHolding(std::set<std::string> others) {
  others.insert({"a.s4p", "b.s4p", "my board.s4p"});
  NameLookup lookup;
  lookup.exists = [others](const std::string& path) { return others.count(path) != 0; };
  lookup.expand = [](const std::string& name) {
    return name == "*.s4p" ? std::vector<std::string>{"a.s4p", "b.s4p"}
                           : std::vector<std::string>{name};
  };
  return lookup;
}

TEST(ReadRequest, TellsWhatEachArgumentListAsksFor) {
  const std::string usage(UsageText());
  const std::string portsExpected =
      "; it takes A,B,C,D, four different ports 1 to 99 of the file: the input pair A (+) and B "
      "(-), the output pair C (+) and D (-)";
#ifdef _WIN32
  const Request help = {Answer::kUsage, usage, 0, kDefaultPorts, {}};
  const Request slashQuestionMark = help;
#else
  const Request help = {Answer::kInformation,
                        usage +
                            "\nWrites the differential insertion loss SDD21 of each four-port "
                            "Touchstone file into a .csv file beside it.\n--ports A,B,C,D  the "
                            "input pair A (+), B (-) and the output pair C (+), D (-); 1,3,2,4 "
                            "unless given\n--               ends the switches: every argument "
                            "after it is a name",
                        0,
                        kDefaultPorts,
                        {}};
  const Request slashQuestionMark = {Answer::kConvert, "", 0, kDefaultPorts, {"/?"}};
#endif
  const Ports straight{1, 2, 3, 4};
  const auto convert = [](std::vector<std::string> names, std::optional<Ports> ports = {}) {
    return Request{Answer::kConvert, "", 0, ports.value_or(kDefaultPorts), std::move(names),
                   ports.has_value()};
  };
  const auto failure = [](std::string text) {
    return Request{Answer::kUsage, "tarnwick: " + text, kUsageStatus, kDefaultPorts, {}};
  };
  const Request noName = {Answer::kUsage, usage, kUsageStatus, kDefaultPorts, {}};
  struct Case {
    std::vector<std::string> arguments;
    Request request;
    std::set<std::string> others = {};  // files beside those FolderOf always holds
  };
  const Case cases[] = {
      {{}, noName},
      {{""}, noName},
      {{"  "}, noName},
      {{"a.s4p"}, convert({"a.s4p"})},
      {{"a.s4p", "b.s4p"}, convert({"a.s4p", "b.s4p"})},
      {{"*.s4p", "c.s4p"}, convert({"a.s4p", "b.s4p", "c.s4p"})},
      // The joined name first: a file of that name is the one name.
      {{"my", "board.s4p"}, convert({"my board.s4p"})},
      {{"my", "other.s4p"}, convert({"my", "other.s4p"})},
      {{"-"}, convert({"-"})},
      {{"a.s4p", "-"}, convert({"a.s4p", "-"})},
      {{"-", "a.s4p", "-"},
       {Answer::kUsage,
        usage + "\nstandard input, \"-\", can be named only once",
        kUsageStatus,
        kDefaultPorts,
        {}}},
      // The switches lead the names, and only where no file has the whole text's name.
      {{"--ports", "1,2,3,4", "a.s4p"}, convert({"a.s4p"}, straight)},
      {{"--ports=2,1,4,3", "a.s4p", "b.s4p"}, convert({"a.s4p", "b.s4p"}, Ports{2, 1, 4, 3})},
      {{"--ports", "1,2,3,4", "my", "board.s4p"}, convert({"my board.s4p"}, straight)},
      {{"--ports", "1,2,3,4", "a.s4p"},
       convert({"--ports 1,2,3,4 a.s4p"}),
       {"--ports 1,2,3,4 a.s4p"}},
      {{"a.s4p", "--ports", "1,2,3,4"}, convert({"a.s4p", "--ports", "1,2,3,4"})},
      {{"--ports", "1,2,3,4"}, noName},
      {{"--ports", "1,2,3,4", "-"}, convert({"-"}, straight)},
      // "--" ends the switches.
      {{"--", "a.s4p"}, convert({"a.s4p"})},
      {{"--", "--ports", "1,2,3,4"}, convert({"--ports", "1,2,3,4"})},
      {{"--ports", "1,2,3,4", "--", "--help"}, convert({"--help"}, straight)},
      {{"--", "-"}, convert({"-"})},
      {{"--", "my", "board.s4p"}, convert({"my board.s4p"})},
      {{"--"}, noName},
      {{"--"}, convert({"--"}), {"--"}},
      {{"--", "a.s4p"}, convert({"-- a.s4p"}), {"-- a.s4p"}},
      {{"a.s4p", "--", "b.s4p"}, convert({"a.s4p", "--", "b.s4p"})},
      // Usage failures.
      {{"--ports"}, failure("--ports needs a value" + portsExpected)},
      {{"--ports=", "a.s4p"}, failure("--ports needs a value" + portsExpected)},
      {{"--ports", "1,12,99,4", "a.s4p"}, convert({"a.s4p"}, Ports{1, 12, 99, 4})},
      {{"--ports", "1,2,100,4", "a.s4p"},
       failure("--ports \"1,2,100,4\": port 100 is not one of 1 to 99" + portsExpected)},
      {{"--ports", "1,2,05,4", "a.s4p"},
       failure("--ports \"1,2,05,4\": port 05 is not one of 1 to 99" + portsExpected)},
      {{"--ports", "1,2,3,4,1", "a.s4p"},
       failure("--ports \"1,2,3,4,1\": five ports" + portsExpected)},
      {{"--ports", "--", "a.s4p"},
       failure("--ports \"--\": only digits and commas" + portsExpected)},
      {{"--ports", "1,2,3,4", "--ports=1,2,3,4", "a.s4p"},
       failure("--ports is given twice; give it once, before the names")},
      {{"--port", "1,2,3,4", "a.s4p"},
       failure("\"--port\" is not a switch; the one switch is --ports A,B,C,D, before the names")},
      {{"--help", "a.s4p"},
       failure("\"--help\" is not a switch; the one switch is --ports A,B,C,D, before the names")},
      // Answers, alone only.
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, {Answer::kInformation, "tarnwick " TARNWICK_VERSION, 0, kDefaultPorts, {}}},
      {{"/?"}, slashQuestionMark},
  };
  for (const Case& c : cases) {
    CommandLine commandLine;
    commandLine.arguments = c.arguments;
    for (const std::string& argument : c.arguments) {
      commandLine.text += (commandLine.text.empty() ? "" : " ") + argument;
    }
    const Request got = ReadRequest(commandLine, FolderHolding(c.others));
    const std::string what = "\"" + commandLine.text + "\"";
    EXPECT_EQ(got.answer, c.request.answer) << what;
    EXPECT_EQ(got.text, c.request.text) << what;
    EXPECT_EQ(got.status, c.request.status) << what;
    EXPECT_EQ(got.ports, c.request.ports) << what;
    EXPECT_EQ(got.names, c.request.names) << what;
    EXPECT_EQ(got.portsGiven, c.request.portsGiven) << what;
  }
}

}  // namespace
}  // namespace tarnwick
