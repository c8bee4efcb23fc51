/*
 * Checks the wording and layout of the boxes that tell a user which files did not convert and
 * which carry a note. FailureBoxText gets the number of files in the run, the failures, the notes
 * and, in some tests, a BoxRoom; its one string is compared whole or split by Lines and compared
 * line by line. The expected boxes step down as room runs out: a paragraph for a failure and a
 * full text for a note, then one line a file with a shared note text given once, then a closing
 * count of the rest. ExpectFits holds boxes made without a BoxRoom to the two size constants,
 * while tests that pass one use its own limits. The last two tests cover the box for a wrong
 * switch and the shortening of long names. The tests share only constants, so they can run in any
 * order.
 */
#include "platform/failure_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// Splits at each newline and keeps empty pieces, so blank lines count towards the height of the
// box and the indexes used below are true line positions. Text without a newline gives one line,
// and a newline at the very end gives one more, empty line.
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

// Counts characters of UTF-8 text by skipping continuation bytes, those whose top two bits are 10.
// The three bytes E2 84 A6 count as one, because only E2 passes the test.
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
  // back() needs at least one character, so the text handed in must not be empty.
  EXPECT_NE(text.back(), '\n') << what;
}

// At 83 characters this is too long for one line of the box, even before "Folder: " is put in
// front of it, so using it forces the folder to be shortened.
const std::string kLongFolder =
    "C:\\Users\\ann\\Documents\\Signal integrity\\Backplane connector 2024\\Measurements\\run 7";
// At 79 characters the bare name is too long for a line as well, so taking the folder off does not
// save it from being shortened.
const std::string kLongName =
    "connector pair 3 to 4, through, after the second reflow, port 1 on the left.s4p";
// A file `name` whose run failed with `code` at `line` (0 for none) of `file` (empty for none).
FailedFile Failed(const std::string& name, FailureCode code, const std::string& file,
                  std::uint64_t line, const std::string& detail) {
  // rowsLeft is not set here and keeps its default; the test about rows written fills it in
  // afterwards. The designated initializers must stay in the order in which RunFailure declares
  // its members, or this does not compile.
  return {name, RunFailure{.code = code,
                           .detail = detail,
                           .file = file,
                           .line = line,
                           .elementRow = 0,
                           .elementColumn = 0}};
}

// Long enough to wrap to five lines below a file name. Four such paragraphs need 3 + 4 * 6 + 3 =
// 30 lines with the head and the blanks between them, which pushes even a short list of failures
// into the form with one line a file.
const std::string kReference =
    "the ports' reference impedances differ (50, 75, 0.01, 0.01 ohms); (S21 - S41 - S23 + S43) "
    "/ 2 is the differential insertion loss only when all four ports share one reference "
    "impedance";

