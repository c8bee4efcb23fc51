// Runs the built program as a user would: in a folder of its own, on real and small files,
// checking the whole result file, the exit status and the one line of standard error.
// TARNWICK_RUNNER (such as "wine") and TARNWICK_PROGRAM may name another build to run. The
// Windows build's decibel values may differ from Linux in their fifteenth significant digit, by
// up to about 1e-14 of the value, and near 0 dB by about 2e-15 dB, a large share of such a
// value, where the two platforms' cos, sin, pow and log round differently; everything else must
// be the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/mount.h>
#endif
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, so TARNWICK_RUNNER= in the environment still selects a direct
// run. The chosen pointer is copied into the returned string, so nothing keeps pointing into the
// environment block.
std::string Environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The first argument is the variable's name as text, the second the macro of the same spelling, a
// string the build defines. The path has to be absolute: RunProgram changes into the test's folder
// before starting it, and RunStarted puts a drive letter in front of it.
const std::string kProgram = Environment("TARNWICK_PROGRAM", TARNWICK_PROGRAM);
// Placed in shell commands without quotes, so it may hold a command with its own options.
// StartProgram does not use it, which is why the tests that fork skip themselves unless it is
// empty.
const std::string kRunner = Environment("TARNWICK_RUNNER", "");
const fs::path kData = TARNWICK_TEST_DATA;
// The runner alone decides this, whatever TARNWICK_PROGRAM names. It has to stay below kRunner,
// because constants of one file are initialised in the order they are written and this one reads
// the other.
const bool kPosix = kRunner.empty();

// Inside single quotes a shell takes everything literally except the quote itself, so a quote
// closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'. Empty text
// becomes '', which is still an argument; the usage test needs that to pass an empty name.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that is missing reads as the empty string, the same as an empty one, so tests that must
// tell the two apart ask fs::exists as well. Binary mode keeps the \r\n of the tables, which the
// comparisons include.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stream is a temporary that ends with this statement, so the text is flushed and the file
// closed before a test starts the program on it. An existing file is emptied first, and a symbolic
// link is written through to its target.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
  // The exit status of the shell command, or -1 when the shell itself did not end normally. The
  // program's failure numbers arrive here unchanged, so a test for failure 12 expects 12.
  int status;
  std::string errors;
};

// A fresh, empty folder for one test.
fs::path NewFolder() {
  // The name comes from the running test, so this works only inside one. A second call in the same
  // test gives the same path and empties it: loops use that for a clean start per case, and
  // whatever an earlier call's folder held is gone by then.
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  fs::path folder =
      fs::path(TARNWICK_SCRATCH) / (std::string(test->test_suite_name()) + "." + test->name());
  // An earlier run may have left files here, and a stale result would pass for a new one. Removing
  // a path that does not exist is no error. Files beside the folder, such as its .out and .err,
  // are not touched.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Runs the program in `folder` with `arguments`, and `environment` (assignments such as
// "A=1") before it; its standard output must stay empty.
Outcome RunProgram(const fs::path& folder, const std::vector<std::string>& arguments,
                   const std::string& environment = "") {
  // The assignments stand directly before the runner or the program, so the shell gives them to
  // that one command. With A=1 on Linux the line reads: cd 'folder' && A=1 'program' 'a.s4p'
  // >'folder.out' 2>'folder.err'.
  std::string command = "cd " + ShellQuote(folder.string()) + " && " + environment + " " + kRunner +
                        " " + ShellQuote(kProgram);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  // Both output files lie beside the folder, not in it, so that tests can ask whether the folder
  // is empty or what the run left there without finding the harness's own files.
  const fs::path out = folder.parent_path() / (folder.filename().string() + ".out");
  const fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
  command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
  const int raw = std::system(command.c_str());
  EXPECT_EQ(ReadFile(out), "");
  std::string errors = ReadFile(err);
  // The Windows build ends its lines with \r\n, and this lets both builds share one expected text.
  // Only a \r directly before \n goes; one standing alone stays and makes the comparison fail.
  for (std::size_t at = errors.find("\r\n"); at != std::string::npos; at = errors.find("\r\n")) {
    errors.erase(at, 1);
  }
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, errors};
}

// How a user starts the Windows program, for the tests of what it shows under Wine.
enum class Started {
  kErrorsToAFile,     // 2>log.txt from a Linux shell
  kErrorsToAPipe,     // 2>&1 | ... from a Linux shell
  kBatchErrorsToLog,  // a batch file's 2>log.txt
  kBatchErrorsToNul,  // a batch file's 2>nul
  kDropped,           // files dropped on it, a shortcut, Send To: no standard error at all
  kConsole,           // typed in a console, whose standard error it is
};

// A message box that the Windows program showed: its text, or where Wine's trace cut it (after
// about 250 characters, and then `cut`) its start; and its icon (MB_ICONERROR 0x10,
// MB_ICONWARNING 0x30, MB_ICONINFORMATION 0x40).
struct Box {
  std::string text;
  // Stays 0 when the traced call shows no caption after the text, so a comparison with one of the
  // icon values then fails instead of reading something by chance.
  unsigned icon;
  bool cut;
};

// Whether `box` shows `expected`: all of it, or all that Wine's trace held of it.
testing::AssertionResult Shows(const Box& box, const std::string& expected) {
  // A cut text must be strictly shorter than the expected one and begin it. If it were as long,
  // the box would show more than expected, since something followed the cut. An uncut text must be
  // equal. rfind with position 0 tests only the beginning.
  if (box.cut ? box.text.size() < expected.size() && expected.rfind(box.text, 0) == 0
              : box.text == expected) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "the box shows " << (box.cut ? "the start of " : "") << testing::PrintToString(box.text)
         << ", not " << testing::PrintToString(expected);
}

struct StartedOutcome {
  // The program's exit status as it comes through whatever started it. For a pipe it is read from
  // a file, because the pipeline's own status would be that of cat.
  int status;
  std::string errors;  // the program's own lines on standard error
  std::vector<Box> boxes;
};

// The boxes in Wine's relay trace of MessageBoxW (whose lines, as all of Wine's, begin with a
// thread's number, such as "0024:"), taken out of `output` with the rest of Wine's lines.
std::vector<Box> TakeBoxes(std::string& output) {
  // Lines are sorted three ways: those without Wine's prefix are kept in rest, MessageBoxW calls
  // become boxes, and other Wine lines are dropped. What stays in output is therefore the
  // program's own text, with a line end added to a last line that had none.
  std::vector<Box> boxes;
  std::string rest;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // A Wine line starts with at least four lower-case hexadecimal digits and a colon: for
    // "0024:Call" the search stops at 4, on the colon. A line starting "tarnwick:" stops at 0 and
    // is kept. An empty line, or one of such digits alone, gives npos and is kept too.
    const std::size_t at = line.find_first_not_of("0123456789abcdef");
    if (at < 4 || at == std::string::npos || line[at] != ':') {
      rest += line + "\n";
      continue;
    }
    // 25 is the length of the text compared, colon and opening bracket included. Other relay
    // lines, returns from the same function among them, are Wine's and end here without reaching
    // rest.
    if (line.compare(at, 25, ":Call user32.MessageBoxW(") != 0) continue;
    // The text, as Wine escapes it: L"...", with \n, \\ and \" inside.
    std::size_t i = line.find("L\"", at) + 2;
    Box box{"", 0, false};
    // The loop ends on the first quote that no backslash precedes, leaving i on it for the two
    // searches below. An escaped n becomes a line end; any other escaped character stands for
    // itself, which covers the backslash and the quote.
    for (; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        box.text += line[i] == 'n' ? '\n' : line[i];
      } else {
        box.text += line[i];
      }
    }
    // Wine closes a shortened string with a quote and three dots. If the line ended before a
    // closing quote, i equals its size, the comparison sees nothing and the box counts as whole.
    box.cut = line.compare(i, 4, "\"...") == 0;
    const std::string caption = "L\"Tarnwick\",";
    // Searching from the end of the text keeps a caption quoted inside the text from being taken
    // for the real one. The eight hexadecimal digits after it are the box's flags, and the mask
    // keeps the icon's bits: 00040030 would give 0x30, without the button kind or the other style
    // bits.
    const std::size_t flags = line.find(caption, i);
    if (flags != std::string::npos) {
      box.icon =
          static_cast<unsigned>(std::stoul(line.substr(flags + caption.size(), 8), nullptr, 16)) &
          0xf0;
    }
    boxes.push_back(box);
  }
  output = rest;
  return boxes;
}

// A box's text with its lines joined by spaces: where it wraps depends on the widths of the
// font the system gives the box.
std::string Unwrapped(std::string text) {
  // Each line end becomes one space, so a blank line leaves two spaces in a row. The expected text
  // has to go through this function as well, or the two would differ there.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Runs the Windows program under Wine in `folder` as `how` says, with Wine tracing its calls of
// MessageBoxW; its standard output must stay empty.
StartedOutcome RunStarted(const fs::path& folder, const std::vector<std::string>& arguments,
                          Started how) {
  // Set in front of the runner in each of the ways below, since the message boxes can be observed
  // only through this trace. It arrives on standard error, mixed with whatever the program itself
  // writes there, and TakeBoxes separates the two.
  const std::string trace = "WINEDEBUG=trace+relay ";
  std::string windowsArguments;
  std::string posixArguments;
  for (const std::string& argument : arguments) {
    windowsArguments += " " + argument;  // cmd takes them as they are: no spaces in these
    posixArguments += " " + ShellQuote(argument);
  }
  // Wine shows the root of the Unix file system as drive Z:, so /tmp/a becomes Z:\tmp\a. That
  // holds for absolute paths only. cmd and start's /d are given such paths; the /unix option takes
  // the program's path as it is.
  auto windowsPath = [](std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
  };
  // Files of this run alone: a process of Wine's that a traced run starts (the desktop, when a
  // box is first shown) keeps the standard error it was given, and would write into a file of
  // that name that a later run has emptied, at its own offset.
  static int runs = 0;
  // The number is raised before it is used, so a test's first run gets ".1". It counts over the
  // whole process and not per folder, so two runs in one folder have separate files even after
  // NewFolder has emptied it.
  const std::string stem = folder.filename().string() + "." + std::to_string(++runs);
  const fs::path out = folder.parent_path() / (stem + ".out");
  const fs::path err = folder.parent_path() / (stem + ".err");
  const fs::path status = folder.parent_path() / (stem + ".status");
  const std::string program = kRunner + " " + ShellQuote(kProgram);
  std::string command = "cd " + ShellQuote(folder.string()) + " && ";
  switch (how) {
    case Started::kErrorsToAFile:
      command +=
          trace + program + posixArguments + " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
      break;
    case Started::kErrorsToAPipe:
      // The order of the redirections matters: standard error goes to the pipe first, and only
      // then does standard output leave for its file. The other way round both would end in the
      // file. The braces keep the program's own $?, which echo saves before cat's status replaces
      // it.
      command += "{ " + trace + program + posixArguments + " 2>&1 >" + ShellQuote(out) +
                 "; echo $? >" + ShellQuote(status) + "; } | cat >" + ShellQuote(err);
      break;
    case Started::kBatchErrorsToLog:
    case Started::kBatchErrorsToNul:
      // The redirections inside the quotes are cmd's, so they decide what the program sees as its
      // standard error. The outer 2> belongs to the Linux shell and catches Wine's trace. log.txt
      // is a relative name and so appears in the test's folder.
      command += trace + kRunner + " cmd /c " +
                 ShellQuote(windowsPath(kProgram) + windowsArguments + " >" + windowsPath(out) +
                            (how == Started::kBatchErrorsToLog ? " 2>log.txt" : " 2>nul")) +
                 " 2>" + ShellQuote(err);
      break;
    case Started::kDropped:
      // With /wait, start stays until the program ends and passes on its exit status; without it
      // the checks would begin while the program was still converting. /d sets the folder in which
      // the relative names of the arguments are looked up.
      command += trace + kRunner + " start /wait /d " + ShellQuote(windowsPath(folder.string())) +
                 " /unix " + ShellQuote(kProgram) + posixArguments + " >" + ShellQuote(out) +
                 " 2>" + ShellQuote(err);
      break;
    // script's -e hands back the exit status of the command and -c names that command; its own
    // record goes to /dev/null. What the terminal shows, both standard streams together, goes to
    // the file for errors, so no separate file for standard output exists in this case.
    case Started::kConsole:
      // A terminal of its own, which Wine makes the program's console.
      command += "script -qec " + ShellQuote(trace + program + posixArguments) + " /dev/null" +
                 " </dev/null >" + ShellQuote(err) + " 2>&1";
      break;
  }
  const int raw = std::system(command.c_str());
  int code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (how == Started::kErrorsToAPipe) code = std::stoi(ReadFile(status));
  // With a console, standard output and standard error are the same terminal, so there is no file
  // to check. What the program wrote is judged from the common output instead.
  if (how != Started::kConsole) {
    EXPECT_EQ(ReadFile(out), "");
  }
  std::string output = ReadFile(err);
  // Carriage returns, null characters and terminal sequences go before the lines are examined.
  // TakeBoxes looks at the first characters of a line, so a sequence standing in front of Wine's
  // number would hide that number.
  std::string clean;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' || output[i] == '\0') continue;
    // The terminal's escape sequences, such as the console's hiding of its cursor.
    if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      // A sequence runs to its final letter: for the one that hides the cursor, ESC [ ? 2 5 l, i
      // lands on the l and the loop's own step passes it. A sequence without an end swallows the
      // rest of the output, so the loop stops there.
      i = output.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
      if (i == std::string::npos) break;
      continue;
    }
    clean += output[i];
  }
  // Done before log.txt is added below. That file was redirected inside cmd and holds the
  // program's lines, so it needs no sorting, while the file read above holds the trace.
  std::vector<Box> boxes = TakeBoxes(clean);
  if (how == Started::kBatchErrorsToLog) {
    // These bytes did not go through the cleaning loop, which is why the carriage returns are
    // erased once more afterwards. The file is removed so that the folder again holds just the
    // inputs and the results.
    clean += ReadFile(folder / "log.txt");
    fs::remove(folder / "log.txt");
    clean.erase(std::remove(clean.begin(), clean.end(), '\r'), clean.end());
  }
  return {code, clean, boxes};
}

// The heading of a run without --params, --phase or a second --ports. It is also the complete
// content of the table when an input fails before its first record is finished, which many tests
// below compare with it alone.
constexpr const char* kHeader = "\"f(hz)\",\"SDD21(db)\"\r\n";

// One RI record with S21 = 1, so -6.02 dB.
constexpr const char* kGoodFile =
    "! a small fixture\r\n# GHz S RI R 50\r\n"
    "2.5 0 0 0 0 0 0 0 0\r\n1 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0\r\n";
constexpr const char* kGoodRow = "2500000000,-6.02059991327962\r\n";

// Splitting at \n leaves the \r at the end of each line, so a caller that joins lines again adds
// "\n" alone. A final line end starts no extra entry, so the size is the number of rows plus the
// heading.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The cells of a row's text after its frequency, cut at each comma.
std::vector<std::string> Cells(const std::string& text) {
  // There is one cell more than there are commas. The text "-60," gives "-60" and an empty cell,
  // and an empty text gives one empty cell, so a term left blank at the end of a row is still
  // counted.
  std::vector<std::string> cells;
  for (std::size_t at = 0;;) {
    const std::size_t comma = text.find(',', at);
    cells.push_back(text.substr(at, comma == std::string::npos ? comma : comma - at));
    if (comma == std::string::npos) return cells;
    at = comma + 1;
  }
}

// Byte for byte on Linux; on Windows the same but for the last digits of the values after the
// frequency.
void ExpectSameTable(const std::string& got, const std::string& expected, const char* what) {
  // On Linux the comparison stops here, with exact text. The rest parses the values, and is
  // reached only when a runner is set.
  if (kPosix) {
    EXPECT_EQ(got, expected) << what;
    return;
  }
  const std::vector<std::string> gotLines = Lines(got);
  const std::vector<std::string> expectedLines = Lines(expected);
  // An ASSERT in a helper leaves the helper alone; the test that called it goes on with its next
  // check or case. It is needed here because the loop reads both vectors with one index.
  ASSERT_EQ(gotLines.size(), expectedLines.size()) << what;
  // Lines gives the same vector with or without a last line end, so its presence is compared
  // separately. An empty text counts as ended, so that back() is not called on it.
  ASSERT_EQ(got.empty() || got.back() == '\n', expected.empty() || expected.back() == '\n');
  for (std::size_t i = 0; i < gotLines.size(); ++i) {
    const std::string& g = gotLines[i];
    const std::string& e = expectedLines[i];
    const std::size_t comma = e.find(',');
    // The heading, a line without a comma and a pair that is equal already are settled as text.
    // What remains are rows that differ somewhere, and those are compared cell by cell.
    if (i == 0 || comma == std::string::npos || g == e) {
      EXPECT_EQ(g, e) << what << " line " << i + 1;
      continue;
    }
    ASSERT_EQ(g.substr(0, comma + 1), e.substr(0, comma + 1)) << what << " line " << i + 1;
    ASSERT_EQ(g.back(), '\r') << what << " line " << i + 1;
    // The length leaves off the comma and the \r: in "1,-60\r", of size 6 with the comma at 1,
    // three characters remain, "-60". The check of the last character just before makes sure that
    // it is a \r which is cut off.
    const std::vector<std::string> gotCells = Cells(g.substr(comma + 1, g.size() - comma - 2));
    const std::vector<std::string> expectedCells = Cells(e.substr(comma + 1, e.size() - comma - 2));
    ASSERT_EQ(gotCells.size(), expectedCells.size()) << what << " line " << i + 1;
    for (std::size_t k = 0; k < gotCells.size(); ++k) {
      // An empty cell stays empty.
      if (gotCells[k].empty() || expectedCells[k].empty()) {
        EXPECT_EQ(gotCells[k], expectedCells[k]) << what << " line " << i + 1;
        continue;
      }
      const double gotValue = std::stod(gotCells[k]);
      const double expectedValue = std::stod(expectedCells[k]);
      // The first part of the tolerance grows with the value, about 6e-11 for -60. The fixed 1e-14
      // matters for values near zero: for -0.0005 the relative part is just 5e-16, less than the
      // rounding that has to be allowed.
      EXPECT_NEAR(gotValue, expectedValue, std::fabs(expectedValue) * 1e-12 + 1e-14)
          << what << " line " << i + 1 << " cell " << k + 1;
    }
  }
}

