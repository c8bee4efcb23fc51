#include "platform/failure_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  lines.push_back(text.substr(from));
  return lines;
}

std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

// What every box must be, whatever it holds: short enough for any screen, narrow enough that
// the box need not wrap it, and no line left empty at its end.
void ExpectFits(const std::string& text, const std::string& what) {
  const std::vector<std::string> lines = Lines(text);
  EXPECT_LE(lines.size(), kFailureBoxLines) << what;
  for (const std::string& line : lines) EXPECT_LE(Characters(line), kFailureBoxWidth) << line;
  EXPECT_NE(text.back(), '\n') << what;
}

const std::string kLongFolder =
    "C:\\Users\\ann\\Documents\\Signal integrity\\Backplane connector 2024\\Measurements\\run 7";
const std::string kLongName =
    "connector pair 3 to 4, through, after the second reflow, port 1 on the left.s4p";
const std::string kReference =
    "the ports' reference impedances differ (50, 75, 0.01, 0.01 ohms); (S21 - S41 - S23 + S43) "
    "/ 2 is the differential insertion loss only when all four ports share one reference "
    "impedance";

TEST(FailureBoxText, SaysHowManyFailedAndNamesEachFileOnceUnderItsFolder) {
  struct Case {
    const char* what;
    std::size_t files;
    std::vector<FailedFile> failures;
    std::string box;
  };
  const Case cases[] = {
      {"one file, short name",
       1,
       {{"board.s4p", "failure 12: type mismatch: board.s4p line 3: \"x\" is not a number"}},
       "1 of 1 file did not convert:\n"
       "\n"
       "board.s4p\n"
       "failure 12: type mismatch: line 3: \"x\" is not a\n"
       "number"},
      {"one of many, dropped with its full path",
       20,
       {{"C:\\data\\run 7\\board.s4p",
         "failure 10: cannot open input: C:\\data\\run 7\\board.s4p: no such file or directory"}},
       "1 of 20 files did not convert:\n"
       "Folder: C:\\data\\run 7\n"
       "\n"
       "board.s4p\n"
       "failure 10: cannot open input: no such file or\n"
       "directory"},
      {"three in one folder, the results named beside them",
       3,
       {{"C:\\data\\a.s4p",
         "failure 18: incomplete record: C:\\data\\a.s4p line 9: the input "
         "ends after 1 of the 4 lines of the record that begins here"},
        {"C:\\data\\b.s4p", "failure 11: cannot create result: C:\\data\\b.csv: is a directory"},
        {"C:\\data\\c.s4p",
         "failure 19: read or write error: C:\\data\\c.csv: no space left on "
         "device; no result was written"}},
       "3 of 3 files did not convert:\n"
       "Folder: C:\\data\n"
       "\n"
       "a.s4p\n"
       "failure 18: incomplete record: line 9: the input\n"
       "ends after 1 of the 4 lines of the record that\n"
       "begins here\n"
       "\n"
       "b.s4p\n"
       "failure 11: cannot create result: b.csv: is a\n"
       "directory\n"
       "\n"
       "c.s4p\n"
       "failure 19: read or write error: c.csv: no space\n"
       "left on device; no result was written"},
      {"three in as many folders, one of them named from the current folder",
       5,
       {{"C:\\data\\a.s4p", "failure 11: cannot create result: C:\\data\\a.csv: is a directory"},
        {"\\\\server\\share\\b.s4p",
         "failure 10: cannot open input: \\\\server\\share\\b.s4p: permission denied"},
        {"sub/c.s4p", "failure 12: type mismatch: sub/c.s4p line 2: \"1,5\" is not a number"}},
       "3 of 5 files did not convert:\n"
       "\n"
       "C:\\data\\a.s4p\n"
       "failure 11: cannot create result: a.csv: is a\n"
       "directory\n"
       "\n"
       "\\\\server\\share\\b.s4p\n"
       "failure 10: cannot open input: permission denied\n"
       "\n"
       "sub/c.s4p\n"
       "failure 12: type mismatch: line 2: \"1,5\" is not a\n"
       "number"},
      {"two at the root of a drive",
       2,
       {{"D:\\a.s4p", "failure 10: cannot open input: D:\\a.s4p: is a directory"},
        {"D:\\b.s4p", "failure 10: cannot open input: D:\\b.s4p: is a directory"}},
       "2 of 2 files did not convert:\n"
       "Folder: D:\\\n"
       "\n"
       "a.s4p\n"
       "failure 10: cannot open input: is a directory\n"
       "\n"
       "b.s4p\n"
       "failure 10: cannot open input: is a directory"},
      {"a long folder and a long name, shortened in the middle",
       4,
       {{kLongFolder + "\\" + kLongName, "failure 20: unsupported file: " + kLongFolder + "\\" +
                                             kLongName + " line 8: " + kReference}},
       "1 of 4 files did not convert:\n"
       "Folder: C:\\Users\\ann\\Doc...r 2024\\Measurements\\run 7\n"
       "\n"
       "connector pair 3 to...reflow, port 1 on the left.s4p\n"
       "failure 20: unsupported file: line 8: the ports'\n"
       "reference impedances differ (50, 75, 0.01, 0.01\n"
       "ohms); (S21 - S41 - S23 + S43) / 2 is the\n"
       "differential insertion loss only when all four ports\n"
       "share one reference impedance"},
      {"a report that does not name the file stays as it is",
       2,
       {{"a.s4p", "failure 19: read or write error: out of memory; no result was written"}},
       "1 of 2 files did not convert:\n"
       "\n"
       "a.s4p\n"
       "failure 19: read or write error: out of memory; no\n"
       "result was written"},
  };
  for (const Case& c : cases) {
    const std::string box = FailureBoxText(c.files, c.failures, {});
    EXPECT_EQ(box, c.box) << c.what;
    ExpectFits(box, c.what);
  }
}