TEST(FailureBoxText, SaysHowManyFailedAndNamesEachFileOnceUnderItsFolder) {
  // One call and the exact box it must give. The number converted is never passed in: it is
  // `files` less the number of failures, so 20 files with one failure read "19 converted, 1
  // failed".
  struct Case {
    const char* what;
    // Every file of the run, converted or not, so it must be at least the number of failures.
    std::size_t files;
    std::vector<FailedFile> failures;
    std::string box;
  };
  // The folder gets a line of its own only when all the failed files share it; otherwise the names
  // keep their full paths. A report repeats no path that is the failed file's own, and names a
  // result lying beside that file by its last part, so C:\data\b.csv becomes "b.csv". The root of
  // a drive keeps its backslash, as "D:" alone would mean the current folder on that drive.
  const Case cases[] = {
      {"one file, short name",
       1,
       {Failed("board.s4p", FailureCode::kTypeMismatch, "board.s4p", 3, "\"x\" is not a number")},
       "1 file did not convert:\n"
       "\n"
       "board.s4p\n"
       "failure 12: type mismatch: line 3: \"x\" is not a\n"
       "number"},
      {"one of many, dropped with its full path",
       20,
       {Failed("C:\\data\\run 7\\board.s4p", FailureCode::kCannotOpenInput,
               "C:\\data\\run 7\\board.s4p", 0, "no such file or directory")},
       "20 files: 19 converted, 1 failed:\n"
       "Folder: C:\\data\\run 7\n"
       "\n"
       "board.s4p\n"
       "failure 10: cannot open input: no such file or\n"
       "directory"},
      {"three in one folder, the results named beside them",
       3,
       {Failed("C:\\data\\a.s4p", FailureCode::kIncompleteRecord, "C:\\data\\a.s4p", 9,
               "the input ends after 1 of the 4 lines of the record that begins here"),
        Failed("C:\\data\\b.s4p", FailureCode::kCannotCreateResult, "C:\\data\\b.csv", 0,
               "is a directory"),
        Failed("C:\\data\\c.s4p", FailureCode::kReadOrWriteError, "C:\\data\\c.csv", 0,
               "no space left on device; no result was written")},
       "None of the 3 files converted:\n"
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
       {Failed("C:\\data\\a.s4p", FailureCode::kCannotCreateResult, "C:\\data\\a.csv", 0,
               "is a directory"),
        Failed("\\\\server\\share\\b.s4p", FailureCode::kCannotOpenInput,
               "\\\\server\\share\\b.s4p", 0, "permission denied"),
        Failed("sub/c.s4p", FailureCode::kTypeMismatch, "sub/c.s4p", 2, "\"1,5\" is not a number")},
       "5 files: 2 converted, 3 failed:\n"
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
       {Failed("D:\\a.s4p", FailureCode::kCannotOpenInput, "D:\\a.s4p", 0, "is a directory"),
        Failed("D:\\b.s4p", FailureCode::kCannotOpenInput, "D:\\b.s4p", 0, "is a directory")},
       "None of the 2 files converted:\n"
       "Folder: D:\\\n"
       "\n"
       "a.s4p\n"
       "failure 10: cannot open input: is a directory\n"
       "\n"
       "b.s4p\n"
       "failure 10: cannot open input: is a directory"},
      {"a long folder and a long name, shortened in the middle",
       4,
       {Failed(kLongFolder + "\\" + kLongName, FailureCode::kUnsupportedFile,
               kLongFolder + "\\" + kLongName, 8, kReference)},
       "4 files: 3 converted, 1 failed:\n"
       "Folder: C:\\Users\\ann\\Doc...r 2024\\Measurements\\run 7\n"
       "\n"
       "connector pair 3 to...reflow, port 1 on the left.s4p\n"
       "failure 20: unsupported file: line 8: the ports'\n"
       "reference impedances differ (50, 75, 0.01, 0.01\n"
       "ohms); (S21 - S41 - S23 + S43) / 2 is the\n"
       "differential insertion loss only when all four ports\n"
       "share one reference impedance"},
      // The folder "h:" is taken out of the names alone, never out of the failure's words.
      {"a name in a drive's current folder",
       1,
       {Failed("h:board.s4p", FailureCode::kTypeMismatch, "h:board.s4p", 3,
               "\"x\" is not a number")},
       "1 file did not convert:\n"
       "Folder: h:\n"
       "\n"
       "board.s4p\n"
       "failure 12: type mismatch: line 3: \"x\" is not a\n"
       "number"},
      {"a report that does not name the file stays as it is",
       2,
       {Failed("a.s4p", FailureCode::kReadOrWriteError, "", 0,
               "out of memory; no result was written")},
       "2 files: 1 converted, 1 failed:\n"
       "\n"
       "a.s4p\n"
       "failure 19: read or write error: out of memory; no\n"
       "result was written"},
  };
  for (const Case& c : cases) {
    // No BoxRoom is passed, so the box is laid out in the default room, which is why ExpectFits
    // can hold it to the constants.
    const std::string box = FailureBoxText(c.files, c.failures, {});
    EXPECT_EQ(box, c.box) << c.what;
    ExpectFits(box, c.what);
  }
}