// The temporary results in `folder`, which no run may leave behind.
std::vector<std::string> Leftovers(const fs::path& folder) {
  // Names are matched by a piece in their middle, so the text around it may vary. Subfolders are
  // not searched: a test that puts its input deeper passes that deeper folder, which has to exist.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tarnwick-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// What the program says of a real file that converts: only the splitter's ports are numbered
// the other way round, and only the load measured in true mode declares mixed-mode data.
std::string NoteFor(const std::string& name) {
  // The name comes without its extension, which the note adds. Any name but the two handled here
  // gives an empty string, so callers can compare standard error with the result directly, whether
  // a note is expected or not.
  if (name == "agilent_n5225a_load_true_mode_mixed_hz_ri") {
    return "tarnwick: note: " + name +
           ".s4p: the comments before the option line declare mixed-mode data; SDD21 is their "
           "Sdd21, S31 of the file (row 3, column 1)\n";
  }
  if (name != "minicircuits_zx10q_mhz_db_nonascii") return "";
  return "tarnwick: note: " + name +
         ".s4p: the through paths look like S31 and S42 (ports 1 and 2 at one end, 3 and 4 at "
         "the other); |S31| + |S42| is 1.99 against 0.0232 for |S21| + |S43| at the first "
         "point, so this SDD21 is a coupling value: convert again with --ports 1,2,3,4 for the "
         "insertion loss\n";
}

TEST(RealFiles, ConvertToTheirReferenceRows) {
  struct Case {
    const char* name;
    // Counts the records, so the table must have one line more for its heading. first and last are
    // written without their line ends, which the comparison adds.
    std::size_t rows;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"cst_example_4ports_mhz_ma", 601, "0,-98.8327495920797", "60000000,-3.52234623041059"},
      {"rs_znb8_hz_ri", 1001, "40000000,-51.6090818735779", "60000000,-40.7524758089827"},
      {"agilent_e5071b_hz_db_r75_tabs", 205, "500000000,-53.6755969705763",
       "4500000000,-37.772161453286"},
      {"minicircuits_zx10q_mhz_db_nonascii", 1591, "10000000,-39.8110407939867",
       "4000000000,-3.37693761340935"},
      {"ts_spec_example5_ghz_ma_inline", 3, "5000000000,-9.87571894787622",
       "7000000000,-4.24945713350651"},
      {"ansys_designer_coupler_ghz_ri_noR", 1, "1500000000,-92.8849914206314",
       "1500000000,-92.8849914206314"},
      {"touchstone2_example_full_ghz_ma_equal_ref", 2, "5000000000,-9.87571894787622",
       "6000000000,-9.87571894787622"},
      {"touchstone2_example_lower_ghz_ma_equal_ref", 2, "5000000000,-9.87571894787622",
       "6000000000,-9.87571894787622"},
      {"agilent_n5225a_load_single_ended_hz_ri", 2001, "1000000000,-71.5516242764425",
       "11000000000,-52.4169237652253"},
      {"agilent_n5225a_load_true_mode_mixed_hz_ri", 2001, "1000000000,-73.164997636432",
       "11000000000,-52.1271221054679"},
  };
  const fs::path folder = NewFolder();
  for (const Case& c : cases) {
    const std::string input = std::string(c.name) + ".s4p";
    // The program writes its table beside its input, so it is given a copy; the test data is then
    // only read. The copy is compared with the original after the run, to show that converting
    // left the input as it was.
    fs::copy_file(kData / "real" / input, folder / input);
    const Outcome outcome = RunProgram(folder, {input});
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(outcome.errors, NoteFor(c.name)) << c.name;
    EXPECT_EQ(ReadFile(folder / input), ReadFile(kData / "real" / input)) << c.name;
    const std::string table = ReadFile(folder / (std::string(c.name) + ".csv"));
    const std::vector<std::string> lines = Lines(table);
    // Stops the test before lines[1] and back() are read from a table that is too short. A failure
    // here also ends the remaining cases, unlike the EXPECT checks around it.
    ASSERT_EQ(lines.size(), c.rows + 1) << c.name;
    // The two rows are first compared with the values written in this test and then the table with
    // its reference file, so an error in the reference file's first or last row shows as well.
    // lines[1] still carries its \r and gets back only the \n.
    ExpectSameTable(lines[1] + "\n" + lines.back() + "\n",
                    std::string(c.first) + "\r\n" + c.last + "\r\n", c.name);
    ExpectSameTable(table, ReadFile(kData / "expected" / (std::string(c.name) + ".csv")), c.name);
  }
}

TEST(RealFiles, ConvertToTheirReferenceRowsWhenReadAheadOnEveryCore) {
  // Each file repeated whole up to a few mebibytes: large inputs are read ahead by worker
  // threads, and every repetition must give the reference rows again.
  const fs::path folder = NewFolder();
  for (const char* name :
       {"rs_znb8_hz_ri", "minicircuits_zx10q_mhz_db_nonascii", "cst_example_4ports_mhz_ma",
        "agilent_e5071b_hz_db_r75_tabs", "agilent_n5225a_load_true_mode_mixed_hz_ri"}) {
    const std::string once = ReadFile(kData / "real" / (std::string(name) + ".s4p"));
    const std::string rows = ReadFile(kData / "expected" / (std::string(name) + ".csv"));
    std::string input;
    std::string expected = kHeader;
    // 3 << 20 is 3145728 bytes. The input grows by whole files until it has passed that size, and
    // the expected rows grow in step, so the number of repetitions depends on the length of the
    // file and need not be known.
    while (input.size() < (std::size_t{3} << 20)) {
      input += once;
      // Takes the heading off each copy, since the result has it once however often the input
      // repeats its comments and option line. The note, too, is expected once and not once a
      // repetition.
      expected += rows.substr(std::string_view(kHeader).size());
    }
    const std::string file = std::string(name) + ".s4p";
    WriteFile(folder / file, input);
    const Outcome outcome = RunProgram(folder, {file});
    EXPECT_EQ(outcome.status, 0) << name;
    EXPECT_EQ(outcome.errors, NoteFor(name)) << name;
    ExpectSameTable(ReadFile(folder / (std::string(name) + ".csv")), expected, name);
  }
}

// The decibel values of a table's rows.
std::vector<double> Decibels(const std::string& table) {
  // Takes the first value after the frequency; stod stops at a further comma or at the \r. The
  // heading is recognised by its opening quote. An empty cell would make stod throw, so this suits
  // tables whose first column is filled throughout.
  std::vector<double> values;
  for (const std::string& line : Lines(table)) {
    const std::size_t comma = line.find(',');
    if (comma != std::string::npos && line[0] != '"')
      values.push_back(std::stod(line.substr(comma + 1)));
  }
  return values;
}