TEST(FailureBoxText, ShowsAsManyReportsAsFitThenHowManyMore) {
  struct Case {
    const char* what;
    bool longPaths;
    bool oneFolder;
    bool longReports;
    std::size_t shown;
    std::size_t lines;
  };
  // Each report takes a blank line, the name and one line (five for the long report); the
  // first line, the folder's and "and N more" with its blank line take the rest of 25.
  const Case cases[] = {
      {"short paths, one folder", false, true, false, 7, 2 + 7 * 3 + 2},
      {"short paths, many folders", false, false, false, 7, 1 + 7 * 3 + 2},
      {"long paths, one folder", true, true, false, 7, 2 + 7 * 3 + 2},
      {"long paths, many folders", true, false, false, 7, 1 + 7 * 3 + 2},
      {"long reports", true, true, true, 3, 2 + 3 * 7 + 2},
  };
  for (const Case& c : cases) {
    std::vector<FailedFile> failures;
    for (int i = 0; i < 40; ++i) {
      const std::string folder = (c.longPaths ? kLongFolder : std::string("C:\\data")) +
                                 (c.oneFolder ? std::string() : "\\" + std::to_string(i));
      const std::string name =
          folder + "\\" +
          (c.longPaths ? std::to_string(i) + " " + kLongName : "b" + std::to_string(i) + ".s4p");
      failures.push_back({name, "failure 20: unsupported file: " + name +
                                    " line 8: " + (c.longReports ? kReference : "UTF-16 text")});
    }
    const std::string box = FailureBoxText(120, failures, {});
    ExpectFits(box, c.what);
    const std::vector<std::string> lines = Lines(box);
    EXPECT_EQ(lines.front(), "40 of 120 files did not convert:") << c.what;
    EXPECT_EQ(lines.back(), "and " + std::to_string(40 - c.shown) + " more") << c.what;
    EXPECT_EQ(lines[lines.size() - 2], "") << c.what;
    // The reports shown are the first ones, in order.
    std::size_t reports = 0;
    for (const std::string& line : lines) {
      if (line.rfind("failure 20: unsupported file: line 8: ", 0) == 0) ++reports;
    }
    EXPECT_EQ(reports, c.shown) << c.what;
    // The first name: less the shared folder, shortened when long.
    const std::string& firstName = lines[c.oneFolder ? 3 : 2];
    if (!c.longPaths) {
      EXPECT_EQ(firstName, c.oneFolder ? "b0.s4p" : "C:\\data\\0\\b0.s4p") << c.what;
    } else {
      EXPECT_EQ(Characters(firstName), kFailureBoxWidth) << c.what;
      EXPECT_NE(firstName.find("..."), std::string::npos) << c.what;
      EXPECT_EQ(firstName.substr(firstName.size() - 15), "on the left.s4p") << c.what;
      EXPECT_EQ(firstName.rfind(c.oneFolder ? "0 connector" : "C:\\Users", 0), 0u) << c.what;
    }
    EXPECT_EQ(lines.size(), c.lines) << c.what;
  }
}

TEST(FailureBoxText, PutsTheNotesBelowTheFailuresUnderALineOfTheirOwn) {
  const std::vector<FailedFile> failures = {
      {"C:\\data\\a.s4p", "failure 10: cannot open input: C:\\data\\a.s4p: is a directory"}};
  EXPECT_EQ(FailureBoxText(3, failures,
                           {"C:\\data\\b.s4p: [Number of Frequencies] is missing",
                            "C:\\other\\c.s4p: a note from another folder"}),
            "1 of 3 files did not convert:\n"
            "Folder: C:\\data\n"
            "\n"
            "a.s4p\n"
            "failure 10: cannot open input: is a directory\n"
            "\n"
            "Notes:\n"
            "b.s4p: [Number of Frequencies] is missing\n"
            "C:\\other\\c.s4p: a note from another folder");

  // Many failures and many notes: the notes keep a few lines, the failures the rest.
  std::vector<FailedFile> many;
  std::vector<std::string> notes;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "C:\\data\\b" + std::to_string(i) + ".s4p";
    many.push_back({name, "failure 10: cannot open input: " + name + ": is a directory"});
    notes.push_back(name + ": a note " + std::to_string(i));
  }
  const std::string box = FailureBoxText(40, many, notes);
  ExpectFits(box, "many notes");
  const std::vector<std::string> lines = Lines(box);
  EXPECT_EQ(lines.back(), "and 34 more notes");
  EXPECT_EQ(lines[lines.size() - 2], "b5.s4p: a note 5");
  EXPECT_EQ(lines[lines.size() - 8], "Notes:");
  EXPECT_EQ(lines[lines.size() - 10], "and 36 more");
  EXPECT_EQ(lines[4], "failure 10: cannot open input: is a directory");
}

TEST(ShortenInTheMiddle, KeepsBothEndsAndWholeCharacters) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* shortened;
  };
  const Case cases[] = {
      {"board.s4p", 9, "board.s4p"},
      {"board.s4p", 60, "board.s4p"},
      {"abcdefghij", 7, "a...hij"},
      {"abcdefghijklmnopqrstuvwxyz", 13, "abcd...uvwxyz"},
      // Two-byte letters and a three-byte one: counted as characters, never cut apart.
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x84\xA6.s4p", 10,
       "\xC3\x84\xC3\x96...\xE2\x84\xA6.s4p"},
      {"abcdef", 3, "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenInTheMiddle(c.text, c.width), c.shortened) << c.text;
  }
}

}  // namespace
}  // namespace tarnwick