// Paragraphs are given up for the whole list at once, and each file gets its name, failure number,
// words and line number on a single line. The detail of the report is dropped, so long and short
// reports look the same here.
TEST(FailureBoxText, NamesEveryFileOnALineOfItsOwnWhenTheParagraphsDoNotFit) {
  struct Case {
    const char* what;
    // Picks names that must be shortened, or short ones that can be compared in full.
    bool longPaths;
    // When false, each file gets a folder numbered like itself, so no "Folder:" line can be shown
    // and the folder stays in the name.
    bool oneFolder;
    bool longReports;
    int count;
    // How many files get a line before the count of the rest. With a shared folder, 3 lines come
    // first and 1 is kept for the count, so 25 - 3 - 1 = 21 files are shown; without one, 25 - 2 -
    // 1 = 22. Twenty files need 23 lines at most and are all shown.
    std::size_t shown;
  };
  // After the first line, the folder's and a blank one, a line a file; past 25 lines the last
  // says how many more.
  const Case cases[] = {
      {"20 long names, one folder", true, true, false, 20, 20},
      {"20 long names, many folders, long reports", true, false, true, 20, 20},
      {"4 long reports, which fit no paragraphs", true, true, true, 4, 4},
      {"40 short names, one folder", false, true, false, 40, 21},
      {"40 short names, many folders", false, false, false, 40, 22},
      {"40 long names, one folder, long reports", true, true, true, 40, 21},
  };
  for (const Case& c : cases) {
    std::vector<FailedFile> failures;
    for (int i = 0; i < c.count; ++i) {
      const std::string folder = (c.longPaths ? kLongFolder : std::string("C:\\data")) +
                                 (c.oneFolder ? std::string() : "\\" + std::to_string(i));
      const std::string name =
          folder + "\\" +
          (c.longPaths ? std::to_string(i) + " " + kLongName : "b" + std::to_string(i) + ".s4p");
      failures.push_back(Failed(name, FailureCode::kUnsupportedFile, name, 8,
                                c.longReports ? kReference : "UTF-16 text"));
    }
    const std::string box = FailureBoxText(120, failures, {});
    ExpectFits(box, c.what);
    const std::vector<std::string> lines = Lines(box);
    EXPECT_EQ(lines.front(), "120 files: " + std::to_string(120 - c.count) + " converted, " +
                                 std::to_string(c.count) + " failed:")
        << c.what;
    // Index of the first file's line: after the heading, the folder and a blank line, or after the
    // heading and a blank line when there is no shared folder.
    const std::size_t first = c.oneFolder ? 3 : 2;
    EXPECT_EQ(lines[first - 1], "") << c.what;
    const bool more = c.shown < static_cast<std::size_t>(c.count);
    // This has to stop the test on a mismatch, because the loop below indexes up to first + shown
    // - 1. For 40 files in one folder it expects 3 + 21 + 1 = 25 lines, the last being "and 19
    // more".
    ASSERT_EQ(lines.size(), first + c.shown + (more ? 1 : 0)) << c.what;
    if (more) {
      EXPECT_EQ(lines.back(),
                "and " + std::to_string(c.count - static_cast<int>(c.shown)) + " more")
          << c.what;
      EXPECT_EQ(lines.size(), kFailureBoxLines) << c.what;
    }
    // The files shown are the first ones, in order, each with its number and line.
    for (std::size_t i = 0; i < c.shown; ++i) {
      const std::string& line = lines[first + i];
      const std::string tail = ": 20 unsupported file, line 8";
      // Without this stop, a line shorter than the tail would make the unsigned subtraction below
      // wrap around, and substr would throw.
      ASSERT_GE(line.size(), tail.size()) << c.what;
      // The failure number and the line number stay whole however long the name is: only the name
      // gives up characters.
      EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << c.what;
      if (!c.longPaths) {
        EXPECT_EQ(line, (c.oneFolder ? std::string() : "C:\\data\\" + std::to_string(i) + "\\") +
                            "b" + std::to_string(i) + ".s4p" + tail)
            << c.what;
      } else {
        // Shortened where the names differ: in their number, and the folder's.
        EXPECT_EQ(Characters(line), kFailureBoxWidth) << c.what;
        EXPECT_NE(line.find("..."), std::string::npos) << line;
        const std::string number = std::to_string(i);
        if (c.oneFolder) {
          // rfind with position 0 can match only at the start, which makes this a test for a
          // prefix: file 7 must still begin with "7 c".
          EXPECT_EQ(line.rfind(number + " c", 0), 0u) << line;
        } else {
          // Here the numbers lie in the middle of the path, at the end of the folder and the start
          // of the name. For file 7 the piece "7\7 c" must survive, so the cut has to fall
          // elsewhere than halfway.
          EXPECT_NE(line.find(number + "\\" + number + " c"), std::string::npos) << line;
        }
      }
    }
    // A set drops repeats, so equal sizes mean that no two lines read alike. Names that differ
    // only in a number must stay distinguishable after shortening, and the blank line may occur
    // only once.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << c.what;
  }
}