TEST(RealFiles, ALoadMeasuredSingleEndedAndInTrueModeGivesOneTable) {
  // One load measured two ways: read by the true-mode file's declaration, the tables differ by
  // the measurement's noise alone (read single-ended, by about 15 dB).
  const fs::path folder = NewFolder();
  const std::string single = "agilent_n5225a_load_single_ended_hz_ri";
  const std::string mixed = "agilent_n5225a_load_true_mode_mixed_hz_ri";
  for (const std::string& name : {single, mixed}) {
    fs::copy_file(kData / "real" / (name + ".s4p"), folder / (name + ".s4p"));
  }
  const Outcome outcome = RunProgram(folder, {single + ".s4p", mixed + ".s4p"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, NoteFor(mixed));
  const std::vector<double> one = Decibels(ReadFile(folder / (single + ".csv")));
  const std::vector<double> other = Decibels(ReadFile(folder / (mixed + ".csv")));
  ASSERT_EQ(one.size(), 2001u);
  ASSERT_EQ(other.size(), one.size());
  std::vector<double> differences;
  for (std::size_t i = 0; i < one.size(); ++i) differences.push_back(std::fabs(one[i] - other[i]));
  // Of 2001 differences, the one at index 1000 is the median, with 1000 on each side, and
  // nth_element puts it in place without sorting the rest. A few points with much noise cannot
  // move it, whereas a wrong reading of one file would shift nearly the whole curve.
  std::nth_element(differences.begin(), differences.begin() + 1000, differences.end());
  EXPECT_LT(differences[1000], 1.0);
}

TEST(RealFiles, FilesOfMorePortsConvertToTheirReferenceRowsForThePairsNamed) {
  // The rows computed apart from the program (a Touchstone reader and the formula), to the
  // digits given: MA files differ from them by the angle's six-decimal pi, below 1e-5 dB.
  struct Case {
    const char* file;
    const char* ports;
    std::size_t rows;
    double firstHz, firstDb, lastHz, lastDb;
  };
  const Case cases[] = {
      {"powersi_example_hz_ri_tabs.S8P", "1,2,5,6", 300, 1e7, -0.263744259527, 3e9, -37.7299066163},
      {"powersi_example_hz_ri_tabs.S8P", "3,4,7,8", 300, 1e7, -0.0253917322363, 3e9,
       -2.12994155909},
      {"powersi_example_hz_ri_tabs.S8P", "1,3,2,4", 300, 1e7, -71.3228626254, 3e9, -34.910254953},
      {"hfss_ghz_ma_portZ.s8p", "1,4,3,5", 3, 4.5e7, -11.2102769419, 4.52e7, -11.2101291915},
      {"cst_example_6ports_mhz_ma_v2.s6p", "1,3,2,4", 1001, 0, -118.84306589, 6e7, -28.748731693},
      {"ntwk_ghz_ma.s32p", "1,2,17,18", 3, 0, -0.000535069243619, 4e7, -0.00827204467431},
      {"ntwk_ghz_ma.s32p", "31,32,15,16", 3, 0, -0.000492096015755, 4e7, -0.00919901670548},
  };
  for (const Case& c : cases) {
    // The same file stands in several cases with different ports, and its table has the same name
    // each time. A new folder per case keeps one case's table from being read as the next one's.
    const fs::path folder = NewFolder();
    fs::copy_file(kData / "real" / c.file, folder / c.file);
    const Outcome outcome = RunProgram(folder, {"--ports", c.ports, c.file});
    const std::string what = std::string(c.file) + " " + c.ports;
    EXPECT_EQ(outcome.status, 0) << what;
    EXPECT_EQ(outcome.errors, "") << what;
    // board.s8p gives board.s8p.csv, so that it never writes board.s4p's table.
    const std::string table = ReadFile(folder / (std::string(c.file) + ".csv"));
    const std::vector<std::string> lines = Lines(table);
    ASSERT_EQ(lines.size(), c.rows + 1) << what;
    // Both ends of the table go through the same two checks. The frequency must be exactly equal,
    // while the level may differ by 1e-5 dB, since these reference values were computed elsewhere
    // and are given with a limited number of digits.
    for (const auto& [line, hertz, db] : {std::tuple{lines[1], c.firstHz, c.firstDb},
                                          std::tuple{lines.back(), c.lastHz, c.lastDb}}) {
      const std::size_t comma = line.find(',');
      EXPECT_EQ(std::stod(line.substr(0, comma)), hertz) << what;
      EXPECT_NEAR(std::stod(line.substr(comma + 1)), db, 1e-5) << what;
    }
    // The reference file's name is made from the input's name without its extension and the ports
    // with dashes for commas: hfss_ghz_ma_portZ.s8p with 1,4,3,5 is compared with
    // hfss_ghz_ma_portZ_1-4-3-5.csv.
    std::string golden =
        std::string(c.file).substr(0, std::string(c.file).rfind('.')) + "_" + c.ports + ".csv";
    std::replace(golden.begin(), golden.end(), ',', '-');
    ExpectSameTable(table, ReadFile(kData / "expected" / golden), what.c_str());
  }
}

TEST(RealFiles, LanesAndTheirCrosstalkComeIntoOneTable) {
  // Each table was checked, when it was made, against a Touchstone reader and the formulas: the
  // 8-port RI file's within 1e-13 dB, the 32-port MA file's within 1e-6 dB. The last row's SDD21
  // of each pairing, computed apart from the program, is held here too: the 32-port file's eight
  // lanes, every port of it, and the crosstalk from each lane's input to the next one's output.
  struct Case {
    const char* file;
    std::vector<std::string> ports;
    const char* golden;
    std::vector<double> lastSdd21;  // one a pairing, the columns SDD21 and SDD11 of each
  };
  const Case cases[] = {
      {"powersi_example_hz_ri_tabs.S8P",
       {"1,2,5,6", "3,4,7,8", "1,2,7,8"},
       "powersi_example_hz_ri_tabs_lanes.csv",
       {}},
      {"ntwk_ghz_ma.s32p",
       {"1,2,17,18", "3,4,19,20", "5,6,21,22", "7,8,23,24", "9,10,25,26", "11,12,27,28",
        "13,14,29,30", "15,16,31,32", "1,2,19,20", "3,4,21,22", "5,6,23,24", "7,8,25,26",
        "9,10,27,28", "11,12,29,30", "13,14,31,32", "15,16,17,18"},
       "ntwk_ghz_ma_lanes.csv",
       {-0.00827204467431, -0.0113058686898, -0.00716509084397, -0.00916148900867, -0.0083142884554,
        -0.0112834695386, -0.00715104111543, -0.00919901679532, -96.5388580058, -113.377275358,
        -113.204257676, -110.527812387, -110.889950827, -118.255127259, -93.4563820597,
        -101.861889547}},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    fs::copy_file(kData / "real" / c.file, folder / c.file);
    std::vector<std::string> arguments;
    // One --ports switch for each pairing, in the order of the case. The columns come out in that
    // order too, which the index into the last row further down depends on.
    for (const std::string& ports : c.ports) arguments.insert(arguments.end(), {"--ports", ports});
    arguments.insert(arguments.end(), {"--params", "SDD21,SDD11", c.file});
    const Outcome outcome = RunProgram(folder, arguments);
    EXPECT_EQ(outcome.status, 0) << c.file;
    EXPECT_EQ(outcome.errors, "") << c.file;
    const std::string table = ReadFile(folder / (std::string(c.file) + ".csv"));
    ExpectSameTable(table, ReadFile(kData / "expected" / c.golden), c.file);
    // The first case gives no separate values, as its reference table is the only thing it is
    // compared with. For the other, the last row is parsed as well.
    if (c.lastSdd21.empty()) continue;
    std::stringstream last(Lines(table).back());
    std::vector<double> cells;
    for (std::string cell; std::getline(last, cell, ',');) cells.push_back(std::stod(cell));
    ASSERT_EQ(cells.size(), 1 + 2 * c.ports.size()) << c.file;
    for (std::size_t k = 0; k < c.lastSdd21.size(); ++k) {
      // After the frequency each pairing takes two cells, SDD21 and then SDD11, so pairing k has
      // its SDD21 at 1 + 2k: cell 1 for the first, 3 for the second. With 16 pairings the row has
      // 33 cells, which the ASSERT above has settled.
      EXPECT_NEAR(cells[1 + 2 * k], c.lastSdd21[k], 1e-5) << c.file << " " << c.ports[k];
    }
  }
}

// An ideal network at two points, each port k joined to port k + ports / 2 by one through path
// and every other element zero, so that the crosstalk between its lanes is exactly zero.
std::string IdealLanes(int ports) {
  std::string text = "# GHz S RI R 50\r\n";
  for (const char* frequency : {"1", "2"}) {
    text += frequency;
    for (int row = 1; row <= ports; ++row) {
      for (int column = 1; column <= ports; ++column) {
        if (column % 4 == 1 && column > 1) text += "\r\n";
        // The through path has the magnitude sqrt(0.36 + 0.49), about 0.922, or -0.7058 dB. Both
        // paths of a lane are equal, so half their sum is the same value again, and this is the
        // level that the test's rows expect for SDD21.
        text += std::abs(row - column) == ports / 2 ? " 0.6 -0.7" : " 0 0";
      }
      text += "\r\n";
    }
  }
  return text;
}

TEST(Terms, TheZeroCrosstalkOfIdealLanesIsLeftEmptyWhereAZeroInsertionLossFails) {
  struct Case {
    int ports;
    std::vector<std::string> pairings;  // the lane's first, then the crosstalk's
    std::string header;
    int status;
    std::string errors;
  };
  const std::string lane = "-0.705810742857073";
  const Case cases[] = {
      {4,
       {"1,2,3,4", "1,3,2,4"},
       "\"SDD21 1-2>3-4 (db)\",\"SDD21 1-3>2-4 (db)\"",
       0,
       "tarnwick: note: ideal.s4p: SDD21 1-3>2-4 at 1000000000 Hz is exactly zero, which has no "
       "level in decibels: its cells there, and wherever a term other than the first pairing's "
       "SDD21 is zero, are left empty\n"},
      {8,
       {"1,2,5,6", "1,2,7,8"},
       "\"SDD21 1-2>5-6 (db)\",\"SDD21 1-2>7-8 (db)\"",
       0,
       "tarnwick: note: ideal.s8p: SDD21 1-2>7-8 at 1000000000 Hz is exactly zero, which has no "
       "level in decibels: its cells there, and wherever a term other than the first pairing's "
       "SDD21 is zero, are left empty\n"},
      // The first pairing's SDD21 is the insertion loss, which must not be zero.
      {4,
       {"1,3,2,4", "1,2,3,4"},
       "",
       15,
       "tarnwick: failure 15: invalid argument: ideal.s4p line 5: the SDD21 magnitude is zero; "
       "S21, S41, S23 and S43 are all zero: the through paths may be S31 and S42 (ports 1-2 in, "
       "3-4 out), which this pairing reads as isolation; convert again with --ports 1,2,3,4 for "
       "the insertion loss\n"},
      {8,
       {"1,2,7,8", "1,2,5,6"},
       "",
       15,
       "tarnwick: failure 15: invalid argument: ideal.s8p line 17: the SDD21 magnitude is zero; "
       "S71, S81, S72 and S82 are all zero: the through paths may be S21 and S87 (ports 1-7 in, "
       "2-8 out), which this pairing reads as isolation\n"},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    const std::string name = "ideal.s" + std::to_string(c.ports) + "p";
    WriteFile(folder / name, IdealLanes(c.ports));
    const Outcome outcome =
        RunProgram(folder, {"--ports", c.pairings[0], "--ports", c.pairings[1], name});
    EXPECT_EQ(outcome.status, c.status) << name << " " << c.pairings[0];
    EXPECT_EQ(outcome.errors, c.errors) << name << " " << c.pairings[0];
    // Only the extension .s4p is dropped from a result's name; an 8-port file keeps its own in
    // front of .csv.
    const std::string table = ReadFile(folder / (c.ports == 4 ? "ideal.csv" : "ideal.s8p.csv"));
    if (c.status == 0) {
      ExpectSameTable(
          table,
          "\"f(hz)\"," + c.header + "\r\n1000000000," + lane + ",\r\n2000000000," + lane + ",\r\n",
          name.c_str());
    } else {
      // The failure falls in the first record, so no row may follow the heading. A row for 1 GHz
      // would begin with a 1 directly after a line end, and that is what is searched for.
      EXPECT_EQ(table.find("\r\n1"), std::string::npos) << name << ": " << table;
    }
  }
}

TEST(RealFiles, AFileOfMorePortsWithoutPairsIsRefusedWithALaneItsThroughPathsSuggest) {
  const std::string chooses =
      " has no default pairs; name the ports of one lane with --ports A,B,C,D (ports 1 to ";
  const std::string pairs = "), the input pair A (+), B (-) and the output pair C (+), D (-)";
  const std::pair<const char*, std::string> cases[] = {
      {"powersi_example_hz_ri_tabs.S8P",
       "an 8-port file" + chooses + "8" + pairs +
           ": at the first point the through paths pair port 1 with 5 and 2 with 6, so convert "
           "with --ports 1,2,5,6 for the lane of ports 1, 2, 5 and 6"},
      {"ntwk_ghz_ma.s32p", "a 32-port file" + chooses + "32" + pairs +
                               ": at the first point the through paths pair port 1 with 17 and 2 "
                               "with 18, so convert with --ports 1,2,17,18 for the lane of ports "
                               "1, 2, 17 and 18"},
      // At 0 Hz its through paths are none.
      {"cst_example_6ports_mhz_ma_v2.s6p",
       "a 6-port file" + chooses + "6" + pairs +
           "; the through paths of its first point show no lane, so see which ports pair in the "
           "file's comments or its maker's notes"},
  };
  for (const auto& [file, advice] : cases) {
    const fs::path folder = NewFolder();
    fs::copy_file(kData / "real" / file, folder / file);
    const Outcome outcome = RunProgram(folder, {file});
    EXPECT_EQ(outcome.status, 20) << file;
    // The Windows program ends this advice with a hint about where a switch can be typed. The rest
    // of the line is the same for both builds.
    const std::string place =
        kPosix ? "" : "; in Tarnwick.exe, give it in a shortcut's target or a console";
    EXPECT_EQ(outcome.errors, "tarnwick: failure 20: unsupported file: " + std::string(file) +
                                  ": " + advice + place + "\n");
    // The refusal comes before a table is begun: not even a heading may be there, in contrast to
    // failures found while the records are read.
    EXPECT_FALSE(fs::exists(folder / (std::string(file) + ".csv"))) << file;
    EXPECT_TRUE(Leftovers(folder).empty()) << file;
  }
}

// Other terms with their phase, for two pairings, as an independent computation of the
// mixed-mode transformation gives them (within 1e-12 dB in RI, and in MA and DB with the
// format's pi); a mixed-mode file's own elements; and exact zeros as empty cells with one note.
TEST(RealFiles, GiveTheTermsAskedForWithTheirPhase) {
  // Both spellings of the switch, with a space and with an equals sign, are used in one command.
  // Two pairings of three terms, each with level and phase, make twelve cells after the frequency,
  // six of them for 1,3,2,4 first.
  const std::vector<std::string> twoPairings = {"--params", "SDD21,SDD11,SCD21", "--phase",
                                                "--ports",  "1,3,2,4",           "--ports=1,2,3,4"};
  const auto zeroNote = [](const std::string& name) {
    return "tarnwick: note: " + name +
           ".s4p: SCD21 1-2>3-4 at 5000000000 Hz is exactly zero, which has no level in "
           "decibels: its cells there, and wherever a term other than the first pairing's SDD21 "
           "is zero, are left empty\n";
  };
  struct Case {
    std::string name;
    std::vector<std::string> switches;
    std::string errors;
  };
  const std::string mixed = "agilent_n5225a_load_true_mode_mixed_hz_ri";
  const Case cases[] = {
      {"cst_example_4ports_mhz_ma", twoPairings, ""},
      {"rs_znb8_hz_ri", twoPairings, ""},
      {"agilent_e5071b_hz_db_r75_tabs", twoPairings, ""},
      {"ansys_designer_coupler_ghz_ri_noR", twoPairings, ""},
      {"ts_spec_example5_ghz_ma_inline", twoPairings, zeroNote("ts_spec_example5_ghz_ma_inline")},
      {"touchstone2_example_lower_ghz_ma_equal_ref", twoPairings,
       zeroNote("touchstone2_example_lower_ghz_ma_equal_ref")},
      {mixed,
       {"--params", "sdd21,sdd11,scd21,scc22", "--phase"},
       "tarnwick: note: " + mixed +
           ".s4p: the comments before the option line declare mixed-mode data; each term is "
           "their element of its name, as SDD21 is their Sdd21, S31 of the file (row 3, column "
           "1)\n"},
  };
  const fs::path folder = NewFolder();
  for (const Case& c : cases) {
    const std::string input = c.name + ".s4p";
    fs::copy_file(kData / "real" / input, folder / input);
    std::vector<std::string> arguments = c.switches;
    arguments.push_back(input);
    const Outcome outcome = RunProgram(folder, arguments);
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(outcome.errors, c.errors) << c.name;
    ExpectSameTable(ReadFile(folder / (c.name + ".csv")),
                    ReadFile(kData / "expected" / "terms" / (c.name + ".csv")), c.name.c_str());
  }
}

TEST(RealFiles, UnequalReferenceImpedancesAreRefused) {
  const fs::path folder = NewFolder();
  // The number is the line on which the program finds the impedances to differ, and it is not the
  // same in the two files. It goes into the expected message, so a change of the test data that
  // moves this line breaks the test.
  for (const auto& [name, line] : {std::pair{"touchstone2_example_full_ghz_ma_unequal_ref", 8},
                                   std::pair{"touchstone2_example_lower_ghz_ma_unequal_ref", 10}}) {
    const std::string input = std::string(name) + ".s4p";
    fs::copy_file(kData / "real" / input, folder / input);
    const Outcome outcome = RunProgram(folder, {input});
    EXPECT_EQ(outcome.status, 20) << name;
    EXPECT_EQ(outcome.errors, "tarnwick: failure 20: unsupported file: " + input + " line " +
                                  std::to_string(line) +
                                  ": the ports' reference impedances differ (50, 75, 0.01, 0.01 "
                                  "ohms); (S21 - S41 - S23 + S43) / 2 is the differential "
                                  "insertion loss only when all four ports share one reference "
                                  "impedance\n")
        << name;
    // The impedances are found while the file is being read, when the heading has already been
    // produced, so the table remains with the heading alone. The exit status is 20 here as for a
    // missing choice of ports, which leaves no table.
    EXPECT_EQ(ReadFile(folder / (std::string(name) + ".csv")), kHeader) << name;
  }
}

// Both usage texts end with a line end, as they appear on standard error. The tests of message
// boxes cut that last character off, since a box shows the text without it.
constexpr const char* kLinuxUsage = "usage: tarnwick filename.s4p ...\n";
constexpr const char* kWindowsUsage =
    "usage: Tarnwick.exe filename.s4p\n"
    "Drop one or more .s4p files on Tarnwick.exe or on a shortcut to it: each gets a .csv file "
    "beside it.\n"
    "In a shortcut's target or a console, before the names:\n"
    "--ports A,B,C,D: the input pair A (+), B (-) and the output pair C (+), D (-); 1,3,2,4 "
    "unless given; again for more pairings\n"
    "--params LIST: the mixed-mode terms of each pairing, such as SDD21,SDD11,SCD21; SDD21 "
    "unless given\n"
    "--phase: each term's phase in degrees after its level\n";

TEST(Usage, ShownWhenNoNameIsGivenAndNothingIsCreated) {
  // No argument and one empty argument must both count as no name. The empty one reaches the
  // program because ShellQuote turns it into a pair of quotes.
  std::vector<std::vector<std::string>> cases = {{}, {""}};
  if (kPosix) {
    // Wine quotes and escapes these on their way into the command line.
    cases.push_back({"  "});
    cases.push_back({"\"\""});
  }
  for (const std::vector<std::string>& arguments : cases) {
    const fs::path folder = NewFolder();
    const Outcome outcome = RunProgram(folder, arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.errors, kPosix ? kLinuxUsage : kWindowsUsage);
    EXPECT_TRUE(fs::is_empty(folder));
  }
}

TEST(Usage, SlashQuestionMarkAsksTheWindowsProgramForItsUsage) {
  const fs::path folder = NewFolder();
  // Bait for the pattern: /? read as a pattern could match a one-letter name, and then a.csv would
  // appear. The last check of the test looks for exactly that file.
  WriteFile(folder / "a.s4p", kGoodFile);
  if (kPosix) {
    // A name like any other on Linux.
    const Outcome outcome = RunProgram(folder, {"/?"});
    EXPECT_EQ(outcome.status, 10);
    EXPECT_EQ(outcome.errors,
              "tarnwick: failure 10: cannot open input: /?: no such file or directory\n");
  } else {
    const StartedOutcome outcome = RunStarted(folder, {"/?"}, Started::kDropped);
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_TRUE(
        Shows(outcome.boxes[0], std::string(kWindowsUsage, std::strlen(kWindowsUsage) - 1)));
  }
  EXPECT_FALSE(fs::exists(folder / "a.csv"));  // "?" as a pattern would have matched "a"
}

TEST(Usage, TheLinuxProgramAnswersHelpAndVersion) {
  if (!kPosix)
    GTEST_SKIP() << "the Windows program answers in a box or on a redirected standard output";
  const fs::path folder = NewFolder();
  const std::string out = folder.parent_path() / (folder.filename().string() + ".out");
  for (const char* help : {"-h", "--help"}) {
    // Not started through RunProgram, which requires standard output to stay empty. Here the
    // answer is expected there, and the command redirects it to a file beside the folder.
    const std::string command = ShellQuote(kProgram) + " " + help + " >" + ShellQuote(out);
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(out),
              "usage: tarnwick filename.s4p ...\nWrites the differential "
              "insertion loss SDD21, or the terms --params names, of each Touchstone file of 4 "
              "to 99 ports into a .csv file beside it.\n--ports A,B,C,D  the input pair A (+), B "
              "(-) and the output pair C (+), D (-); "
              "1,3,2,4 unless given; again for more pairings\n--params LIST    the mixed-mode "
              "terms of each pairing, such as SDD21,SDD11,SCD21; SDD21 unless given\n--phase    "
              "      each term's phase in degrees after its level\n--               ends the "
              "switches: every argument after it is a name\n");
  }
  const std::string command = ShellQuote(kProgram) + " --version >" + ShellQuote(out);
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(out), "tarnwick " TARNWICK_VERSION "\n");
  // A file that really has such a name is still reached by a path.
  WriteFile(folder / "--help", kGoodFile);
  // The leading ./ makes the argument a path, so it no longer looks like a switch. The name does
  // not end in .s4p, and .csv is therefore added to it whole.
  const Outcome outcome = RunProgram(folder, {"./--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(fs::exists(folder / "--help.csv"));
}

TEST(Usage, SwitchesAreAnsweredInABoxOrOnARedirectedStandardOutputOnWindows) {
  if (kPosix) GTEST_SKIP() << "the Linux program answers on standard output";
  const std::string usage = std::string(kWindowsUsage).substr(0, std::strlen(kWindowsUsage) - 1);
  const std::pair<const char*, std::string> cases[] = {
      {"-h", usage},
      {"--help", usage},
      {"/?", usage},
      {"-?", usage},
      {"--version", "tarnwick " TARNWICK_VERSION},
  };
  for (const auto& [argument, answer] : cases) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "-x", kGoodFile);  // "-?" as a pattern would match it
    const StartedOutcome dropped = RunStarted(folder, {argument}, Started::kDropped);
    EXPECT_EQ(dropped.status, 0) << argument;
    ASSERT_EQ(dropped.boxes.size(), 1u) << argument;
    EXPECT_TRUE(Shows(dropped.boxes[0], answer)) << argument;
    EXPECT_EQ(dropped.boxes[0].icon, 0x40u) << argument;
    // Standard output to a file or a pipe, as a console program's answer: there alone, with
    // Windows line ends.
    std::string lines;
    // Builds the answer as it should appear in a file: the usage text holds several lines, and
    // each \n in it becomes \r\n, as does the one added at the end.
    for (const char c : answer + "\n") lines += c == '\n' ? "\r\n" : std::string(1, c);
    const std::string out = folder.string() + ".out";
    const std::string err = folder.string() + ".err";
    const std::string program = "cd " + ShellQuote(folder.string()) + " && WINEDEBUG=trace+relay " +
                                kRunner + " " + ShellQuote(kProgram) + " " + ShellQuote(argument);
    // The same switch is tried with standard output as a file and as a pipe, two kinds of handle
    // that the program must both take as redirected. Each command writes the same two files again,
    // so the checks inside the loop see that command's output.
    for (const std::string& command :
         {program + " >" + ShellQuote(out) + " 2>" + ShellQuote(err),
          program + " 2>" + ShellQuote(err) + " | cat >" + ShellQuote(out)}) {
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      EXPECT_EQ(ReadFile(out), lines) << command;
      std::string errors = ReadFile(err);
      // TakeBoxes also removes Wine's trace from errors. The empty text required on the next line
      // is therefore the program's own output, and it would not be empty without this call first.
      EXPECT_TRUE(TakeBoxes(errors).empty()) << command;
      EXPECT_EQ(errors, "") << command;
    }
    EXPECT_FALSE(fs::exists(folder / "-x.csv")) << argument;
  }
}

