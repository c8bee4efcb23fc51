/*
 * Pins down how an argument list becomes a Request: cleaned text, names, switches, answers and the
 * exact wording of refusals. The ReadRequest tests build a CommandLine that carries the arguments
 * both as a list and joined by spaces, because the joined text may itself be the name of one file.
 * FolderHolding simulates the folder through a NameLookup, so no result depends on files on disk.
 * Apart from the usage text and the version, the expected wordings are spelled out here, so a
 * changed message has to be changed here as well.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// Spaces outside the quotes are trimmed first, so they do not hide the pair. A tab is kept, a lone
// quote is no pair and stays, and of two nested pairs just the outer one goes: ""x"" leaves "x".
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
  // The parameter is a copy, so the standing files can be added to it and a case names just its
  // extras. Naming one of them again changes nothing in a set.
  others.insert({"a.s4p", "b.s4p", "my board.s4p"});
  NameLookup lookup;
  // The set is captured by copy because the lookup is used after this function's parameter is
  // gone.
  lookup.exists = [others](const std::string& path) { return others.count(path) != 0; };
  // A name that is no pattern comes back as itself, so c.s4p beside "*.s4p" keeps its place in the
  // list. The two matches are fixed and do not depend on `others`.
  lookup.expand = [](const std::string& name) {
    return name == "*.s4p" ? std::vector<std::string>{"a.s4p", "b.s4p"}
                           : std::vector<std::string>{name};
  };
  return lookup;
}

// One table covers the whole reading, because the rules compete: the joined text as a file name,
// the leading switches, "--", and the answers that count only when they stand alone. Each case
// gives the complete Request expected.
TEST(ReadRequest, TellsWhatEachArgumentListAsksFor) {
  const std::string usage(UsageText());
  const std::string portsExpected =
      "; it takes A,B,C,D, four different ports 1 to 99 of the file: the input pair A (+) and B "
      "(-), the output pair C (+) and D (-)";
#ifdef _WIN32
  // Here the help is the usage text alone, and "/?" asks for it too.
  const Request help = {Answer::kInformation, usage, 0, {}, {}};
  const Request slashQuestionMark = help;
#else
  // Elsewhere the help goes on after the usage text with a description of the switches. Its status
  // is 0, where the refusals below carry kUsageStatus.
  const Request help = {Answer::kInformation,
                        usage +
                            "\nWrites the differential insertion loss SDD21, or the terms "
                            "--params names, of each Touchstone file of 4 to 99 ports into a "
                            ".csv file beside it.\n--ports A,B,C,D  the "
                            "input pair A (+), B (-) and the output pair C (+), D (-); 1,3,2,4 "
                            "unless given; again for more pairings\n--params LIST    the "
                            "mixed-mode terms of each pairing, such as SDD21,SDD11,SCD21; SDD21 "
                            "unless given\n--phase          each term's phase in degrees after "
                            "its level\n--               ends the switches: every argument "
                            "after it is a name",
                        0,
                        {},
                        {}};
  // A slash begins a path on these systems, so "/?" is a name to convert and not a request for
  // help.
  const Request slashQuestionMark = {Answer::kConvert, "", 0, {}, {"/?"}};
#endif
  // One pairing, with the terms and the phase left at their defaults: what --ports alone must
  // give.
  const TableRequest straight{{{1, 2, 3, 4}}};
  const Term sdd11 = TermAt(0);
  // Terms are numbered in the order the --params message lists them, four to a group: SDD11 to
  // SDD22 are 0 to 3, SDC11 to SDC22 are 4 to 7, and SCD11, SCD12, SCD21 are 8, 9, 10.
  const Term scd21 = TermAt(10);
  // Without a second argument the table is the default one, which is also what a command line
  // without switches must produce.
  const auto convert = [](std::vector<std::string> names, TableRequest table = {}) {
    return Request{Answer::kConvert, "", 0, std::move(table), std::move(names)};
  };
  // A refused switch yields no table and no names, even when valid ones were read before it.
  const auto failure = [](std::string text) {
    return Request{Answer::kSwitchFailure, text, kUsageStatus, {}, {}};
  };
  // Naming nothing is answered with the usage text as kUsage, not as a switch failure. Valid
  // switches with no name after them, or a bare "--", end here too.
  const Request noName = {Answer::kUsage, usage, kUsageStatus, {}, {}};
  const std::string paramsExpected =
      "; it takes a comma-separated list of mixed-mode terms, each once, in any case: SDD11, "
      "SDD12, SDD21, SDD22, SDC11 ... SDC22, SCD11 ... SCD22, SCC11 ... SCC22";
  const std::string notASwitch =
      " is not a switch; the switches are --ports A,B,C,D, --params LIST and --phase, before the "
      "names";
  struct Case {
    std::vector<std::string> arguments;
    Request request;
    std::set<std::string> others = {};  // files beside those FolderOf always holds
  };
  // The same arguments can appear twice with different results when the second case adds a file
  // bearing the whole joined text as its name: that file wins over the switches. Among the
  // refusals, "05" fails for its leading zero, "--" straight after --ports is taken as its value,
  // and "--help" beside a name is an unknown switch.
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
        {},
        {}}},
      // The switches lead the names, and only where no file has the whole text's name.
      {{"--ports", "1,2,3,4", "a.s4p"}, convert({"a.s4p"}, straight)},
      {{"--ports=2,1,4,3", "a.s4p", "b.s4p"}, convert({"a.s4p", "b.s4p"}, {{{2, 1, 4, 3}}})},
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
      {{"--ports", "1,12,99,4", "a.s4p"}, convert({"a.s4p"}, {{{1, 12, 99, 4}}})},
      {{"--ports", "1,2,100,4", "a.s4p"},
       failure("--ports \"1,2,100,4\": port 100 is not one of 1 to 99" + portsExpected)},
      {{"--ports", "1,2,05,4", "a.s4p"},
       failure("--ports \"1,2,05,4\": port 05 is not one of 1 to 99" + portsExpected)},
      {{"--ports", "1,2,3,4,1", "a.s4p"},
       failure("--ports \"1,2,3,4,1\": five ports" + portsExpected)},
      {{"--ports", "--", "a.s4p"},
       failure("--ports \"--\": only digits and commas" + portsExpected)},
      {{"--ports", "1,2,3,4", "--ports=1,2,3,4", "a.s4p"},
       failure("--ports 1,2,3,4 is given twice; give each pairing once")},
      {{"--port", "1,2,3,4", "a.s4p"}, failure("\"--port\"" + notASwitch)},
      {{"--help", "a.s4p"}, failure("\"--help\"" + notASwitch)},
      {{"--phase=yes", "a.s4p"}, failure("\"--phase=yes\"" + notASwitch)},
      {{"--params"}, failure("--params needs a value" + paramsExpected)},
      {{"--params=", "a.s4p"}, failure("--params needs a value" + paramsExpected)},
      {{"--params", "SDD21,SXD21", "a.s4p"},
       failure("--params \"SDD21,SXD21\": \"SXD21\" is not a mixed-mode term" + paramsExpected)},
      {{"--params", "SDD21,sdd21", "a.s4p"},
       failure("--params \"SDD21,sdd21\": SDD21 is named twice" + paramsExpected)},
      {{"--params", "SDD21,,SDD11", "a.s4p"},
       failure("--params \"SDD21,,SDD11\": a term is missing between commas" + paramsExpected)},
      {{"--params", "SDD21,", "a.s4p"},
       failure("--params \"SDD21,\": a term is missing between commas" + paramsExpected)},
      {{"--params", "SDD21", "--params", "SDD11", "a.s4p"},
       failure("--params is given twice; give it once, with every term in its list")},
      {{"--phase", "--phase", "a.s4p"},
       failure("--phase is given twice; give it once, before the names")},
      // The table's switches, in any order among the others.
      {{"--params", "sdd11,SCD21", "a.s4p"}, convert({"a.s4p"}, {{kDefaultPorts}, {sdd11, scd21}})},
      {{"--phase", "--params=SCD21", "--ports", "1,2,3,4", "a.s4p"},
       convert({"a.s4p"}, {{{1, 2, 3, 4}}, {scd21}, true})},
      {{"--ports", "1,2,3,4", "--phase", "--ports=1,3,2,4", "a.s4p"},
       convert({"a.s4p"}, {{{1, 2, 3, 4}, kDefaultPorts}, {kSdd21}, true})},
      {{"--phase", "a.s4p"}, convert({"a.s4p"}, {{kDefaultPorts}, {kSdd21}, true})},
      // Answers, alone only.
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, {Answer::kInformation, "tarnwick " TARNWICK_VERSION, 0, {}, {}}},
      {{"/?"}, slashQuestionMark},
  };
  for (const Case& c : cases) {
    CommandLine commandLine;
    commandLine.arguments = c.arguments;
    for (const std::string& argument : c.arguments) {
      // No space is put before the first text, so {"my", "board.s4p"} joins to "my board.s4p", the
      // very name FolderHolding knows.
      commandLine.text += (commandLine.text.empty() ? "" : " ") + argument;
    }
    const Request got = ReadRequest(commandLine, FolderHolding(c.others));
    const std::string what = "\"" + commandLine.text + "\"";
    // The members are compared one at a time so that a mismatch shows which one differs.
    // portsGiven is left out here; SaysWhetherThePairsWereNamed checks it.
    EXPECT_EQ(got.answer, c.request.answer) << what;
    EXPECT_EQ(got.text, c.request.text) << what;
    EXPECT_EQ(got.status, c.request.status) << what;
    EXPECT_EQ(got.table, c.request.table) << what;
    EXPECT_EQ(got.names, c.request.names) << what;
  }
}

// Checks both sides of the limit: a request for exactly kMaxColumns is converted, and one pairing
// more is refused with the number of columns asked for.
TEST(ReadRequest, BoundsTheColumnsOfATable) {
  // `pairings` pairings of ports 1 to 20, each with --phase: two columns a pairing.
  const auto ask = [](std::size_t pairings) {
    // The text and the list start with the same switch and must grow together, since ReadRequest
    // is given both.
    CommandLine commandLine{"--phase", {"--phase"}};
    std::size_t given = 0;
    // Walks the triples of different ports in order. No triple comes twice, so no pairing does,
    // which matters because a repeated pairing is refused for another reason. There are 20 * 19 *
    // 18 = 6840 triples, the most pairings this can supply.
    for (int a = 1; a <= 20 && given < pairings; ++a) {
      for (int b = 1; b <= 20 && given < pairings; ++b) {
        for (int c = 1; c <= 20 && given < pairings; ++c) {
          if (a == b || a == c || b == c) continue;
          // Takes the lowest port not yet used, at most 4: after 1,2,3 it is 4, and after 1,2,4 it
          // is 3.
          int d = 1;
          while (d == a || d == b || d == c) ++d;
          const std::string value = std::to_string(a) + "," + std::to_string(b) + "," +
                                    std::to_string(c) + "," + std::to_string(d);
          commandLine.arguments.insert(commandLine.arguments.end(), {"--ports", value});
          commandLine.text += " --ports " + value;
          ++given;
        }
      }
    }
    // The name goes last, because a switch after the first name would be read as a name.
    commandLine.arguments.push_back("a.s4p");
    commandLine.text += " a.s4p";
    return ReadRequest(commandLine, FolderHolding({}));
  };
  // Two columns a pairing make half of kMaxColumns pairings fill the table exactly, which relies
  // on kMaxColumns being even.
  const Request most = ask(kMaxColumns / 2);
  EXPECT_EQ(most.answer, Answer::kConvert);
  EXPECT_EQ(ColumnCount(most.table), kMaxColumns);
  // The extra pairing brings its level and its phase, hence kMaxColumns + 2 in the message.
  const Request beyond = ask(kMaxColumns / 2 + 1);
  EXPECT_EQ(beyond.answer, Answer::kSwitchFailure);
  EXPECT_EQ(beyond.status, kUsageStatus);
  EXPECT_EQ(beyond.text, "--ports, --params and --phase ask for " +
                             std::to_string(kMaxColumns + 2) + " columns; a table holds " +
                             std::to_string(kMaxColumns) +
                             " at most: convert again for the others");
}

// portsGiven records that --ports was used, not that the pairing differs from the default: 1,3,2,4
// is the default pairing and still counts as named. The table alone could therefore not tell the
// two apart.
TEST(ReadRequest, SaysWhetherThePairsWereNamed) {
  // A file of more than four ports has no default pairing.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"a.s8p"}, false},
      {{"--params", "SDD11", "a.s8p"}, false},
      {{"--ports", "1,3,2,4", "a.s8p"}, true},
      {{"--ports", "1,2,5,6", "--ports=3,4,7,8", "a.s8p"}, true},
  };
  for (const auto& [arguments, named] : cases) {
    CommandLine commandLine{"", arguments};
    for (const std::string& argument : arguments) {
      commandLine.text += (commandLine.text.empty() ? "" : " ") + argument;
    }
    EXPECT_EQ(ReadRequest(commandLine, FolderHolding({})).portsGiven, named) << commandLine.text;
  }
}

}  // namespace
}  // namespace tarnwick