TEST(FailureBoxText, ListsAFailureWithoutALineByItsNumberAndWordsAlone) {
  std::vector<FailedFile> failures;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "C:\\data\\b" + std::to_string(i) + ".s4p";
    failures.push_back(
        i % 2 == 0 ? Failed(name, FailureCode::kCannotCreateResult,
                            "C:\\data\\b" + std::to_string(i) + ".csv", 0,
                            "the file is in use by another program")
                   : Failed(name, FailureCode::kTypeMismatch, name, 3, "\"x\" is not a number"));
  }
  const std::vector<std::string> lines = Lines(FailureBoxText(12, failures, {}));
  // Heading, folder and blank line, then 12 files: file i is at index 3 + i, so b11 is at 14.
  // Twelve paragraphs would not fit in 25 lines, which is what brings up this form.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[3], "b0.s4p: 11 cannot create result");
  EXPECT_EQ(lines[4], "b1.s4p: 12 type mismatch, line 3");
  EXPECT_EQ(lines[14], "b11.s4p: 12 type mismatch, line 3");
}

TEST(FailureBoxText, ShortensAWordLongerThanALineInTheMiddle) {
  // About 150 characters with no space: a name in a report and in a note.
  std::string folder = "C:\\measurements";
  for (int i = 0; i < 6; ++i) folder += "\\backplane_connector_run_" + std::to_string(i);
  const std::string name = folder + "\\board.s4p";
  const std::string other = "D:\\elsewhere\\" + std::string(120, 'x') + ".s4p";
  // The note is on a file that is also among the failures, so its long path has to be shortened in
  // both parts of the first box.
  const Note note = {other, "its through paths look like S31 and S42"};
  const std::vector<FailedFile> failures = {
      Failed(name, FailureCode::kCannotCreateResult, "D:\\held\\" + std::string(140, 'y') + ".csv",
             0, "the file is in use by another program"),
      Failed(other, FailureCode::kCannotOpenInput, other, 0, "permission denied")};
  // Once with the note below the failures and once with notes alone, as both layouts have to cut a
  // word that no line can hold.
  for (const std::string& box :
       {FailureBoxText(2, failures, {note}), FailureBoxText(2, {}, {note, note})}) {
    ExpectFits(box, box);
    EXPECT_NE(box.find("..."), std::string::npos) << box;
    // The shortened name fills its line, so the text starts on the next one, and the colon has to
    // stay with the name.
    EXPECT_NE(box.find(".s4p:\nits through paths look like S31 and S42"), std::string::npos) << box;
  }
  const std::vector<std::string> lines = Lines(FailureBoxText(2, failures, {note}));
  // The two files lie in different folders, so there is no "Folder:" line and the first name comes
  // right after the heading and the blank line.
  EXPECT_EQ(lines[2], "C:\\measurements\\bac...lane_connector_run_5\\board.s4p");
  EXPECT_EQ(lines[3], "failure 11: cannot create result:");
  // The colon belongs to the word being shortened. It is counted in the width and kept at the end,
  // so it never starts a line of its own.
  EXPECT_EQ(lines[4], "D:\\held\\yyyyyyyyyyy...yyyyyyyyyyyyyyyyyyyyyyyyy.csv:");
  EXPECT_EQ(lines[5], "the file is in use by another program");
}