TEST(Ports, TheSwitchNamesThePairsOrIsAUsageFailureBeforeAnyFileIsTouched) {
  // Through paths S31 and S42 of 0.99 each: ports 1 and 2 at one end, 3 and 4 at the other.
  const char* const crossed =
      "# GHz S MA R 50\r\n"
      "1 0.01 0 0.001 0 0.99 -30 0 0\r\n"
      "0.001 0 0.01 0 0 0 0.99 -30\r\n"
      "0.99 -30 0 0 0.01 0 0.001 0\r\n"
      "0 0 0.99 -30 0.001 0 0.01 0\r\n";
  // With 1,2,3,4 the two through paths of 0.99 are read, and half their sum is 0.99 again: 20
  // log10 0.99 is -0.0873. Naming both pairs in reverse changes the sign twice, so 2,1,4,3 gives
  // the same row.
  const std::string insertionLoss = std::string(kHeader) + "1000000000,-0.0872961080490027\r\n";
  // With 1,3,2,4 the elements read are S21 and S43, of 0.001 each, so the level is 20 log10 0.001
  // = -60.
  const std::string coupling = std::string(kHeader) + "1000000000,-60\r\n";
  const std::string expected =
      "; it takes A,B,C,D, four different ports 1 to 99 of the file: the input pair A (+) and B "
      "(-), the output pair C (+) and D (-)\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    std::string table;  // of crossed.csv; empty when none may be written
  };
  const Case cases[] = {
      {{"--ports", "1,2,3,4", "crossed.s4p"}, 0, "", insertionLoss},
      {{"--ports=1,2,3,4", "crossed.s4p"}, 0, "", insertionLoss},
      {{"--ports", "1,2,3,4", "--", "crossed.s4p"}, 0, "", insertionLoss},
      {{"--ports", "2,1,4,3", "crossed.s4p"}, 0, "", insertionLoss},  // both pairs reversed
      {{"--ports", "1,3,2,4", "crossed.s4p"},
       0,
       "tarnwick: note: crossed.s4p: the through paths look like S31 and S42 (ports 1 and 2 at "
       "one end, 3 and 4 at the other); |S31| + |S42| is 1.98 against 0.002 for |S21| + |S43| "
       "at the first point, so this SDD21 is a coupling value: convert again with --ports "
       "1,2,3,4 for the insertion loss\n",
       coupling},
      {{"--ports"}, 2, "tarnwick: --ports needs a value" + expected, ""},
      {{"--ports=", "crossed.s4p"}, 2, "tarnwick: --ports needs a value" + expected, ""},
      // A port beyond the file's is the file's failure, and leaves no table.
      {{"--ports", "1,2,5,4", "crossed.s4p"},
       20,
       "tarnwick: failure 20: unsupported file: crossed.s4p: --ports 1,2,5,4 names port 5, but "
       "this is a four-port file, of ports 1 to 4\n",
       ""},
      {{"--ports", "1,2,0,4", "crossed.s4p"},
       2,
       "tarnwick: --ports \"1,2,0,4\": port 0 is not one of 1 to 99" + expected,
       ""},
      {{"--ports", "1,2,2,4", "crossed.s4p"},
       2,
       "tarnwick: --ports \"1,2,2,4\": port 2 is named twice" + expected,
       ""},
      {{"--ports", "1,2,3", "crossed.s4p"},
       2,
       "tarnwick: --ports \"1,2,3\": three ports" + expected,
       ""},
      {{"--ports", "1,2,3,4,1", "crossed.s4p"},
       2,
       "tarnwick: --ports \"1,2,3,4,1\": five ports" + expected,
       ""},
      {{"--ports", "1,,3,4", "crossed.s4p"},
       2,
       "tarnwick: --ports \"1,,3,4\": a port is missing between commas" + expected,
       ""},
      {{"--ports", "1 2 3 4", "crossed.s4p"},
       2,
       "tarnwick: --ports \"1 2 3 4\": only digits and commas" + expected,
       ""},
      {{"--ports", "crossed.s4p"},
       2,
       "tarnwick: --ports \"crossed.s4p\": only digits and commas" + expected,
       ""},
      {{"--ports", "1,2,3,4", "--ports=1,2,3,4", "crossed.s4p"},
       2,
       "tarnwick: --ports 1,2,3,4 is given twice; give each pairing once\n",
       ""},
      {{"--port", "1,2,3,4", "crossed.s4p"},
       2,
       "tarnwick: \"--port\" is not a switch; the switches are --ports A,B,C,D, --params LIST "
       "and --phase, before the names\n",
       ""},
      // The table's switches: a bad list touches no file either.
      {{"--params", "SDD21,SDD22,sdd22", "crossed.s4p"},
       2,
       "tarnwick: --params \"SDD21,SDD22,sdd22\": SDD22 is named twice; it takes a "
       "comma-separated list of mixed-mode terms, each once, in any case: SDD11, SDD12, SDD21, "
       "SDD22, SDC11 ... SDC22, SCD11 ... SCD22, SCC11 ... SCC22\n",
       ""},
      {{"--phase", "--ports", "1,2,3,4", "--phase", "crossed.s4p"},
       2,
       "tarnwick: --phase is given twice; give it once, before the names\n",
       ""},
      // The switch alone names no file.
      {{"--ports", "1,2,3,4"}, 2, kPosix ? kLinuxUsage : kWindowsUsage, ""},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "crossed.s4p", crossed);
    const Outcome outcome = RunProgram(folder, c.arguments);
    std::string what;
    for (const std::string& argument : c.arguments) what += argument + " ";
    EXPECT_EQ(outcome.status, c.status) << what;
    EXPECT_EQ(outcome.errors, c.errors) << what;
    // An empty table in a case stands for no file at all, not for an empty one. For a wrong switch
    // this shows that the program judged its switches before it began any result, though a valid
    // input lay ready.
    if (c.table.empty()) {
      EXPECT_FALSE(fs::exists(folder / "crossed.csv")) << what;
    } else {
      ExpectSameTable(ReadFile(folder / "crossed.csv"), c.table, what.c_str());
    }
    EXPECT_EQ(ReadFile(folder / "crossed.s4p"), crossed) << what;
  }
  // A file whose name is the whole command is still that file.
  const fs::path folder = NewFolder();
  WriteFile(folder / "--ports 1,2,3,4 crossed.s4p", crossed);
  // The three arguments joined by spaces are the name of the file just written, and a name that
  // exists comes before reading them as switches. The table proves it: it holds the -60 dB of the
  // default pairing, where a --ports switch of 1,2,3,4 would give -0.087.
  const Outcome outcome = RunProgram(folder, {"--ports", "1,2,3,4", "crossed.s4p"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  ExpectSameTable(ReadFile(folder / "--ports 1,2,3,4 crossed.csv"), coupling, "a switch-like name");
  EXPECT_FALSE(fs::exists(folder / "crossed.csv"));
}

TEST(Names, ResultIsCreatedBesideTheInputUnderItsDerivedName) {
  struct Case {
    std::vector<std::string> arguments;
    const char* input;
    const char* result;
    bool posixOnly = false;  // Wine would quote and escape the argument
  };
  const Case cases[] = {
      {{"board.s4p"}, "board.s4p", "board.csv"},
      {{"my", "board.s4p"}, "my board.s4p", "my board.csv"},
      {{"my board.s4p"}, "my board.s4p", "my board.csv"},  // under Wine, a dropped quoted path
      {{"\"my board.s4p\""}, "my board.s4p", "my board.csv", true},
      {{"  board.s4p "}, "board.s4p", "board.csv", true},
      {{"M\xC3\xBCller \xE2\x84\xA6.s4p"},
       "M\xC3\xBCller \xE2\x84\xA6.s4p",
       "M\xC3\xBCller \xE2\x84\xA6.csv"},
      {{"BOARD.S4P"}, "BOARD.S4P", "BOARD.csv"},
      {{"board.txt"}, "board.txt", "board.txt.csv"},
      {{"run.s4p/board.s4p"}, "run.s4p/board.s4p", "run.s4p/board.csv"},
  };
  for (const Case& c : cases) {
    if (c.posixOnly && !kPosix) continue;
    const fs::path folder = NewFolder();
    // Needed for the case whose input lies in a folder called run.s4p, which checks that the
    // extension is replaced at the end of the path and not where it first occurs. For the other
    // cases the folder exists already and nothing happens.
    fs::create_directories((folder / c.input).parent_path());
    WriteFile(folder / c.input, kGoodFile);
    // 10000 bytes are far more than the new table has, so any part of the old content that
    // survived would make the comparison fail.
    WriteFile(folder / c.result, std::string(10000, 'x'));  // an older result is replaced
    const Outcome outcome = RunProgram(folder, c.arguments);
    EXPECT_EQ(outcome.status, 0) << c.input;
    EXPECT_EQ(outcome.errors, "") << c.input;
    ExpectSameTable(ReadFile(folder / c.result), std::string(kHeader) + kGoodRow, c.input);
    EXPECT_EQ(ReadFile(folder / c.input), kGoodFile) << c.input;
  }
}

TEST(ManyFiles, EachIsARunOfItsOwnInTheOrderGiven) {
  const fs::path folder = NewFolder();
  WriteFile(folder / "a.s4p", kGoodFile);
  WriteFile(folder / "b.s4p", "# GHz S RI\n1 0 0 0 0 0 0 0 0\n0 x\n");
  WriteFile(folder / "my c.s4p", kGoodFile);
  const Outcome outcome = RunProgram(folder, {"a.s4p", "b.s4p", "missing.s4p", "my c.s4p"});
  // The second file fails with 12 and the third with 10; the exit status keeps the first. The
  // failures do not stop the run either, as the table of the fourth file shows.
  EXPECT_EQ(outcome.status, 12);  // the first failure's
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 12: type mismatch: b.s4p line 3: \"x\" is not a number\n"
            "tarnwick: failure 10: cannot open input: missing.s4p: no such file or directory\n");
  for (const char* name : {"a.csv", "my c.csv"}) {
    ExpectSameTable(ReadFile(folder / name), std::string(kHeader) + kGoodRow, name);
  }
  EXPECT_EQ(ReadFile(folder / "b.csv"), kHeader);  // the rows before its failure
  EXPECT_FALSE(fs::exists(folder / "missing.csv"));
}

// Through paths S31 and S42 of 0.99 each, against 0.001 for S21 and S43.
constexpr const char* kCrossedFile =
    "# GHz S MA R 50\r\n"
    "1 0.01 0 0.001 0 0.99 -30 0 0\r\n"
    "0.001 0 0.01 0 0 0 0.99 -30\r\n"
    "0.99 -30 0 0 0.01 0 0.001 0\r\n"
    "0 0 0.99 -30 0.001 0 0.01 0\r\n";

TEST(ManyFiles, AFileNumberedTheOtherWayGetsANoteAndItsTable) {
  const fs::path folder = NewFolder();
  WriteFile(folder / "crossed.s4p", kCrossedFile);
  WriteFile(folder / "a.s4p", kGoodFile);
  const Outcome outcome = RunProgram(folder, {"crossed.s4p", "a.s4p"});
  EXPECT_EQ(outcome.status, 0);
  // The sums come from the fixture: 0.99 + 0.99 for S31 and S42, and 0.001 + 0.001 for S21 and
  // S43. The note is advice and not a failure, so the exit status stays 0 and the next file is
  // converted as usual.
  EXPECT_EQ(outcome.errors,
            "tarnwick: note: crossed.s4p: the through paths look like S31 and S42 (ports 1 and 2 "
            "at one end, 3 and 4 at the other); |S31| + |S42| is 1.98 against 0.002 for |S21| + "
            "|S43| at the first point, so this SDD21 is a coupling value: convert again with "
            "--ports 1,2,3,4 for the insertion loss\n");
  // The table is written as always: the coupling value it is.
  ExpectSameTable(ReadFile(folder / "crossed.csv"), std::string(kHeader) + "1000000000,-60\r\n",
                  "crossed.csv");
  ExpectSameTable(ReadFile(folder / "a.csv"), std::string(kHeader) + kGoodRow, "a.csv");
}

TEST(WindowsBoxes, ADropOrAConsoleShowsTheBoxAndARedirectedStandardErrorTheLinesAlone) {
  if (kPosix) GTEST_SKIP() << "Windows message boxes";
  struct Case {
    const char* what;
    Started how;
    bool box;
    bool lines;
  };
  const Case cases[] = {
      {"2>log.txt", Started::kErrorsToAFile, false, true},
      {"2>&1 | ...", Started::kErrorsToAPipe, false, true},
      {"a batch file's 2>log.txt", Started::kBatchErrorsToLog, false, true},
      {"a batch file's 2>nul", Started::kBatchErrorsToNul, false, false},
      {"dropped", Started::kDropped, true, false},
      {"a console", Started::kConsole, true, true},
  };
  // script is a separate program and may not be installed. The console case is then left out while
  // the others still run.
  const bool terminals = std::system("command -v script >/dev/null 2>&1") == 0;
  for (const Case& c : cases) {
    if (c.how == Started::kConsole && !terminals) continue;
    const fs::path folder = NewFolder();
    WriteFile(folder / "a.s4p", kGoodFile);
    // The first file fails and the second converts, so there is something to report in each case.
    // Whether it comes as a box, as lines, as both or not at all depends only on how the program
    // was started.
    const StartedOutcome outcome = RunStarted(folder, {"missing.s4p", "a.s4p"}, c.how);
    EXPECT_EQ(outcome.status, 10) << c.what;
    EXPECT_EQ(outcome.errors,
              c.lines ? "tarnwick: failure 10: cannot open input: missing.s4p: no such file or "
                        "directory\n"
                      : "")
        << c.what;
    ASSERT_EQ(outcome.boxes.size(), c.box ? 1u : 0u) << c.what;
    if (c.box) {
      EXPECT_EQ(Unwrapped(outcome.boxes[0].text),
                Unwrapped("2 files: 1 converted, 1 failed:\n\nmissing.s4p\nfailure 10: cannot "
                          "open input: no such file or directory"))
          << c.what;
      // One failed file is enough for the error icon, even though another was converted.
      EXPECT_EQ(outcome.boxes[0].icon, 0x10u) << c.what;
    }
    ExpectSameTable(ReadFile(folder / "a.csv"), std::string(kHeader) + kGoodRow, c.what);
  }
}

TEST(WindowsBoxes, NotesAloneGiveAWarningBoxWhereABoxIsShown) {
  if (kPosix) GTEST_SKIP() << "Windows message boxes";
  const fs::path folder = NewFolder();
  WriteFile(folder / "crossed.s4p", kCrossedFile);
  WriteFile(folder / "a.s4p", kGoodFile);
  const StartedOutcome dropped = RunStarted(folder, {"crossed.s4p", "a.s4p"}, Started::kDropped);
  EXPECT_EQ(dropped.status, 0);
  ASSERT_EQ(dropped.boxes.size(), 1u);
  EXPECT_EQ(dropped.boxes[0].icon, 0x30u);
  // Only the beginning is compared, since the note that follows is long enough to be cut by the
  // trace and is wrapped by the system. The message appears in place if it fails.
  EXPECT_EQ(
      dropped.boxes[0].text.rfind("2 files converted, 1 of them with a note:\n\ncrossed.s4p: ", 0),
      0u)
      << dropped.boxes[0].text;
  ExpectSameTable(ReadFile(folder / "crossed.csv"), std::string(kHeader) + "1000000000,-60\r\n",
                  "crossed.csv");
  // A term exactly zero as well: that note after the one that warns, and the file counted once.
  const StartedOutcome both =
      RunStarted(folder, {"--params", "SDD21,SDC21", "crossed.s4p", "a.s4p"}, Started::kDropped);
  EXPECT_EQ(both.status, 0);
  ASSERT_EQ(both.boxes.size(), 1u);
  EXPECT_EQ(both.boxes[0].icon, 0x30u);
  // A box is built anew around the unwrapped text, so that Shows can still allow for a cut one.
  // The 0 stands in for the icon, which Shows does not look at and the line above has checked.
  EXPECT_TRUE(Shows({Unwrapped(both.boxes[0].text), 0, both.boxes[0].cut},
                    Unwrapped("2 files converted, 1 of them with a note:\n\ncrossed.s4p: its "
                              "through paths look like S31 and S42, so SDD21 is a coupling value; "
                              "convert again with --ports 1,2,3,4\ncrossed.s4p: its first exact "
                              "zero is SDC21 at 1000000000 Hz: zeros have no level in decibels, "
                              "so their cells are left empty\nFor a drop: --ports 1,2,3,4 at the "
                              "end of a shortcut's target, or in a batch file.")));
  ExpectSameTable(ReadFile(folder / "crossed.csv"),
                  "\"f(hz)\",\"SDD21(db)\",\"SDC21(db)\"\r\n1000000000,-60,\r\n", "crossed.csv");
  // Standard error redirected: the note there, as always, and no box.
  const StartedOutcome logged =
      RunStarted(folder, {"crossed.s4p", "a.s4p"}, Started::kErrorsToAFile);
  EXPECT_EQ(logged.status, 0);
  EXPECT_EQ(logged.errors.rfind("tarnwick: note: crossed.s4p: the through paths look like", 0), 0u)
      << logged.errors;
  EXPECT_TRUE(logged.boxes.empty());
  // Neither a failure nor a note: no box.
  EXPECT_TRUE(RunStarted(folder, {"a.s4p"}, Started::kDropped).boxes.empty());
}

TEST(WindowsBoxes, AFailedFileSaysHowManyRowsItsTableKept) {
  if (kPosix) GTEST_SKIP() << "Windows message boxes";
  const fs::path folder = NewFolder();
  WriteFile(folder / "a.s4p", std::string(kGoodFile) + "1 x\r\n");
  WriteFile(folder / "b.s4p", "# GHz S RI\r\n1 x\r\n");
  const StartedOutcome dropped = RunStarted(folder, {"a.s4p", "b.s4p"}, Started::kDropped);
  EXPECT_EQ(dropped.status, 12);
  ASSERT_EQ(dropped.boxes.size(), 1u);
  EXPECT_EQ(
      Unwrapped(dropped.boxes[0].text),
      Unwrapped("None of the 2 files converted:\n\na.s4p\n1 row written, then failure 12: type "
                "mismatch: line 7: \"x\" is not a number\n\nb.s4p\n0 rows written, then failure "
                "12: type mismatch: line 2: \"x\" is not a number"));
  ExpectSameTable(ReadFile(folder / "a.csv"), std::string(kHeader) + kGoodRow, "a.csv");
  EXPECT_EQ(ReadFile(folder / "b.csv"), kHeader);
}