// With no failures there is no "Notes:" line: the heading itself mentions the notes, and each note
// runs on from its file name on the same line. A run of one file gets a heading of its own,
// without "of them".
TEST(FailureBoxText, ShowsTheNotesAloneWhenEveryFileConverted) {
  EXPECT_EQ(FailureBoxText(3, {},
                           {{"C:\\data\\b.s4p",
                             "its through paths look like S31 and S42, so SDD21 is a coupling "
                             "value; renumber ports 2 and 3"},
                            {"C:\\data\\c.s4p", "another note"}}),
            "3 files converted, 2 of them with a note:\n"
            "Folder: C:\\data\n"
            "\n"
            "b.s4p: its through paths look like S31 and S42, so\n"
            "SDD21 is a coupling value; renumber ports 2 and 3\n"
            "c.s4p: another note");
  EXPECT_EQ(FailureBoxText(1, {}, {{"board.s4p", "a note"}}),
            "1 file converted, with a note:\n\nboard.s4p: a note");
  // As many as fit, then how many more.
  std::vector<Note> notes;
  // The files alternate between two folders, so no folder can be taken out and the full paths are
  // expected. All 40 notes carry one text, which lets them be grouped.
  for (int i = 0; i < 40; ++i) {
    notes.push_back({(i % 2 == 0 ? "C:\\a\\" : "C:\\b\\") + std::to_string(i) + ".s4p",
                     "its through paths look like S31 and S42, so SDD21 is a coupling value"});
  }
  const std::string box = FailureBoxText(50, {}, notes);
  ExpectFits(box, "many notes");
  const std::vector<std::string> lines = Lines(box);
  // The 25 lines are the heading, a blank, 20 file names, the text wrapped to 2 lines and the
  // count of the rest. That leaves 40 - 20 = 20 notes for the last line.
  EXPECT_EQ(lines.size(), kFailureBoxLines);
  EXPECT_EQ(lines[0], "50 files converted, 40 of them with a note:");
  EXPECT_EQ(lines[1], "");
  // One text: the files one a line, then the text once.
  EXPECT_EQ(lines[2], "C:\\a\\0.s4p");
  EXPECT_EQ(lines[21], "C:\\b\\19.s4p");
  EXPECT_EQ(lines[22], "its through paths look like S31 and S42, so SDD21 is");
  EXPECT_EQ(lines.back(), "and 20 more notes");
}

TEST(FailureBoxText, PutsTheNotesBelowTheFailuresUnderALineOfTheirOwn) {
  const std::vector<FailedFile> failures = {Failed("C:\\data\\a.s4p", FailureCode::kCannotOpenInput,
                                                   "C:\\data\\a.s4p", 0, "is a directory")};
  // The shared folder is that of the failures. A note from the same folder loses its path, while
  // one from elsewhere keeps it and does not stop the "Folder:" line from being shown.
  EXPECT_EQ(FailureBoxText(3, failures,
                           {{"C:\\data\\b.s4p", "[Number of Frequencies] is missing"},
                            {"C:\\other\\c.s4p", "a note from another folder"}}),
            "3 files: 2 converted (2 with a note), 1 failed:\n"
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
  std::vector<Note> notes;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "C:\\data\\b" + std::to_string(i) + ".s4p";
    many.push_back(Failed(name, FailureCode::kCannotOpenInput, name, 0, "is a directory"));
    notes.push_back({name, "a note " + std::to_string(i)});
  }
  const std::string box = FailureBoxText(40, many, notes);
  ExpectFits(box, "many notes");
  const std::vector<std::string> lines = Lines(box);
  // Counted from the end, the notes' part is this line, 7 notes, "Notes:" and a blank, 10 lines in
  // all. The other 15 hold the heading, the folder, a blank, 11 failures (b0 to b10) and "and 29
  // more". Both counts add up to 40: 7 + 33 and 11 + 29.
  EXPECT_EQ(lines.back(), "and 33 more notes");
  EXPECT_EQ(lines[lines.size() - 2], "b6.s4p: a note 6");
  EXPECT_EQ(lines[lines.size() - 9], "Notes:");
  EXPECT_EQ(lines[lines.size() - 11], "and 29 more");
  EXPECT_EQ(lines[3], "b0.s4p: 10 cannot open input");
  EXPECT_EQ(lines[13], "b10.s4p: 10 cannot open input");

  // A note that fits whole beside a line a failure, where the paragraphs leave it no room, is
  // shown whole there.
  std::vector<FailedFile> six;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "C:\\data\\pair " + std::to_string(i) + ".s4p";
    six.push_back(Failed(name, FailureCode::kIncompleteRecord, name, 2,
                         "the input ends after 1 of the 4 lines of the record that begins here"));
  }
  const std::vector<std::string> beside =
      Lines(FailureBoxText(9, six,
                           {{"C:\\data\\pair 7.s4p",
                             "its through paths look like S31 and S42, so SDD21 is a coupling "
                             "value; convert again with --ports 1,2,3,4"}},
                           {CharacterWidth, 60, 30}));
  EXPECT_EQ(beside[3], "pair 0.s4p: 18 incomplete record, line 2");
  // Index 11 follows the three head lines, six failures, a blank and "Notes:".
  EXPECT_EQ(beside[11], "pair 7.s4p: its through paths look like S31 and S42, so");
  EXPECT_EQ(beside.back(), "target, or in a batch file.");
}