TEST(WindowsBoxes, ABadSwitchSaysThatNothingWasConvertedWithTheErrorIcon) {
  if (kPosix) GTEST_SKIP() << "Windows message boxes";
  const fs::path folder = NewFolder();
  WriteFile(folder / "a.s4p", kGoodFile);
  const StartedOutcome dropped =
      RunStarted(folder, {"--ports", "1,2,100,4", "a.s4p"}, Started::kDropped);
  EXPECT_EQ(dropped.status, 2);
  ASSERT_EQ(dropped.boxes.size(), 1u);
  EXPECT_EQ(dropped.boxes[0].icon, 0x10u);
  // The beginning up to the semicolon is enough: it has the headline and the reason. The
  // explanation of what the switch takes follows it and is checked in full by the test of the
  // lines on standard error.
  EXPECT_EQ(Unwrapped(dropped.boxes[0].text)
                .rfind(Unwrapped("Nothing was converted: a switch is wrong.\n\n--ports "
                                 "\"1,2,100,4\": port 100 is not one of 1 to 99; "),
                       0),
            0u)
      << dropped.boxes[0].text;
  EXPECT_FALSE(fs::exists(folder / "a.csv"));
}

TEST(ManyFiles, ANameWithSpacesThatExistsIsStillOneFile) {
  const fs::path folder = NewFolder();
  WriteFile(folder / "my board.s4p", kGoodFile);
  WriteFile(folder / "my", kGoodFile);
  WriteFile(folder / "board.s4p", kGoodFile);
  // A shell that was given the name without quotes passes it in two pieces. The pieces are also
  // the names of existing files, and still the joined name must win, so neither of the two gets a
  // table.
  const Outcome outcome = RunProgram(folder, {"my", "board.s4p"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(fs::exists(folder / "my board.csv"));
  EXPECT_FALSE(fs::exists(folder / "my.csv"));
  EXPECT_FALSE(fs::exists(folder / "board.csv"));
}

// What a run that reads standard input gives.
struct FilterOutcome {
  int status;
  std::string output;
  std::string errors;
};

// Runs the program in `folder` with `arguments`, its standard input read from `input`, through
// a pipe when `piped`, else redirected from the file.
FilterOutcome RunFilter(const fs::path& folder, const std::vector<std::string>& arguments,
                        const fs::path& input, bool piped) {
  // In the shell, the pipe binds more closely than &&, so cat and the program both run after the
  // change of folder. The input is named by an absolute path and is found from there.
  std::string command = "cd " + ShellQuote(folder.string()) + " && ";
  if (piped) command += "cat " + ShellQuote(input.string()) + " | ";
  command += kRunner + " " + ShellQuote(kProgram);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  if (!piped) command += " <" + ShellQuote(input.string());
  const fs::path out = folder.parent_path() / (folder.filename().string() + ".out");
  const fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
  command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
  // A pipeline has the status of its last command, which here is the program and not cat. Standard
  // error has its line ends made equal for both builds, while standard output is handed back as it
  // came, because the line ends belong to the table.
  const int raw = std::system(command.c_str());
  std::string errors = ReadFile(err);
  for (std::size_t at = errors.find("\r\n"); at != std::string::npos; at = errors.find("\r\n")) {
    errors.erase(at, 1);
  }
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), errors};
}

TEST(StandardInput, ADashReadsItAndWritesTheTableToStandardOutput) {
  for (const char* name :
       {"cst_example_4ports_mhz_ma", "rs_znb8_hz_ri", "minicircuits_zx10q_mhz_db_nonascii"}) {
    for (const bool piped : {true, false}) {
      const std::string what = std::string(name) + (piped ? " through a pipe" : " redirected");
      const fs::path folder = NewFolder();
      const FilterOutcome outcome =
          RunFilter(folder, {"-"}, kData / "real" / (std::string(name) + ".s4p"), piped);
      EXPECT_EQ(outcome.status, 0) << what;
      ExpectSameTable(outcome.output, ReadFile(kData / "expected" / (std::string(name) + ".csv")),
                      what.c_str());
      // The note names standard input as it would name the file.
      std::string note = NoteFor(name);
      // NoteFor writes the name with .s4p after it, and the 4 covers those characters. Of
      // "tarnwick: note: NAME.s4p: ..." the part NAME.s4p becomes "standard input", and the rest
      // of the note stays word for word.
      if (!note.empty()) note.replace(note.find(name), std::strlen(name) + 4, "standard input");
      EXPECT_EQ(outcome.errors, note) << what;
      EXPECT_TRUE(fs::is_empty(folder)) << what;  // no result file, no temporary one
    }
  }
  // A table of terms, from a pipe as from the file.
  const fs::path folder = NewFolder();
  const FilterOutcome terms = RunFilter(
      folder,
      {"--params", "SDD21,SDD11,SCD21", "--phase", "--ports", "1,3,2,4", "--ports=1,2,3,4", "-"},
      kData / "real" / "rs_znb8_hz_ri.s4p", true);
  EXPECT_EQ(terms.status, 0) << terms.errors;
  ExpectSameTable(terms.output, ReadFile(kData / "expected" / "terms" / "rs_znb8_hz_ri.csv"),
                  "terms through a pipe");
}

TEST(StandardInput, ThePortCountIsTheNamesOrTheKeywordsWhichWins) {
  // The six-port Touchstone 2 file under other names, and as standard input, which has none.
  const std::string golden =
      ReadFile(kData / "expected" / "cst_example_6ports_mhz_ma_v2_1-3-2-4.csv");
  const fs::path six = kData / "real" / "cst_example_6ports_mhz_ma_v2.s6p";
  struct Case {
    const char* name;
    const char* table;
    std::string errors;
  };
  // One content under three names: the first claims four ports, the second says no number and the
  // third says six. In each case the keyword's six decides how it is read, and a note appears only
  // where the name says otherwise. The name alone decides what the result is called.
  const Case cases[] = {
      {"six.s4p", "six.csv",
       "tarnwick: note: six.s4p: its [Number of Ports] is 6 where its name says 4; it is read as "
       "a 6-port file\n"},
      {"six.ts", "six.ts.csv", ""},
      {"six.S6P", "six.S6P.csv", ""},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    fs::copy_file(six, folder / c.name);
    const Outcome outcome = RunProgram(folder, {"--ports", "1,3,2,4", c.name});
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(outcome.errors, c.errors) << c.name;
    ExpectSameTable(ReadFile(folder / c.table), golden, c.name);
  }
  const fs::path folder = NewFolder();
  const FilterOutcome piped = RunFilter(folder, {"--ports", "1,3,2,4", "-"}, six, true);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.errors, "");
  ExpectSameTable(piped.output, golden, "standard input");
  // A name of fewer than four ports is refused by it, and leaves no table.
  WriteFile(folder / "two.s2p", kGoodFile);
  const Outcome two = RunProgram(folder, {"two.s2p"});
  EXPECT_EQ(two.status, 20);
  EXPECT_EQ(two.errors,
            "tarnwick: failure 20: unsupported file: two.s2p: a two-port file; Tarnwick needs four "
            "ports or more\n");
  EXPECT_FALSE(fs::exists(folder / "two.s2p.csv"));
}

TEST(StandardInput, AFailureIsReportedAfterTheRowsBeforeIt) {
  const fs::path folder = NewFolder();
  const fs::path input = folder.parent_path() / (folder.filename().string() + ".s4p");
  WriteFile(input, std::string(kGoodFile) + "3.5 0 0 0 0 0 0 0x 0\r\n");
  const FilterOutcome outcome = RunFilter(folder, {"-"}, input, true);
  EXPECT_EQ(outcome.status, 12);
  ExpectSameTable(outcome.output, std::string(kHeader) + kGoodRow, "standard output");
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 12: type mismatch: standard input line 7: \"0x\" is not a number\n");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(StandardInput, StandsOnceAmongFilesAndTwiceIsAUsageFailure) {
  const fs::path folder = NewFolder();
  const fs::path input = folder.parent_path() / (folder.filename().string() + ".s4p");
  WriteFile(input, kGoodFile);
  WriteFile(folder / "a.s4p", kGoodFile);
  WriteFile(folder / "b.s4p", kGoodFile);
  FilterOutcome outcome = RunFilter(folder, {"a.s4p", "-", "missing.s4p", "b.s4p"}, input, true);
  EXPECT_EQ(outcome.status, 10);
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 10: cannot open input: missing.s4p: no such file or directory\n");
  ExpectSameTable(outcome.output, std::string(kHeader) + kGoodRow, "standard output");
  for (const char* name : {"a.csv", "b.csv"}) {
    ExpectSameTable(ReadFile(folder / name), std::string(kHeader) + kGoodRow, name);
  }
  for (const std::vector<std::string>& twice :
       {std::vector<std::string>{"-", "-"}, std::vector<std::string>{"a.s4p", "-", "b.s4p", "-"}}) {
    // This is the same folder as above, now emptied, because the name depends on the test alone.
    // input lies beside the folder and therefore still exists for the two runs of this loop.
    const fs::path other = NewFolder();
    WriteFile(other / "a.s4p", kGoodFile);
    WriteFile(other / "b.s4p", kGoodFile);
    // Redirected from the file and not piped: the program refuses before reading, and with no cat
    // in the command nothing else is affected by its early end.
    outcome = RunFilter(other, twice, input, false);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.errors, std::string(kPosix ? kLinuxUsage : kWindowsUsage) +
                                  "standard input, \"-\", can be named only once\n");
    EXPECT_EQ(outcome.output, "");
    EXPECT_FALSE(fs::exists(other / "a.csv"));  // nothing is converted
  }
}

// A file that fails with failure 12 on its line 3.
constexpr const char* kBadFile = "# GHz S RI\n1 0 0 0 0 0 0 0 0\n0 x\n";

TEST(Patterns, TheWindowsProgramExpandsThemInNameOrderAndTheLinuxProgramLeavesThemToTheShell) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;  // of the Windows program
    std::vector<const char*> converted;
  };
  const std::string bad = ": type mismatch: ";
  // What the failing files a.s4p and B.s4p say, in name order.
  const std::string aThenB = "tarnwick: failure 12" + bad +
                             "a.s4p line 3: \"x\" is not a number\n"
                             "tarnwick: failure 12" +
                             bad + "B.s4p line 3: \"x\" is not a number\n";
  const Case cases[] = {
      // Name order, letter case aside ("B" after "a"); files only, not the folder "e.s4p", nor
      // "d.txt".
      {{"*.s4p"}, 12, aThenB, {"a.csv", "B.csv", "c.csv"}},
      {{"?.S4P"}, 12, aThenB, {"a.csv", "B.csv", "c.csv"}},
      // In the folder written, and named with it.
      {{"sub/*.s4p", "c.s4p"},
       12,
       "tarnwick: failure 12" + bad + "sub/x.s4p line 3: \"x\" is not a number\n",
       {"sub/x.csv", "c.csv"}},
      // A pattern that matches no file is a failure of its own; the other names still convert.
      {{"*.none", "c.s4p", "e*"},
       10,
       "tarnwick: failure 10: cannot open input: *.none: no file matches the pattern\n"
       "tarnwick: failure 10: cannot open input: e*: no file matches the pattern\n",
       {"c.csv"}},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "a.s4p", kBadFile);
    WriteFile(folder / "B.s4p", kBadFile);
    WriteFile(folder / "c.s4p", kGoodFile);
    WriteFile(folder / "d.txt", kGoodFile);
    fs::create_directory(folder / "e.s4p");
    fs::create_directory(folder / "sub");
    WriteFile(folder / "sub" / "x.s4p", kBadFile);
    const Outcome outcome = RunProgram(folder, c.arguments);
    if (kPosix) {
      // No shell came between: each pattern is a name, and no such file exists.
      EXPECT_EQ(outcome.status, 10) << c.arguments.front();
      // Compares only the start of standard error, as a case with several patterns reports a
      // failure for each of the names that do not exist.
      EXPECT_EQ(outcome.errors.rfind("tarnwick: failure 10: cannot open input: " +
                                         c.arguments.front() + ": no such file or directory\n",
                                     0),
                0u)
          << outcome.errors;
      EXPECT_FALSE(fs::exists(folder / "a.csv"));
      continue;
    }
    EXPECT_EQ(outcome.status, c.status) << c.arguments.front();
    EXPECT_EQ(outcome.errors, c.errors) << c.arguments.front();
    // Includes the inputs that fail with 12: they were opened and their tables begun, so a table
    // with at least its heading proves that the pattern reached them.
    for (const char* name : c.converted) {
      EXPECT_TRUE(fs::exists(folder / name)) << c.arguments.front() << ": " << name;
    }
    for (const char* name : {"a.csv", "B.csv", "c.csv", "sub/x.csv"}) {
      // The names are compared through string_view, by their characters. Comparing two const char
      // pointers would compare addresses, and equal literals need not share one.
      if (std::find(c.converted.begin(), c.converted.end(), std::string_view(name)) ==
          c.converted.end()) {
        EXPECT_FALSE(fs::exists(folder / name)) << c.arguments.front() << ": " << name;
      }
    }
    EXPECT_FALSE(fs::exists(folder / "d.txt.csv")) << c.arguments.front();
    EXPECT_TRUE(fs::is_empty(folder / "e.s4p")) << c.arguments.front();
  }
}