TEST(FailureBoxText, SaysHowManyRowsEachFailedFileLeft) {
  std::vector<FailedFile> failures = {
      Failed("a.s4p", FailureCode::kTypeMismatch, "a.s4p", 9, "\"x\" is not a number"),
      Failed("b.s4p", FailureCode::kIncompleteRecord, "b.s4p", 3, "the input ends"),
      Failed("c.s4p", FailureCode::kCannotOpenInput, "c.s4p", 0, "permission denied")};
  // c.s4p keeps the default, and the expected text says nothing of rows for it. The values 4 and 1
  // bring out both "rows" and "row".
  failures[0].rowsLeft = 4;
  failures[1].rowsLeft = 1;
  EXPECT_EQ(FailureBoxText(6, failures, {}),
            "6 files: 3 converted, 3 failed:\n"
            "\n"
            "a.s4p\n"
            "4 rows written, then failure 12: type mismatch: line\n"
            "9: \"x\" is not a number\n"
            "\n"
            "b.s4p\n"
            "1 row written, then failure 18: incomplete record:\n"
            "line 3: the input ends\n"
            "\n"
            "c.s4p\n"
            "failure 10: cannot open input: permission denied");
  // Six lines cannot hold three paragraphs, but they do hold the heading, a blank and three file
  // lines. The count of rows then moves behind the failure, after a semicolon.
  const std::vector<std::string> lines =
      Lines(FailureBoxText(6, failures, {}, {CharacterWidth, 52, 6}));
  EXPECT_EQ(lines[2], "a.s4p: 12 type mismatch, line 9; 4 rows");
  EXPECT_EQ(lines[3], "b.s4p: 18 incomplete record, line 3; 1 row");
  EXPECT_EQ(lines[4], "c.s4p: 10 cannot open input");
}

// The two notes a file can have in the box, as the run makes them.
const std::string kEmptyCells =
    "its first exact zero is SDC21 at 1000000000 Hz: zeros have no level in decibels, so their "
    "cells are left empty";
// The switch named in this text is what brings the closing "For a drop:" advice into the expected
// boxes. The note telling the user to renumber ports names no switch and gets no advice.
const std::string kCrossed =
    "its through paths look like S31 and S42, so SDD21 is a coupling value; convert again with "
    "--ports 1,2,3,4";