TEST(Patterns, ALongFolderAndANameOutsideAsciiAreExpandedOnWindows) {
  if (kPosix) GTEST_SKIP() << "the shell expands patterns on Linux";
  const fs::path folder = NewFolder();
  std::string relative;
  // Five folder names of 60 letters, each with its slash, make 305 characters before the file's
  // name begins. That is beyond the 260 that ordinary Windows paths are held to, so the program
  // has to use the long form both to search and to write.
  for (int i = 0; i < 5; ++i) relative += std::string(60, static_cast<char>('a' + i)) + "/";
  fs::create_directories(folder / relative);
  WriteFile(folder / relative / "M\xC3\xBCller \xE2\x84\xA6.s4p", kGoodFile);
  WriteFile(folder / relative / "other.txt", kGoodFile);
  // The pattern itself is plain ASCII. The star has to cover the letter after M and the question
  // mark the one sign before the dot, which takes three bytes in UTF-8 but is one character.
  // other.txt must not match.
  const Outcome outcome = RunProgram(folder, {relative + "M*ller ?.s4p"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  ExpectSameTable(ReadFile(folder / relative / "M\xC3\xBCller \xE2\x84\xA6.csv"),
                  std::string(kHeader) + kGoodRow, "pattern in a long folder");
  EXPECT_EQ(Leftovers(folder / relative), std::vector<std::string>());
}

TEST(Names, ALongPathOpensAndItsResultStaysBesideIt) {
  const fs::path folder = NewFolder();
  std::string relative;
  // 305 characters of folders, as in the pattern test, but with the file named outright. That
  // leaves out the search and tests opening the input and placing the result on their own.
  for (int i = 0; i < 5; ++i) relative += std::string(60, static_cast<char>('a' + i)) + "/";
  fs::create_directories(folder / relative);
  WriteFile(folder / relative / "board.s4p", kGoodFile);
  const Outcome outcome = RunProgram(folder, {relative + "board.s4p"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  ExpectSameTable(ReadFile(folder / relative / "board.csv"), std::string(kHeader) + kGoodRow,
                  "long path");
  EXPECT_EQ(Leftovers(folder / relative), std::vector<std::string>());
}

TEST(Names, AResultWhoseNameFitsIsWrittenWhateverItsLength) {
  // The longest file name is 255 bytes; the temporary result's name keeps within it.
  for (const std::string& stem :
       {std::string(235, 'a'), std::string(251, 'b'), std::string(244, 'c') + "M\xC3\xBCller"}) {
    // With .s4p the stems give names of 239, 255 and 255 bytes, and .csv is equally long. A
    // temporary name that simply added its mark would pass the limit. The third stem has a letter
    // of two bytes near its end, where a name that is shortened could be cut.
    const fs::path folder = NewFolder();
    WriteFile(folder / (stem + ".s4p"), kGoodFile);
    const Outcome outcome = RunProgram(folder, {stem + ".s4p"});
    const std::string what = std::to_string(stem.size() + 4) + " bytes";
    EXPECT_EQ(outcome.status, 0) << what << ": " << outcome.errors;
    ExpectSameTable(ReadFile(folder / (stem + ".csv")), std::string(kHeader) + kGoodRow,
                    what.c_str());
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << what;
  }
}

// Each failure: its exit status, its line on standard error, and what the result file holds.
struct FailureCase {
  const char* what;
  const char* content;  // written as board.s4p; nullptr writes nothing
  int status;
  const char* message;
  const char* rows;  // the result file after the header; nullptr when none may exist
};

void CheckFailure(const FailureCase& c, const fs::path& folder) {
  // Read only from a regular file, as the input may be missing or a folder in these tests. The
  // copy is compared after the run, to show that a failure leaves the input unchanged.
  const std::string before =
      fs::exists(folder / "board.s4p") && fs::is_regular_file(folder / "board.s4p")
          ? ReadFile(folder / "board.s4p")
          : std::string();
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  EXPECT_EQ(outcome.status, c.status) << c.what;
  EXPECT_EQ(outcome.errors, std::string("tarnwick: ") + c.message + "\n") << c.what;
  if (fs::is_regular_file(folder / "board.s4p")) {
    EXPECT_EQ(ReadFile(folder / "board.s4p"), before) << c.what;
  }
  if (c.rows == nullptr) {
    // symlink_status looks at the name itself, so even a link that leads nowhere would count as
    // something left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "board.csv"))) << c.what;
  } else {
    // An empty rows text asks for a table with its heading alone, a different thing from nullptr,
    // which asks for no table.
    ExpectSameTable(ReadFile(folder / "board.csv"), std::string(kHeader) + c.rows, c.what);
  }
}

TEST(Failures, EachEndsTheRunWithItsNumberAndOneLine) {
  // The rows of the last two cases show the rule for tables: records finished before the failure
  // are kept, and the broken one adds nothing. An overflow can also arise on conversion: 1e308
  // degrees is a valid double and is still refused. The line named is where the fault is found, or
  // where an incomplete record began.
  const FailureCase cases[] = {
      {"missing input", nullptr, 10,
       "failure 10: cannot open input: board.s4p: no such file or directory", nullptr},
      {"bad value", "# GHz S RI\n1 0 0 0 0 0 0 0 0\n0 0 0.1x 0 0 0 0 0\n", 12,
       "failure 12: type mismatch: board.s4p line 3: \"0.1x\" is not a number", ""},
      {"bad frequency",
       "# GHz S RI\n1.5a 1 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0\n",
       12, "failure 12: type mismatch: board.s4p line 2: frequency \"1.5a\" is not a number", ""},
      {"short option line", "# THz S\n", 13,
       "failure 13: index out of range: board.s4p line 1: option line \"# THz S\" needs a "
       "unit, a parameter kind and a format",
       ""},
      {"ninth value", "# GHz S MA\n1 0 0 0 0 0 0 0 0 0\n", 13,
       "failure 13: index out of range: board.s4p line 2: \"0\" would begin a fifth pair; a "
       "matrix row holds four",
       ""},
      {"overflowing value", "# GHz S MA\n1 0 0 0 0 0 0 0 1e400\n", 14,
       "failure 14: overflow: board.s4p line 2: \"1e400\" is beyond the double range", ""},
      {"overflowing angle",
       "# GHz S MA\n1 0 1e308 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n",
       14, "failure 14: overflow: board.s4p line 2: the angle of S11 is beyond the double range",
       ""},
      {"no option line", "1 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n",
       15,
       "failure 15: invalid argument: board.s4p line 4: the SDD21 magnitude is zero; no "
       "option line precedes the record",
       ""},
      {"Z-parameters", "# GHz Z MA R 50\n", 16,
       "failure 16: not S-parameters: board.s4p line 1: the option line names \"Z\" data; only "
       "S-parameters can be converted",
       ""},
      {"seven values",
       "# GHz S RI\n1 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0\n",
       17,
       "failure 17: too few values: board.s4p line 5: line 4 of a record holds 7 values; a "
       "matrix row needs 8",
       ""},
      {"cut-off file",
       "# GHz S RI\n1 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0 0\n1 0 0 0 0",
       17,
       "failure 17: too few values: board.s4p line 7: line 2 of a record holds 5 values; a "
       "matrix row needs 8",
       "1000000000,-6.02059991327962\r\n"},
      {"incomplete record",
       "# GHz S RI\n1 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0 0\n",
       18,
       "failure 18: incomplete record: board.s4p line 6: the input ends after 1 of the 4 lines "
       "of the record that begins here",
       "1000000000,-6.02059991327962\r\n"},
  };
  for (const FailureCase& c : cases) {
    const fs::path folder = NewFolder();
    if (c.content != nullptr) WriteFile(folder / "board.s4p", c.content);
    CheckFailure(c, folder);
  }
}

TEST(Failures, TheInputIsAFolder) {
  const fs::path folder = NewFolder();
  fs::create_directory(folder / "board.s4p");
  // The content is nullptr, but CheckFailure does not use that field; the folder was made above.
  // The message must give the real reason, and no table may appear for an input that could not be
  // read.
  CheckFailure(
      {"folder", nullptr, 10, "failure 10: cannot open input: board.s4p: is a directory", nullptr},
      folder);
}

TEST(Failures, TheResultCannotBeCreated) {
  const fs::path folder = NewFolder();
  WriteFile(folder / "board.s4p", kGoodFile);
  fs::create_directory(folder / "board.csv");
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  EXPECT_EQ(outcome.status, 11);
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 11: cannot create result: board.csv: is a directory\n");
  EXPECT_TRUE(fs::is_empty(folder / "board.csv"));
}

TEST(Guards, AResultNamingTheInputItselfNeverEmptiesIt) {
  for (const bool hard : {false, true}) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "board.s4p", kGoodFile);
    if (hard) {
      // A hard link has a name and path of its own and shares just the file, so comparing names or
      // following links would not reveal it. Both kinds must be recognised before anything is
      // written, as emptying board.csv would empty the input.
      fs::create_hard_link(folder / "board.s4p", folder / "board.csv");
    } else {
      fs::create_symlink("board.s4p", folder / "board.csv");
    }
    const Outcome outcome = RunProgram(folder, {"board.s4p"});
    EXPECT_EQ(outcome.status, 11);
    EXPECT_EQ(outcome.errors,
              "tarnwick: failure 11: cannot create result: board.csv: it is the input file "
              "itself\n");
    EXPECT_EQ(ReadFile(folder / "board.s4p"), kGoodFile);
  }
}

TEST(Guards, AReadThatFailsMidwayIsAFailure) {
  if (!kPosix) GTEST_SKIP() << "makes a POSIX link into /proc";
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "needs /proc/self/mem";
  // Opening works; reading the program's own memory at offset 0 does not.
  const fs::path folder = NewFolder();
  // self stands for whichever process opens the path, so the link leads to the memory of the
  // program and not of the test. Since the opening succeeds, the heading is begun, and the first
  // read then gives the failure.
  fs::create_symlink("/proc/self/mem", folder / "board.s4p");
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  EXPECT_EQ(outcome.status, 19);
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 19: read or write error: board.s4p: input/output error\n");
  EXPECT_EQ(ReadFile(folder / "board.csv"), kHeader);
}

TEST(Guards, ABinaryFileEndsInOneClearFailure) {
  const fs::path folder = NewFolder();
  fs::copy_file(kProgram, folder / "board.s4p");
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  // Which failure it is depends on the bytes of the program's own file, used here as input, so
  // only the range is fixed. Each number in it begins with 1, which the text check below uses.
  EXPECT_GE(outcome.status, 12);
  EXPECT_LE(outcome.status, 19);
  EXPECT_EQ(outcome.errors.rfind("tarnwick: failure 1", 0), 0u) << outcome.errors;
  // The first line end must also be the last character, which means exactly one line. Control
  // characters from the binary may thus not break the message up.
  EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
}

// The environment that makes the file system fail as `fault` says, under a sanitized build too.
std::string Fault(const std::string& fault) {
  // The result serves two callers: RunProgram puts it before the command in a shell, and
  // StartProgram splits it at spaces, so no value in it may contain one. An address-sanitized
  // program normally refuses to start when another library is loaded ahead of its runtime; the
  // first setting lifts that.
  return "ASAN_OPTIONS=verify_asan_link_order=0 TARNWICK_FAULT=" + fault +
         " LD_PRELOAD=" + TARNWICK_FAULT_SHIM;
}

// The row 1,2 is one that none of these fixtures produces, so finding this text afterwards proves
// that the earlier file was left alone and not written again with equal content.
constexpr const char* kEarlierResult = "\"f(hz)\",\"SDD21(db)\"\r\n1,2\r\n";

TEST(Results, AFailedWriteLeavesTheEarlierResultAndNoTemporaryFile) {
  if (!kPosix) GTEST_SKIP() << "preloads a library into a Linux program";
  struct Case {
    const char* fault;
    const char* reason;
  };
  // The write fails partway, altogether or only when the file is closed. The last matters because
  // a system may hold back an error until then, and a program that ignored it would put an
  // unfinished table in place of the good one.
  const Case cases[] = {
      {"short-write", "no space left on device"},
      {"full", "no space left on device"},
      {"close", "input/output error"},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "board.s4p", kGoodFile);
    WriteFile(folder / "board.csv", kEarlierResult);
    const Outcome outcome = RunProgram(folder, {"board.s4p"}, Fault(c.fault));
    EXPECT_EQ(outcome.status, 19) << c.fault;
    EXPECT_EQ(outcome.errors,
              std::string("tarnwick: failure 19: read or write error: board.csv: ") + c.reason +
                  "; no result was written\n")
        << c.fault;
    EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult) << c.fault;
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << c.fault;
  }
}

// `records` RI records, each with its own S21, so that two such tables differ throughout.
std::string ManyRecords(int records, double s21) {
  std::string text = "# GHz S RI\n";
  for (int i = 1; i <= records; ++i) {
    text += std::to_string(i) + " 0 0 0 0 0 0 0 0\n" + std::to_string(s21) +
            " 0.5 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0.25 0 0 0\n";
  }
  return text;
}

TEST(Results, AnInputThatChangesWhileItIsReadGivesNoResult) {
  if (!kPosix) GTEST_SKIP() << "preloads a library into a Linux program";
  const fs::path folder = NewFolder();
  // A small input is read in one block; a large one ahead, by worker threads.
  for (const std::string& input : {std::string(kGoodFile), ManyRecords(40000, 0.5)}) {
    // Both files are written anew for each input, as the fault of the previous round has shortened
    // the one, and the other must again be the earlier result.
    WriteFile(folder / "board.s4p", input);
    WriteFile(folder / "board.csv", kEarlierResult);
    const Outcome outcome = RunProgram(folder, {"board.s4p"}, Fault("truncate-input"));
    EXPECT_EQ(outcome.status, 19);
    EXPECT_EQ(outcome.errors,
              "tarnwick: failure 19: read or write error: board.s4p: the input changed while it "
              "was read; no result was written\n");
    EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult);
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
  }
}

TEST(Results, EveryWayOfChangingTheInputWhileItIsReadIsFound) {
  if (!kPosix) GTEST_SKIP() << "preloads a library into a Linux program";
  struct Case {
    const char* fault;  // what happens to the input once its first block is read
    int status;
  };
  const Case cases[] = {
      {"append-input", 19},
      {"truncate-input", 19},
      // The same size and the modification time put back, as touch -r puts it: only the time
      // the system sets on every change shows it.
      {"overwrite-input", 19},
      // The file read is whole, but its name now leads to another: no table is of that name.
      {"replace-input", 19},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    // Read in many blocks, so that a table of the changed file matches neither state.
    WriteFile(folder / "board.s4p", ManyRecords(40000, 0.5));
    WriteFile(folder / "board.csv", kEarlierResult);
    const Outcome outcome = RunProgram(folder, {"board.s4p"}, Fault(c.fault));
    EXPECT_EQ(outcome.status, c.status) << c.fault;
    EXPECT_EQ(outcome.errors,
              "tarnwick: failure 19: read or write error: board.s4p: the input changed while it "
              "was read; no result was written\n")
        << c.fault;
    EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult) << c.fault;
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << c.fault;
  }
}

TEST(Results, ASymbolicLinkNamedAsTheResultIsReplacedNotItsTarget) {
  const fs::path folder = NewFolder();
  WriteFile(folder / "board.s4p", kGoodFile);
  WriteFile(folder / "other.txt", "precious");
  fs::create_symlink("other.txt", folder / "board.csv");
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadFile(folder / "other.txt"), "precious");
  // symlink_status does not follow links, so this is true only if the name itself is now a plain
  // file. Writing through the link would have left a link here and destroyed the text in
  // other.txt.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "board.csv")));
  ExpectSameTable(ReadFile(folder / "board.csv"), std::string(kHeader) + kGoodRow, "link");
}

TEST(Results, ALinkToAFolderNamedAsTheResultIsReplacedItself) {
  if (!kPosix) GTEST_SKIP() << "makes a POSIX link";
  const fs::path folder = NewFolder();
  WriteFile(folder / "board.s4p", kGoodFile);
  fs::create_directory(folder / "tables");
  // A real folder of this name is failure 11, because it cannot be replaced by a file. A link to a
  // folder is only a name and can be. The checks below show that the table took the link's place
  // and did not land inside the folder.
  fs::create_directory_symlink("tables", folder / "board.csv");
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "board.csv")));
  EXPECT_EQ(ReadFile(folder / "board.csv"), std::string(kHeader) + kGoodRow);
  EXPECT_TRUE(fs::is_directory(folder / "tables"));
  EXPECT_TRUE(fs::is_empty(folder / "tables"));
}

TEST(Results, AFailureFarIntoALargeInputKeepsEveryRowBeforeIt) {
  // Read ahead by worker threads, the input still fails on its own line, after the same rows.
  const fs::path folder = NewFolder();
  std::string input = ManyRecords(40000, 0.5);
  const std::string record30000 = "\n30000 0 0 0 0 0 0 0 0\n";
  input.replace(input.find(record30000) + record30000.size(), 1, "x");
  WriteFile(folder / "board.s4p", input);
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  EXPECT_EQ(outcome.status, 12);
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 12: type mismatch: board.s4p line 119999: \"x.500000\" is not a "
            "number\n");
  // 29999 records are what precedes the broken one. Converted alone they must give the same bytes,
  // so no finished row may be lost and no later one may slip in, though workers may already have
  // read beyond the failure.
  WriteFile(folder / "before.s4p", ManyRecords(29999, 0.5));
  ASSERT_EQ(RunProgram(folder, {"before.s4p"}).status, 0);
  EXPECT_EQ(ReadFile(folder / "board.csv"), ReadFile(folder / "before.csv"));
}

TEST(Results, TwoRunsOnOneResultNameLeaveOneWholeTable) {
  const fs::path folder = NewFolder();
  // x has no extension to drop and x.s4p loses its own, so both give x.csv. The two contents
  // differ in S21 throughout, so a table mixed from the two runs would equal neither.
  WriteFile(folder / "x", ManyRecords(40000, 0.5));
  WriteFile(folder / "x.s4p", ManyRecords(40000, 0.75));
  // The whole tables, each converted alone first.
  fs::copy_file(folder / "x", folder / "a.s4p");
  fs::copy_file(folder / "x.s4p", folder / "b.s4p");
  ASSERT_EQ(RunProgram(folder, {"a.s4p"}).status, 0);
  ASSERT_EQ(RunProgram(folder, {"b.s4p"}).status, 0);
  const std::string one = ReadFile(folder / "a.csv");
  const std::string other = ReadFile(folder / "b.csv");
  ASSERT_NE(one, other);
  const std::string program = kRunner + " " + ShellQuote(kProgram);
  // Both programs are started in the background and then waited for, so their runs overlap. Which
  // of them finishes last is open, and the check accepts either table, provided it is whole.
  const std::string command = "cd " + ShellQuote(folder.string()) + " && (" + program + " x & " +
                              program + " x.s4p & wait) 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string result = ReadFile(folder / "x.csv");
  EXPECT_TRUE(result == one || result == other) << result.substr(0, 200);
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
}

TEST(Results, AResultHeldOpenByAnotherProgramIsFoundBeforeAnyWorkOnWindows) {
  const char* holder = std::getenv("TARNWICK_HOLD_OPEN");
  if (holder == nullptr || kPosix) GTEST_SKIP() << "needs Wine and its program that holds a file";
  // Whatever the other program lets others do with the file, the rename would fail.
  for (const char* sharing : {"-", "r", "w", "d", "rw", "rd", "wd", "rwd"}) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "board.s4p", kGoodFile);
    WriteFile(folder / "board.csv", kEarlierResult);
    const std::string hold = "cd " + ShellQuote(folder.string()) + " && " + kRunner + " " +
                             ShellQuote(holder) + " board.csv held " + sharing +
                             " >/dev/null 2>&1 </dev/null &";
    ASSERT_EQ(std::system(hold.c_str()), 0);
    // The holding program runs in the background, so the test waits for the file held, up to 3000
    // times 10 ms, or 30 seconds. Converting earlier could find board.csv still free. The file is
    // removed again once the run is over.
    for (int wait = 0; wait < 3000 && !fs::exists(folder / "held"); ++wait) usleep(10000);
    ASSERT_TRUE(fs::exists(folder / "held")) << sharing;
    const Outcome outcome = RunProgram(folder, {"board.s4p"});
    fs::remove(folder / "held");
    EXPECT_EQ(outcome.status, 11) << sharing;
    EXPECT_EQ(outcome.errors,
              "tarnwick: failure 11: cannot create result: board.csv: the file is in use by "
              "another program\n")
        << sharing;
    EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult) << sharing;
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << sharing;
  }
}