// The headings count files, not notes: three notes on two files read "2 of them with a note". Only
// a single file with both has its notes themselves counted, as "with 2 notes".
TEST(FailureBoxText, CountsAFileWithBothNotesOnceAndShowsThemInTheirOrder) {
  struct Case {
    const char* what;
    std::size_t files;
    std::vector<FailedFile> failures;
    // Passed in the order in which they must be shown; a file with both notes is in here twice
    // under the same name.
    std::vector<Note> notes;
    std::string box;
  };
  const Case cases[] = {
      {"one file with both",
       1,
       {},
       {{"board.s4p", kCrossed}, {"board.s4p", kEmptyCells}},
       "1 file converted, with 2 notes:\n"
       "\n"
       "board.s4p: its through paths look like S31 and S42,\n"
       "so SDD21 is a coupling value; convert again with\n"
       "--ports 1,2,3,4\n"
       "board.s4p: its first exact zero is SDC21 at\n"
       "1000000000 Hz: zeros have no level in decibels, so\n"
       "their cells are left empty\n"
       "For a drop: --ports 1,2,3,4 at the end of a\n"
       "shortcut's target, or in a batch file."},
      {"one file with both of three",
       3,
       {},
       {{"C:\\data\\a.s4p", kCrossed},
        {"C:\\data\\a.s4p", kEmptyCells},
        {"C:\\data\\c.s4p", kEmptyCells}},
       "3 files converted, 2 of them with a note:\n"
       "Folder: C:\\data\n"
       "\n"
       "a.s4p: its through paths look like S31 and S42, so\n"
       "SDD21 is a coupling value; convert again with\n"
       "--ports 1,2,3,4\n"
       "a.s4p: its first exact zero is SDC21 at 1000000000\n"
       "Hz: zeros have no level in decibels, so their cells\n"
       "are left empty\n"
       "c.s4p: its first exact zero is SDC21 at 1000000000\n"
       "Hz: zeros have no level in decibels, so their cells\n"
       "are left empty\n"
       "For a drop: --ports 1,2,3,4 at the end of a\n"
       "shortcut's target, or in a batch file."},
      // A failed file that left rows with empty cells is not counted among those converted.
      {"beside failures",
       4,
       {Failed("b.s4p", FailureCode::kTypeMismatch, "b.s4p", 9, "\"x\" is not a number"),
        Failed("d.s4p", FailureCode::kCannotOpenInput, "d.s4p", 0, "permission denied")},
       {{"a.s4p", kCrossed}, {"a.s4p", kEmptyCells}, {"b.s4p", kEmptyCells}},
       "4 files: 2 converted (1 with a note), 2 failed:\n"
       "\n"
       "b.s4p\n"
       "failure 12: type mismatch: line 9: \"x\" is not a\n"
       "number\n"
       "\n"
       "d.s4p\n"
       "failure 10: cannot open input: permission denied\n"
       "\n"
       "Notes:\n"
       "a.s4p: its through paths look like S31 and S42, so\n"
       "SDD21 is a coupling value; convert again with\n"
       "--ports 1,2,3,4\n"
       "a.s4p: its first exact zero is SDC21 at 1000000000\n"
       "Hz: zeros have no level in decibels, so their cells\n"
       "are left empty\n"
       "b.s4p: its first exact zero is SDC21 at 1000000000\n"
       "Hz: zeros have no level in decibels, so their cells\n"
       "are left empty\n"
       "For a drop: --ports 1,2,3,4 at the end of a\n"
       "shortcut's target, or in a batch file."},
  };
  for (const Case& c : cases) {
    const std::string box = FailureBoxText(c.files, c.failures, c.notes);
    EXPECT_EQ(box, c.box) << c.what;
    ExpectFits(box, c.what);
  }

  // Too many to show whole, in the order the run gives them, the port-numbering notes first:
  // each text once, below its files, and a file with both named under each.
  std::vector<Note> notes;
  // Files 0, 4 and 8 get both notes and the other nine only the second, so 15 notes fall on 12
  // files, and 12 is the number the heading must give.
  for (int i = 0; i < 12; i += 4)
    notes.push_back({"C:\\lab\\" + std::to_string(i) + ".s4p", kCrossed});
  for (int i = 0; i < 12; ++i)
    notes.push_back({"C:\\lab\\" + std::to_string(i) + ".s4p", kEmptyCells});
  const std::string box = FailureBoxText(20, {}, notes);
  ExpectFits(box, "grouped");
  const std::vector<std::string> lines = Lines(box);
  EXPECT_EQ(lines[0], "20 files converted, 12 of them with a note:");
  // The 25 lines are 3 of head, 3 names, 2 of text, 2 of advice, 12 names and 3 of text. The first
  // group's names are therefore at 3 to 5 and the second's at 10 to 21, with 0.s4p in both.
  EXPECT_EQ(lines[3], "0.s4p");
  EXPECT_EQ(lines[5], "8.s4p");
  EXPECT_EQ(lines[6], "its through paths look like S31 and S42, so SDD21 is");
  // In the grouped form the advice comes straight below the text that names the switch, before the
  // next group, and not at the end of the box.
  EXPECT_EQ(lines[8], "For a drop: --ports 1,2,3,4 at the end of a");
  EXPECT_EQ(lines[10], "0.s4p");
  EXPECT_EQ(lines[21], "11.s4p");
  EXPECT_EQ(lines[22], "its first exact zero is SDC21 at 1000000000 Hz:");
  EXPECT_EQ(lines.back(), "left empty");
}