TEST(Results, AReadOnlyResultIsReportedBeforeAnyWorkOnWindows) {
  if (kPosix) GTEST_SKIP() << "on Linux the folder, not the file, decides whether it is replaced";
  const fs::path folder = NewFolder();
  WriteFile(folder / "board.s4p", kGoodFile);
  WriteFile(folder / "board.csv", kEarlierResult);
  // Taking away the write permission is what makes the file read-only for the Windows program. It
  // is given back right after the run, before the checks, so the folder is left in its ordinary
  // state whatever they find.
  fs::permissions(folder / "board.csv",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  fs::permissions(folder / "board.csv", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(outcome.status, 11);
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 11: cannot create result: board.csv: the file is read-only\n");
  EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult);
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
}

#ifdef __linux__
// Sets attribute flags (chattr) on a file or folder while it lives, and clears them after, so
// that the test's folder can be removed. `set` is false when the system refuses them: no
// privilege, or a file system without them.
struct AttributeFlags {
  fs::path path;
  int flags;
  bool set = false;
  // path and flags are declared before set and so are filled in when the body calls Change, which
  // reads both. The object must stay alive as long as the flags are needed; a test sees from set
  // whether it got them.
  AttributeFlags(const fs::path& file, int added) : path(file), flags(added) { set = Change(true); }
  ~AttributeFlags() {
    if (set) Change(false);
  }
  // A copy would clear the flags when it ended, while the original still counted on them.
  AttributeFlags(const AttributeFlags&) = delete;
  AttributeFlags& operator=(const AttributeFlags&) = delete;
  bool Change(bool on) const {
    // Opened for reading, since a file marked immutable or append-only refuses to be opened for
    // ordinary writing, and the flags must be cleared through the same route. O_NONBLOCK keeps the
    // call from waiting if the path should be a pipe.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int now = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    // The flags are read first and only the wanted ones are changed, because the call sets the
    // whole group: writing flags alone would clear others that the file system had put there. If
    // the reading fails, nothing is set.
    now = on ? now | flags : now & ~flags;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    close(fd);
    return done;
  }
};

TEST(Results, AResultMarkedUnreplaceableIsFoundBeforeAnyWork) {
  if (!kPosix) GTEST_SKIP() << "sets Linux attribute flags";
  struct Case {
    const char* what;
    bool onFolder;
    int flag;
    const char* reason;
  };
  const Case cases[] = {
      {"immutable result", false, FS_IMMUTABLE_FL, "it is immutable"},
      {"append-only result", false, FS_APPEND_FL, "it is append-only"},
      {"immutable folder", true, FS_IMMUTABLE_FL, "its folder is immutable"},
      // It would take the temporary file, and then let it be neither renamed nor removed.
      {"append-only folder", true, FS_APPEND_FL, "its folder is append-only"},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "board.s4p", kGoodFile);
    WriteFile(folder / "board.csv", kEarlierResult);
    // Lives until the end of this round. The checks below run while the mark is in force, which
    // reading allows, and it is gone before NewFolder empties the folder for the next case.
    const AttributeFlags flags(c.onFolder ? folder : folder / "board.csv", c.flag);
    if (!flags.set) GTEST_SKIP() << "the system sets no attribute flags here";
    const Outcome outcome = RunProgram(folder, {"board.s4p"});
    EXPECT_EQ(outcome.status, 11) << c.what;
    EXPECT_EQ(
        outcome.errors,
        std::string("tarnwick: failure 11: cannot create result: board.csv: ") + c.reason + "\n")
        << c.what;
    EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult) << c.what;
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << c.what;
  }
}

TEST(Results, AMountedResultIsFoundBeforeAnyWork) {
  if (!kPosix) GTEST_SKIP() << "mounts a file on Linux";
  const fs::path folder = NewFolder();
  WriteFile(folder / "board.s4p", kGoodFile);
  WriteFile(folder / "board.csv", kEarlierResult);
  WriteFile(folder.string() + ".mounted", "mounted\n");
  // A bind mount lays one file over another, and a name in use as a mount point cannot be replaced
  // by renaming. Ordinary users may not mount, so a refusal skips the test.
  if (mount((folder.string() + ".mounted").c_str(), (folder / "board.csv").c_str(), nullptr,
            MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "mount --bind is refused here: " << std::strerror(errno);
  }
  const Outcome outcome = RunProgram(folder, {"board.s4p"});
  // Undone before the checks, so that board.csv is again the file beneath and can be compared with
  // the earlier result. The file that lay on top is checked separately by its own name.
  umount((folder / "board.csv").c_str());
  EXPECT_EQ(outcome.status, 11);
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 11: cannot create result: board.csv: it is a mount point\n");
  EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult);
  EXPECT_EQ(ReadFile(folder.string() + ".mounted"), "mounted\n");
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
}
#endif

// Starts the program in `folder` on `arguments` as a user's shell would, whatever the test
// runner ignores or holds off: every signal at its default action and none blocked, no core
// dump. `environment` holds assignments such as Fault gives; `setUp` runs in the child just
// before the program starts, with standard error already sent to `errors`.
pid_t StartProgram(
    const fs::path& folder, const std::vector<std::string>& arguments, const fs::path& errors,
    const std::string& environment = "", const std::function<void()>& setUp = [] {},
    const std::string& program = kProgram) {
  // A failed fork returns -1, which is not 0 either and so goes to the caller; the tests check for
  // it. The program is started directly, without shell or runner, so the process number is its own
  // and signals sent to it reach it and nothing between.
  const pid_t child = fork();
  if (child != 0) return child;
  // An ignored signal stays ignored across exec, and so does the mask of blocked ones. Some tests
  // ignore SIGPIPE in this process, and without this step the program would inherit that. For
  // SIGKILL and SIGSTOP the call fails without effect.
  for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Some of the signals sent in these tests, SIGQUIT for one, end a process with a core dump by
  // default. A limit of 0 prevents the file.
  const struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  std::istringstream assignments(environment);
  for (std::string assignment; assignments >> assignment;) {
    // Split at the first equals sign, as a value may contain more:
    // ASAN_OPTIONS=verify_asan_link_order=0 gives the name ASAN_OPTIONS and the rest as its value.
    // LD_PRELOAD set here acts on the program that is started, not on this child, which is already
    // running.
    const std::size_t equals = assignment.find('=');
    setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
  }
  // The folder is changed first, so errors has to be an absolute path. 127 is what a shell returns
  // when it cannot run a command, and the program has no such status of its own in these tests.
  if (chdir(folder.c_str()) != 0 || !std::freopen(errors.c_str(), "w", stderr)) _exit(127);
  setUp();
  // execv takes pointers to non-const characters for historical reasons and does not change them.
  // The strings outlive the call, since it either replaces the process or returns here. The list
  // must end with a null pointer, which is added last.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only if the program could not be started. _exit leaves at once, without running the
  // test runner's exit handlers or writing out its buffers a second time from this copy of the
  // process.
  _exit(127);
}

// The raw status of a child that ends.
int WaitFor(pid_t child) {
  // Callers take the value apart with WIFEXITED or WIFSIGNALED, since a run ended by a signal must
  // be told from one that returned a number. Waiting has no time limit here, so tests first bring
  // the program to a point from which it will end.
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return status;
}

// The same path to which RunProgram sends standard error. A test that uses both has to read the
// file of its child before it calls RunProgram in that folder.
std::string ErrorsPath(const fs::path& folder) {
  return folder.parent_path() / (folder.filename().string() + ".err");
}

TEST(Results, AStopSignalRemovesTheTemporaryFile) {
  if (!kPosix) GTEST_SKIP() << "sends POSIX signals";
  // If the program ended too early, writing into its pipe would kill the whole test process with
  // SIGPIPE. Ignored, it becomes a failed write that the ASSERT reports. StartProgram sets it back
  // to the default in the child.
  std::signal(SIGPIPE, SIG_IGN);
  const std::pair<int, std::string> signals[] = {
      {SIGINT, "SIGINT"},           {SIGTERM, "SIGTERM"},   {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"},         {SIGUSR1, "SIGUSR1"},   {SIGUSR2, "SIGUSR2"},
      {SIGALRM, "SIGALRM"},         {SIGXCPU, "SIGXCPU"},   {SIGVTALRM, "SIGVTALRM"},
      {SIGPROF, "SIGPROF"},         {SIGIO, "SIGIO"},       {SIGPWR, "SIGPWR"},
      {SIGSTKFLT, "SIGSTKFLT"},     {SIGRTMIN, "SIGRTMIN"}, {SIGRTMIN + 1, "SIGRTMIN+1"},
      {SIGRTMAX - 1, "SIGRTMAX-1"}, {SIGRTMAX, "SIGRTMAX"},
  };
  for (const auto& [signal, name] : signals) {
    const fs::path folder = NewFolder();
    // A pipe for the input keeps the run waiting for more, mid-table, for as long as needed.
    ASSERT_EQ(mkfifo((folder / "board.s4p").c_str(), 0600), 0);
    WriteFile(folder / "board.csv", kEarlierResult);
    const pid_t child = StartProgram(folder, {"board.s4p"}, ErrorsPath(folder));
    ASSERT_GE(child, 0);
    // Opening a named pipe for writing waits until someone opens it for reading, so after this
    // line the program has its input open. The 100 records, about 8 KB, fit into the pipe and the
    // write does not wait for them to be read.
    const int pipe = open((folder / "board.s4p").c_str(), O_WRONLY);
    ASSERT_GE(pipe, 0);
    const std::string some = ManyRecords(100, 0.5);
    ASSERT_EQ(write(pipe, some.data(), some.size()), static_cast<ssize_t>(some.size()));
    // Asks every 10 ms, for up to ten seconds, whether the temporary file is there. The signal
    // must come after that, or there would be nothing to remove and the test would prove nothing.
    for (int wait = 0; wait < 1000 && Leftovers(folder).empty(); ++wait) usleep(10000);
    EXPECT_EQ(Leftovers(folder).size(), 1u) << name;
    kill(child, signal);
    const int status = WaitFor(child);
    // Closed only after the program has ended. An earlier close would be the end of the input, and
    // the run might finish its table before the signal took effect.
    close(pipe);
    // The program has to die of the signal itself and not return a number, so that a shell or
    // script which started it sees that it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name << " " << status;
    EXPECT_EQ(ReadFile(ErrorsPath(folder)),
              "tarnwick: stopped by " + name + "; no result was written\n");
    EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult) << name;
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << name;
  }
}

TEST(Results, ASignalIgnoredAtTheStartStaysIgnored) {
  if (!kPosix) GTEST_SKIP() << "sends POSIX signals";
  std::signal(SIGPIPE, SIG_IGN);
  const fs::path folder = NewFolder();
  ASSERT_EQ(mkfifo((folder / "board.s4p").c_str(), 0600), 0);
  // As nohup starts a program.
  const pid_t child =
      StartProgram(folder, {"board.s4p"}, ErrorsPath(folder), "", [] { signal(SIGHUP, SIG_IGN); });
  ASSERT_GE(child, 0);
  const int pipe = open((folder / "board.s4p").c_str(), O_WRONLY);
  ASSERT_GE(pipe, 0);
  const std::string input = ManyRecords(100, 0.5);
  // Half of the bytes, wherever that falls, even inside a line. The program is thus in the middle
  // of the table when the signal comes, and has to continue with the other half as if nothing had
  // happened.
  ASSERT_EQ(write(pipe, input.data(), input.size() / 2), static_cast<ssize_t>(input.size() / 2));
  for (int wait = 0; wait < 1000 && Leftovers(folder).empty(); ++wait) usleep(10000);
  kill(child, SIGHUP);
  const std::string rest = input.substr(input.size() / 2);
  ASSERT_EQ(write(pipe, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(pipe);
  const int status = WaitFor(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(ErrorsPath(folder)), "");
  // The same bytes converted from an ordinary file give the table to compare with. This follows
  // the check of standard error, since RunProgram writes to the same .err file.
  WriteFile(folder / "same.s4p", input);
  ASSERT_EQ(RunProgram(folder, {"same.s4p"}).status, 0);
  EXPECT_EQ(ReadFile(folder / "board.csv"), ReadFile(folder / "same.csv"));
}

TEST(Results, AStopSignalDuringTheCommitSaysWhatItLeft) {
  if (!kPosix) GTEST_SKIP() << "preloads a library into a Linux program";
  struct Case {
    const char* fault;  // where the run waits for the signal
    const char* message;
    bool written;
  };
  const Case cases[] = {
      // The temporary file is closed but not yet in place: the earlier result stays.
      {"slow-close", "tarnwick: stopped by SIGINT; no result was written\n", false},
      // The rename has put the table in place but not yet returned.
      {"slow-rename", "tarnwick: stopped by SIGINT; the result was written\n", true},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    const fs::path mark = folder.parent_path() / (folder.filename().string() + ".mark");
    // The mark lies beside the folder, so NewFolder does not remove it. One left from the round
    // before would let the wait below end at once and send the signal too soon.
    fs::remove(mark);
    WriteFile(folder / "board.s4p", kGoodFile);
    WriteFile(folder / "board.csv", kEarlierResult);
    const pid_t child = StartProgram(folder, {"board.s4p"}, ErrorsPath(folder),
                                     Fault(c.fault) + " TARNWICK_FAULT_MARK=" + mark.string());
    ASSERT_GE(child, 0);
    for (int wait = 0; wait < 1000 && !fs::exists(mark); ++wait) usleep(10000);
    EXPECT_TRUE(fs::exists(mark)) << c.fault;
    // The mark says that the program has arrived in the step named by the case, so the signal
    // falls between known events instead of at a random moment. The outcome of each case depends
    // on that.
    kill(child, SIGINT);
    const int status = WaitFor(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.fault << " " << status;
    EXPECT_EQ(ReadFile(ErrorsPath(folder)), c.message) << c.fault;
    ExpectSameTable(ReadFile(folder / "board.csv"),
                    c.written ? std::string(kHeader) + kGoodRow : kEarlierResult, c.fault);
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << c.fault;
  }
}

// The file that the shim's waiting faults create once the program waits in them; removed first.
fs::path MarkFor(const fs::path& folder) {
  // Called before the program starts. Taking an old mark away afterwards could remove the one the
  // new run had just made.
  const fs::path mark = folder.parent_path() / (folder.filename().string() + ".mark");
  fs::remove(mark);
  return mark;
}

// Whether the program came to wait in the shim within ten seconds.
bool WaitForMark(const fs::path& mark) {
  // 1000 rounds of 10 ms. The file is looked for once more at the end, so the answer tells whether
  // it came or the time ran out.
  for (int wait = 0; wait < 1000 && !fs::exists(mark); ++wait) usleep(10000);
  return fs::exists(mark);
}

TEST(Results, TwoStopSignalsInARowAtAnyStepEndTheRunOnceWithOneTrueLine) {
  if (!kPosix) GTEST_SKIP() << "preloads a library into a Linux program";
  struct Step {
    const char* fault;  // where the run waits for the signals
    std::vector<std::string> inputs;
    bool large;           // read ahead by the worker threads, the rows written in many pieces
    const char* message;  // after "stopped by SIGINT"
    bool written;         // board.csv holds the new table
  };
  const Step steps[] = {
      // Before the temporary file exists: opening the input, as one that is a pipe waits.
      {"slow-open-input", {"board.s4p"}, false, "; no result was written", false},
      {"slow-write", {"board.s4p"}, true, "; no result was written", false},
      {"slow-close", {"board.s4p"}, false, "; no result was written", false},
      {"slow-rename", {"board.s4p"}, false, "; the result was written", true},
      // After the rename, as the run lets go of the result's folder.
      {"slow-close-folder", {"board.s4p"}, false, "; the result was written", true},
      // Between files: the first is converted, the next not yet begun.
      {"slow-open-input",
       {"first.txt", "board.s4p"},
       false,
       "; no result was written for board.s4p",
       false},
      {"slow-open-input",
       {"board.s4p", "second.s4p", "third.s4p"},
       false,
       "; no result was written for board.s4p or the 2 files after it",
       false},
      {"slow-close-folder",
       {"board.s4p", "second.s4p"},
       false,
       "; the result of board.s4p was written, none for the file after it",
       true},
  };
  // Sent directly after one another, the second may arrive while the program is still dealing with
  // the first. The case of two equal signals and that of two different ones must both end with the
  // first signal's status and a single line.
  const std::pair<int, int> signalPairs[] = {{SIGINT, SIGINT}, {SIGINT, SIGTERM}};
  for (const Step& step : steps) {
    for (const auto& [first, second] : signalPairs) {
      const std::string what = std::string(step.fault) + " " + step.inputs.back() + " " +
                               std::to_string(first) + "+" + std::to_string(second);
      const fs::path folder = NewFolder();
      const fs::path mark = MarkFor(folder);
      for (const std::string& input : step.inputs) {
        WriteFile(folder / input, step.large ? ManyRecords(40000, 0.5) : kGoodFile);
      }
      WriteFile(folder / "board.csv", kEarlierResult);
      const pid_t child = StartProgram(folder, step.inputs, ErrorsPath(folder),
                                       Fault(step.fault) + " TARNWICK_FAULT_MARK=" + mark.string());
      ASSERT_GE(child, 0);
      EXPECT_TRUE(WaitForMark(mark)) << what;
      kill(child, first);
      kill(child, second);
      const int status = WaitFor(child);
      // The process must end by the first signal, whatever the second was. Both pairs begin with
      // SIGINT, so one text serves for the message as well.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == first) << what << " " << status;
      EXPECT_EQ(ReadFile(ErrorsPath(folder)),
                std::string("tarnwick: stopped by SIGINT") + step.message + "\n")
          << what;
      ExpectSameTable(ReadFile(folder / "board.csv"),
                      step.written ? std::string(kHeader) + kGoodRow : kEarlierResult,
                      what.c_str());
      // For the step between files, the first table must already be complete: stopping takes back
      // nothing that an earlier file has achieved.
      if (step.inputs.front() == "first.txt") {
        EXPECT_EQ(ReadFile(folder / "first.txt.csv"), std::string(kHeader) + kGoodRow) << what;
      }
      // Inputs after the one being handled are not begun. In steps that have no second input, the
      // check holds trivially.
      EXPECT_FALSE(fs::exists(folder / "second.csv")) << what;
      EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << what;
    }
  }
}

TEST(Results, TwoStopSignalsWhileStandardInputIsReadSayTheTableMayBeIncomplete) {
  if (!kPosix) GTEST_SKIP() << "sends POSIX signals";
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    std::vector<std::string> inputs;
    const char* message;  // after "stopped by SIGINT"
  };
  const Case cases[] = {
      {{"-"}, "; the table on standard output may be incomplete"},
      {{"-", "board.s4p"},
       "; the table on standard output may be incomplete, no result was written for the file "
       "after it"},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "board.s4p", kGoodFile);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    const fs::path output = folder.parent_path() / (folder.filename().string() + ".out");
    // The child makes the pipe its standard input and closes both original ends. If it kept the
    // writing end open itself, it could not see the end of the input even after the test had
    // closed its own.
    const pid_t child = StartProgram(folder, c.inputs, ErrorsPath(folder), "", [&] {
      dup2(ends[0], 0);
      close(ends[0]);
      close(ends[1]);
      if (!std::freopen(output.c_str(), "w", stdout)) _exit(127);
    });
    close(ends[0]);
    ASSERT_GE(child, 0);
    // Once the program has taken the records from the pipe, it waits for more.
    const std::string some = ManyRecords(100, 0.5);
    ASSERT_EQ(write(ends[1], some.data(), some.size()), static_cast<ssize_t>(some.size()));
    // FIONREAD gives the number of bytes still lying in the pipe. It starts at 1 so that the loop
    // is entered, and reaches 0 once the program has taken all records. If that does not happen in
    // ten seconds, the check below fails.
    int unread = 1;
    for (int wait = 0; wait < 1000 && unread > 0; ++wait) {
      if (ioctl(ends[1], FIONREAD, &unread) != 0) break;
      if (unread > 0) usleep(10000);
    }
    EXPECT_EQ(unread, 0);
    kill(child, SIGINT);
    kill(child, SIGTERM);
    const int status = WaitFor(child);
    close(ends[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(ReadFile(ErrorsPath(folder)),
              std::string("tarnwick: stopped by SIGINT") + c.message + "\n");
    EXPECT_FALSE(fs::exists(folder / "board.csv"));
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
  }
}

TEST(Results, AResultFollowsItsFolderMovedDuringTheRun) {
  if (!kPosix) GTEST_SKIP() << "preloads a library into a Linux program";
  struct Case {
    const char* what;
    const char* fault;  // where the run waits while the folder is moved
    bool stop;          // then a SIGINT, else the run goes on
    bool note;          // the run says where the table went
    bool written;
  };
  const Case cases[] = {
      {"moved before the table is in place", "slow-write", false, true, true},
      {"moved once it is in place", "slow-close-folder", false, false, true},
      {"moved, then stopped", "slow-write", true, false, false},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    const fs::path mark = MarkFor(folder);
    fs::create_directory(folder / "d");
    WriteFile(folder / "d" / "board.s4p", kGoodFile);
    WriteFile(folder / "d" / "board.csv", kEarlierResult);
    const pid_t child = StartProgram(folder, {"d/board.s4p"}, ErrorsPath(folder),
                                     Fault(c.fault) + " TARNWICK_FAULT_MARK=" + mark.string());
    ASSERT_GE(child, 0);
    EXPECT_TRUE(WaitForMark(mark)) << c.what;
    // The folder gets a new name while the program is inside it, so the path d/board.csv no longer
    // leads anywhere. The table can arrive in d2 only if the program holds on to the folder itself
    // instead of looking its name up again.
    fs::rename(folder / "d", folder / "d2");
    // The run is waiting in the shim at this point. A signal ends it there, while removing the
    // mark releases it, so that it completes the table under the new circumstances.
    if (c.stop) {
      kill(child, SIGINT);
    } else {
      fs::remove(mark);
    }
    const int status = WaitFor(child);
    if (c.stop) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.what << " " << status;
      EXPECT_EQ(ReadFile(ErrorsPath(folder)),
                "tarnwick: stopped by SIGINT; no result was written\n");
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << " " << status;
      // canonical resolves any links in the path of the scratch folder, because the note names the
      // folder's real place. When the table was already in place before the move, nothing is said.
      EXPECT_EQ(ReadFile(ErrorsPath(folder)),
                c.note ? "tarnwick: note: d/board.csv: its folder was moved while the table was "
                         "written; the table is at " +
                             fs::canonical(folder / "d2").string() + "/board.csv\n"
                       : "")
          << c.what;
    }
    EXPECT_FALSE(fs::exists(folder / "d")) << c.what;
    EXPECT_EQ(ReadFile(folder / "d2" / "board.csv"),
              c.written ? std::string(kHeader) + kGoodRow : kEarlierResult)
        << c.what;
    EXPECT_EQ(Leftovers(folder / "d2"), std::vector<std::string>()) << c.what;
  }
}

#ifdef __linux__
TEST(Results, AFolderMadeUnremovableDuringTheRunIsNamedWithTheTemporaryFileLeft) {
  if (!kPosix) GTEST_SKIP() << "preloads a library into a Linux program";
  for (const int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    const fs::path folder = NewFolder();
    const fs::path mark = MarkFor(folder);
    WriteFile(folder / "board.s4p", kGoodFile);
    WriteFile(folder / "board.csv", kEarlierResult);
    // The run waits in the close of its temporary file while the folder is marked.
    const pid_t child = StartProgram(folder, {"board.s4p"}, ErrorsPath(folder),
                                     Fault("slow-close") + " TARNWICK_FAULT_MARK=" + mark.string());
    ASSERT_GE(child, 0);
    EXPECT_TRUE(WaitForMark(mark)) << flag;
    std::vector<std::string> left;
    int status = 0;
    {
      // The braces bound the life of the flags. The program must meet the marked folder on its
      // rename and on removing its file, so the flags stay until it has ended and the names have
      // been collected, and then go so that the folder can be emptied later.
      const AttributeFlags flags(folder, flag);
      fs::remove(mark);
      status = WaitFor(child);
      // Asked only after the program has been released and waited for. Skipping earlier would
      // leave it waiting in the shim.
      if (!flags.set) GTEST_SKIP() << "the system sets no attribute flags here";
      left = Leftovers(folder);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 19) << flag << " " << status;
    ASSERT_EQ(left.size(), 1U) << flag;
    // The reason stands twice: first for the rename that did not put the table in place, then for
    // the removal of the temporary file. The name of that file is not predictable, so it is taken
    // from the folder.
    EXPECT_EQ(ReadFile(ErrorsPath(folder)),
              "tarnwick: failure 19: read or write error: board.csv: operation not permitted; no "
              "result was written; its temporary file " +
                  left[0] + " is left: operation not permitted\n")
        << flag;
    EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult) << flag;
  }
}
#endif

TEST(Results, AnotherUsersResultInAStickyFolderIsFoundBeforeAnyWork) {
  if (!kPosix || geteuid() != 0) GTEST_SKIP() << "gives files to other users, as root";
  // The program runs as one user, in a sticky folder of a second, on a result of a third or of
  // its own; from a folder that any user may enter.
  constexpr uid_t kRunner = 60000;
  constexpr uid_t kFolderOwner = 60001;
  constexpr uid_t kOther = 60002;
  // mkdtemp writes the final name over the six X in the string itself, hence data() of a non-const
  // string. From then on top is the path of the folder that was made.
  std::string top = (fs::temp_directory_path() / "tarnwick-sticky-XXXXXX").string();
  ASSERT_NE(mkdtemp(top.data()), nullptr);
  // Removes the folder however the test ends, by a failed ASSERT or a skip as well. NewFolder is
  // not used here, so nothing else would clear it away. An error on removal is dropped, since a
  // destructor should not throw.
  struct RemovedAfter {
    fs::path path;
    ~RemovedAfter() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } const removeTop{top};
  // mkdtemp creates the folder for its owner alone. The other users need to be able to enter it,
  // both for the shared folder and to run the copy of the program.
  fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const fs::path program = fs::path(top) / "tarnwick";
  fs::copy_file(kProgram, program);
  const fs::path folder = fs::path(top) / "shared";
  fs::create_directory(folder);
  ASSERT_EQ(chown(folder.c_str(), kFolderOwner, kFolderOwner), 0);
  // 1777 lets anybody create files in the folder, but its first digit, the sticky bit, lets only
  // the file's owner, the folder's owner or root rename or remove one. Replacing the result counts
  // as such a removal.
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  struct Case {
    uid_t resultOwner;
    bool asRunner;  // else as root, who may remove any user's file
    int status;
    const char* errors;
  };
  const Case cases[] = {
      {kOther, true, 11,
       "tarnwick: failure 11: cannot create result: board.csv: it belongs to another user, in a "
       "sticky folder that is not yours\n"},
      {kRunner, true, 0, ""},
      {kOther, false, 0, ""},
  };
  for (const Case& c : cases) {
    WriteFile(folder / "board.s4p", kGoodFile);
    WriteFile(folder / "board.csv", kEarlierResult);
    ASSERT_EQ(chown((folder / "board.csv").c_str(), c.resultOwner, c.resultOwner), 0);
    const fs::path errors = fs::path(top) / "errors";
    const pid_t child = StartProgram(
        folder, {"board.s4p"}, errors, "",
        [&] {
          // The group has to be changed first, because after setuid the process may no longer do
          // it. The error file was opened before this, while still root. 126 keeps a failure here
          // apart from 127, a program that could not be started.
          if (c.asRunner && (setgid(kRunner) != 0 || setuid(kRunner) != 0)) _exit(126);
        },
        program.string());
    ASSERT_GE(child, 0);
    const int status = WaitFor(child);
    // The copy may not be runnable for this user, for instance on a file system mounted without
    // execution. That says nothing about the sticky folder, so the test is skipped.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "cannot run " << program;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
        << c.resultOwner << " " << status;
    EXPECT_EQ(ReadFile(errors), c.errors);
    EXPECT_EQ(ReadFile(folder / "board.csv"),
              c.status == 0 ? std::string(kHeader) + kGoodRow : kEarlierResult);
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
  }
}

TEST(Results, AFileSizeLimitIsAFailedWrite) {
  if (!kPosix) GTEST_SKIP() << "sets a POSIX resource limit";
  const fs::path folder = NewFolder();
  // A table of about 1.2 MB, under a limit of 64 KiB.
  WriteFile(folder / "board.s4p", ManyRecords(40000, 0.5));
  WriteFile(folder / "board.csv", kEarlierResult);
  // The limit is set in the child alone and survives exec. By default the system kills a process
  // that exceeds it with SIGXFSZ, and StartProgram has restored that default; status 19 thus shows
  // that the program takes the signal in hand and reports the failed write.
  const pid_t child = StartProgram(folder, {"board.s4p"}, ErrorsPath(folder), "", [] {
    const struct rlimit limit = {64 << 10, 64 << 10};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  ASSERT_GE(child, 0);
  const int status = WaitFor(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 19) << status;
  EXPECT_EQ(ReadFile(ErrorsPath(folder)),
            "tarnwick: failure 19: read or write error: board.csv: file too large; no result was "
            "written\n");
  EXPECT_EQ(ReadFile(folder / "board.csv"), kEarlierResult);
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
}

TEST(StandardInput, AReaderThatHasGoneIsAFailedWrite) {
  if (!kPosix) GTEST_SKIP() << "closes POSIX descriptors";
  const fs::path folder = NewFolder();
  const fs::path input = folder.parent_path() / (folder.filename().string() + ".s4p");
  WriteFile(input, kGoodFile);
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  // Closed before the child is made, so no process has the reading end and the first write must
  // fail. SIGPIPE is at its default in the child, so an ordinary program would die of it without a
  // message; here a reported failure is expected.
  close(ends[0]);
  const pid_t child = StartProgram(folder, {"-"}, ErrorsPath(folder), "", [&] {
    dup2(ends[1], 1);
    const int fd = open(input.c_str(), O_RDONLY);
    dup2(fd, 0);
  });
  close(ends[1]);
  ASSERT_GE(child, 0);
  const int status = WaitFor(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 19) << status;
  EXPECT_EQ(ReadFile(ErrorsPath(folder)),
            "tarnwick: failure 19: read or write error: standard output: broken pipe\n");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(StandardInput, AClosedStandardStreamIsAFailedReadOrWrite) {
  if (!kPosix) GTEST_SKIP() << "closes POSIX descriptors";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<int> closed;
    int status;
    const char* errors;
    const char* output;  // what standard output, a file when it is open, receives
    const char* result;  // board.csv afterwards, or nullptr for none
  };
  const std::string header = kHeader;
  // Has to live as long as the cases, because one of them keeps the pointer that c_str gives.
  const std::string table = header + kGoodRow;
  const Case cases[] = {
      {"- >&-",
       {"-"},
       {1},
       19,
       "tarnwick: failure 19: read or write error: standard output: bad file descriptor\n",
       "",
       nullptr},
      {"- <&-",
       {"-"},
       {0},
       19,
       "tarnwick: failure 19: read or write error: standard input: bad file descriptor\n",
       kHeader,
       nullptr},
      // The streams are closed, but the files the program opens take none of their numbers.
      {"board.s4p <&- >&-", {"board.s4p"}, {0, 1}, 0, "", "", table.c_str()},
  };
  for (const Case& c : cases) {
    const fs::path folder = NewFolder();
    const fs::path input = folder.parent_path() / (folder.filename().string() + ".s4p");
    const fs::path output = folder.parent_path() / (folder.filename().string() + ".out");
    WriteFile(input, kGoodFile);
    WriteFile(folder / "board.s4p", kGoodFile);
    fs::remove(output);
    // Both streams are first connected to files and then those of the case are closed, so that
    // each case differs from a normal start only in the closed numbers. The next file a process
    // opens would get the lowest free number, which here is 0 or 1.
    const pid_t child = StartProgram(folder, c.arguments, ErrorsPath(folder), "", [&] {
      dup2(open(input.c_str(), O_RDONLY), 0);
      dup2(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      for (const int fd : c.closed) close(fd);
    });
    ASSERT_GE(child, 0);
    const int status = WaitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.what << " " << status;
    EXPECT_EQ(ReadFile(ErrorsPath(folder)), c.errors) << c.what;
    EXPECT_EQ(ReadFile(output), c.output) << c.what;
    // The input goes first, so an empty folder afterwards means that neither a result nor a
    // temporary file was left. Where a result is expected, it is checked and removed before the
    // same question is asked.
    fs::remove(folder / "board.s4p");
    if (c.result == nullptr) {
      EXPECT_TRUE(fs::is_empty(folder)) << c.what;
    } else {
      EXPECT_EQ(ReadFile(folder / "board.csv"), c.result) << c.what;
      fs::remove(folder / "board.csv");
      EXPECT_TRUE(fs::is_empty(folder)) << c.what;
    }
  }
}

TEST(Results, AClosedStandardErrorLosesTheReportsNotTheResults) {
  if (!kPosix) GTEST_SKIP() << "closes POSIX descriptors";
  struct Case {
    const char* what;
    bool pipe;  // standard error is a pipe whose reader has gone; else it is closed
  };
  for (const Case& c : {Case{"2>&-", false}, Case{"a pipe with no reader", true}}) {
    const fs::path folder = NewFolder();
    WriteFile(folder / "board.s4p", kGoodFile);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    // The reading end is gone before the child starts, so in the second case reporting on standard
    // error must fail with a broken pipe. In the first case the pipe is made but not used by the
    // program.
    close(ends[0]);
    // The first file's failure is reported before the second file is converted.
    const pid_t child = StartProgram(folder, {"missing.s4p", "board.s4p"}, ErrorsPath(folder), "",
                                     [&] { c.pipe ? dup2(ends[1], 2) : close(2); });
    close(ends[1]);
    ASSERT_GE(child, 0);
    const int status = WaitFor(child);
    // Though the line about missing.s4p could not be written, its number is still the exit status.
    // A script that discards the messages can therefore still tell that something failed, and the
    // good file has its table.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 10) << c.what << " " << status;
    EXPECT_EQ(ReadFile(folder / "board.csv"), std::string(kHeader) + kGoodRow) << c.what;
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>()) << c.what;
  }
}

TEST(Names, ControlCharactersInANameAreShownEscaped) {
  if (!kPosix) GTEST_SKIP() << "Windows names hold no control characters";
  const fs::path folder = NewFolder();
  // The name holds a line end and an escape sequence that would colour a terminal. Shown as \x0a
  // and \x1b they keep the report to one line and have no effect on the terminal; the printable
  // [31m after the escape stays as it is.
  const Outcome outcome = RunProgram(folder, {"bad\nname\x1b[31m.s4p"});
  EXPECT_EQ(outcome.status, 10);
  EXPECT_EQ(outcome.errors,
            "tarnwick: failure 10: cannot open input: bad\\x0aname\\x1b[31m.s4p: no such file or "
            "directory\n");
}

}  // namespace