TEST(FailureBoxText, NamesEveryNotedFileOnALineWithTheTextOnceAndADropsAdvice) {
  std::vector<Note> notes;
  for (int i = 1; i <= 30; ++i) {
    notes.push_back({"C:\\lab\\MW_DIFF_PAIR_WM_" + std::to_string(i) + "_MEAS_AFTER_REFLOW.S4P",
                     "its through paths look like S31 and S42, so SDD21 is a coupling value; "
                     "convert again with --ports 1,2,3,4"});
  }
  // Capitals as wide as two small letters; alone, the notes take as many lines as a screen of
  // 800 by 600 holds.
  const TextWidth capitalsTwice = [](std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) width += c >= 'A' && c <= 'Z' ? 2 : 1;
    return width;
  };
  const std::vector<FailedFile> failed = {Failed("C:\\lab\\x.s4p", FailureCode::kCannotOpenInput,
                                                 "C:\\lab\\x.s4p", 0, "is a directory")};
  // Alone, the notes need 3 head lines, 30 names, 3 lines of text and 2 of advice, which is
  // exactly 38. The second round adds a failure and allows 44 lines.
  for (const auto& [failures, lines] : {std::pair{std::vector<FailedFile>(), std::size_t{38}},
                                        std::pair{failed, std::size_t{44}}}) {
    const BoxRoom room{capitalsTwice, 52, lines};
    const std::string box = FailureBoxText(40, failures, notes, room);
    const std::vector<std::string> shown = Lines(box);
    EXPECT_LE(shown.size(), room.lines) << box;
    std::set<std::string> named;
    for (const std::string& line : shown) {
      EXPECT_LE(room.measure(line), room.lineWidth) << line;
      // The search is for the capital ending, so the failed file x.s4p is not counted. Collecting
      // the lines in a set also means that two names shortened to the same text would count once
      // and miss the 30.
      if (line.find(".S4P") != std::string::npos) named.insert(line);
    }
    EXPECT_EQ(named.size(), 30u) << box;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "its through paths look like S31 and S42, so"),
              1)
        << box;
    EXPECT_NE(box.find("\nFor a drop: --ports 1,2,3,4 at the end of a"), std::string::npos) << box;
  }
}

// The message is wrapped at spaces to the width of the box, between a fixed first line and fixed
// closing words, and its quotes and commas come through unchanged.
TEST(SwitchFailureBoxText, SaysThatNothingWasConvertedAndWhereToMendTheSwitch) {
  EXPECT_EQ(SwitchFailureBoxText("--ports \"1,2,2,4\": port 2 is named twice; it takes A,B,C,D"),
            "Nothing was converted: a switch is wrong.\n"
            "\n"
            "--ports \"1,2,2,4\": port 2 is named twice; it takes\n"
            "A,B,C,D\n"
            "\n"
            "Mend it where it is given (a shortcut's target, a\n"
            "batch file) and convert again.");
}

TEST(ShortenInTheMiddle, KeepsBothEndsAndWholeCharacters) {
  struct Case {
    const char* text;
    // The most characters the result may have, the three dots included.
    std::size_t width;
    const char* shortened;
  };
  // A text that just fits comes back unchanged. Otherwise the dots take 3 characters and the end
  // gets more than the start, as it holds the extension: at width 13 the 10 left are split into 4
  // and 6, at width 7 the 4 left into 1 and 3. At width 3 only the dots remain.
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
