#include "run/line_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "failure/failure.h"
#include "failure_of.h"
#include "platform/platform.h"
#include "run/record_row.h"
#include "touchstone/line_kinds.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

// Feeds `input` to `state` in blocks of `block` bytes to its end; the failure, if any.
std::optional<RunFailure> Feed(RunState& state, std::string_view input, std::size_t block) {
  return FailureOf([&] {
    for (std::size_t at = 0; at < input.size(); at += block) {
      ConsumeInput(state, input.substr(at, block));
    }
    FinishInput(state);
  });
}

// The table of `input` as `request` asks for it, fed in blocks of `block` bytes, or the
// failure's full report; with the first cell left empty, if any, on a line of its own.
std::string ConvertTable(std::string_view input, const TableRequest& request,
                         std::size_t block = 1 << 20) {
  RunState state;
  state.inputName = "board.s4p";
  state.reader.settings.pairing = SingleEndedPairing(request);
  const auto failure = Feed(state, input, block);
  std::string result = state.out;
  if (failure) result += FormatFailure(*failure);
  if (!state.emptyCell.empty()) result += "empty: " + state.emptyCell;
  return result;
}

// The rows of `input` fed in blocks of `block` bytes with the pairs `ports`, or the failure's
// full report.
std::string Convert(std::string_view input, std::size_t block = 1 << 20,
                    Ports ports = kDefaultPorts) {
  return ConvertTable(input, TableRequest{{ports}}, block);
}

// S21 = 1 in RI, so -6.02 dB: one record on lines 2 to 5 of this text.
constexpr const char* kRecord =
    "1 0 0 0 0 0 0 0 0\n"
    "1 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0\n";

TEST(ConsumeInput, GivesTheSameRowsForEveryCuttingOfTheInput) {
  const std::string input =
      "\xEF\xBB\xBF! comment\r\n# GHz S RI R 50\r\n"
      "1.5 0 0 0 0 0 0 0 0\r\n0.25 0.5 0 0 0 0 0 0\r0 0 0 0 0 0 0 0\n0 0 0 0 -1.5e-1 0 0 0\r\n"
      "\r\n! between\r\n"
      "2.5 0 0 0 0 0 0 0 0 ! row 1\r\n 1e-1 -2E-1 0 0 0 0 0 0\r\n\t0 0 0 0 0 0 0 0\r\n"
      "0 0 0 0 0 0 0 0";
  const std::string expected = Convert(input);
  ASSERT_EQ(expected,
            "1500000000,-11.8708664335714\r\n"
            "2500000000,-19.0308998699194\r\n");
  for (std::size_t block = 1; block <= input.size(); ++block) {
    ASSERT_EQ(Convert(input, block), expected) << "blocks of " << block;
  }
}

TEST(ConsumeInput, CountsPhysicalLinesForEveryKindOfLineEnd) {
  // CR LF, LF and a lone CR each end one line; the failure is on line 6.
  const std::string input = "!\r\n# GHz S RI\n!\r\r\n1 0 0 0 0 0 0 0 0\r\n0 x";
  for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
    EXPECT_EQ(Convert(input, block),
              "failure 12: type mismatch: board.s4p line 6: \"x\" is not a number");
  }
}

TEST(ConsumeInput, ReportsFailuresAtTheLineThatCompletesTheRecord) {
  struct Case {
    std::string input;
    std::string result;
  };
  const Case cases[] = {
      {std::string("# Hz S RI\n") + kRecord, "1,-6.02059991327962\r\n"},
      // The option line may come between the lines of a record and still applies to it.
      {std::string("1 0 0 0 0 0 0 0 0\n# kHz S RI\n") + (kRecord + 18),
       "1000,-6.02059991327962\r\n"},
      {kRecord,
       "failure 15: invalid argument: board.s4p line 4: the SDD21 magnitude is zero; "
       "no option line precedes the record"},
      {std::string("# GHz S XY\n") + kRecord,
       "failure 15: invalid argument: board.s4p line 5: the SDD21 magnitude is zero; "
       "line 1 sets the format \"XY\", which is not MA, DB or RI"},
      // A frequency that is no number fails on its own line; one that the unit takes out of
      // range, when its row is written.
      {std::string("# GHz S RI\n") + "x1.0" + (kRecord + 1) + "# GHz S RI\n" + kRecord,
       "failure 12: type mismatch: board.s4p line 2: frequency \"x1.0\" is not a number"},
      {std::string("# GHz S RI\n") + "nan" + (kRecord + 1),
       "failure 12: type mismatch: board.s4p line 2: frequency \"nan\" is not a number"},
      {std::string("# GHz S RI\n") + "1e999" + (kRecord + 1),
       "failure 14: overflow: board.s4p line 2: frequency \"1e999\" is beyond the double range"},
      {std::string("# GHz S RI\n") + "1e300" + (kRecord + 1),
       "failure 14: overflow: board.s4p line 5: frequency \"1e300\" is beyond the double range"},
      {std::string("# GHz S RI\n") + kRecord + "2 0 0 0 0 0 0 0 0\nNaN 0 0 0 0 0 0 0\n",
       "1000000000,-6.02059991327962\r\n"
       "failure 12: type mismatch: board.s4p line 7: \"NaN\" is not a number"},
      {"# GHz S RI\n1 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n",
       "failure 15: invalid argument: board.s4p line 5: the SDD21 magnitude is zero; S21, S41, "
       "S23 and S43 are all zero: the through paths may be S31 and S42 (ports 1-2 in, 3-4 out), "
       "which this pairing reads as isolation"},
      {std::string("# GHz S RI\n") + kRecord + "!\n2 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n",
       "1000000000,-6.02059991327962\r\n"
       "failure 18: incomplete record: board.s4p line 7: the input ends after 2 of the 4 "
       "lines of the record that begins here"},
      // An input with no data at all is no conversion; text of another kind names itself.
      {"", "failure 18: incomplete record: board.s4p: the input holds no frequency point"},
      {"! only a comment\n# GHz S MA\n\n[Version] 2.0",
       "failure 18: incomplete record: board.s4p: the input holds no frequency point"},
      {"# GHz S MA\n1,5 0,1 0,2\n<html>\n",
       "failure 18: incomplete record: board.s4p line 2: the input holds no frequency point; "
       "this line is not Touchstone data: \"1,5 0,1 0,2\""},
      {"\xFF\xFE!\0 \0x\0\r\0\n\0"s,
       "failure 20: unsupported file: board.s4p line 1: the file is UTF-16 text; save it as "
       "ASCII or UTF-8 and convert it again"},
      {"#\0 \0G\0H\0z\0\n\0"s + kRecord,
       "failure 20: unsupported file: board.s4p line 1: the file is UTF-16 text; save it as "
       "ASCII or UTF-8 and convert it again"},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.input), c.result) << c.input;
}

TEST(ConsumeInput, NamesTheLineThatHoldsWhatARecordFailsOn) {
  struct Case {
    std::string input;
    std::string where;  // the report's place and detail, after the failure's name
  };
  const std::string zeros = "0 0 0 0 0 0 0 0\n";
  const std::string head = "[Version] 2.0\n# GHz S MA\n[Number of Ports] 4\n";
  const Case cases[] = {
      // An element's angle or power names its own row's line, in any record.
      {"# GHz S MA\n1 0 0 0 1e308 0 0 0 0\n" + zeros + zeros + zeros,
       "line 2: the angle of S12 is beyond the double range"},
      {"# GHz S MA\n1 0 0 0 0 0 0 0 0\n1 0 0 1e308 0 0 0 0\n" + zeros + zeros,
       "line 3: the angle of S22 is beyond the double range"},
      {"# GHz S DB\n1 0 0 0 0 0 0 0 0\n! a comment between\n" + zeros + "0 0 0 0 7000 0 0 0\n" +
           zeros,
       "line 5: the magnitude of S33 is beyond the double range"},
      {"# GHz S RI\n" + std::string(kRecord) + "# GHz S MA\n2 0 0 0 0 0 0 0 0\n" + zeros + zeros +
           "0 0 0 0 0 0 0 1e308\n",
       "line 10: the angle of S44 is beyond the double range"},
      // A record on one line holds every element there.
      {"# GHz S MA\n1 1 0 0 0 0 0 0 0  1 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0  0 0 0 0 0 1e308 0 0\n",
       "line 2: the angle of S43 is beyond the double range"},
      // In a triangle an element left out is read from its twin's line.
      {head + "[Matrix Format] Lower\n1 0 0\n1 0 0 0\n0 0 0 1e308 0 0\n" + zeros,
       "line 7: the angle of S23 is beyond the double range"},
      {head + "[Matrix Format] Upper\n1 0 0 1 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0\n0 1e308\n",
       "line 8: the angle of S44 is beyond the double range"},
      // What is made of several elements stays on the record's last line.
      {"# GHz S RI\n1 0 0 0 0 0 0 0 0\n1.5e308 0 0 0 0 0 0 0\n" + zeros +
           "-1.5e308 0 0 0 0 0 0 0\n",
       "line 5: the sum of S21, S41, S23 and S43 is beyond the double range"},
      // A format that is none of MA, DB and RI names the option line that set it.
      {"! x\n1 0 0 0 0 0 0 0 0\n# GHz S XY\n" + std::string(kRecord + 18),
       "line 6: the SDD21 magnitude is zero; line 3 sets the format \"XY\", which is not MA, "
       "DB or RI"},
  };
  for (const Case& c : cases) {
    const std::string got = Convert(c.input);
    const std::size_t at = got.find("board.s4p ");
    ASSERT_NE(at, std::string::npos) << got;
    EXPECT_EQ(got.substr(at + 10), c.where) << c.input;
  }
}

// The note on the port numbering that `input` gives, with its figures, or what ends the run.
std::string NoteOf(const std::string& input, Ports ports = kDefaultPorts) {
  RunState state;
  state.inputName = "board.s4p";
  state.reader.settings.pairing = SingleEndedPairing(ports);
  const auto failure = FailureOf([&] {
    ConsumeInput(state, input);
    FinishInput(state);
  });
  if (failure) return FormatFailure(*failure);
  const std::string& note = state.note.text;
  const std::size_t figures = note.find(" is ");
  if (figures == std::string::npos) return note;
  return note.substr(figures + 4, note.find(" for ") - figures - 4);
}

TEST(ConsumeInput, NotesAFirstPointWhoseThroughPathsAreS31AndS42) {
  struct Case {
    const char* what;
    std::string input;
    std::string note;  // "crossed against expected" when the note is written
  };
  // S21, S43, S31 and S42 of the first point; every other element holds `other`.
  const auto point = [](const char* option, const char* s21, const char* s43, const char* s31,
                        const char* s42, const char* other = "0 0") {
    const std::string o = other;
    return std::string(option) + "\n1 " + o + " " + o + " " + o + " " + o + "\n" + s21 + " " + o +
           " " + o + " " + o + "\n" + s31 + " " + o + " " + o + " " + o + "\n" + o + " " + s42 +
           " " + s43 + " " + o + "\n";
  };
  const Case cases[] = {
      {"RI, numbered the other way", point("# GHz S RI", "0.001 0", "0 0.001", "0.6 -0.8", "1 0"),
       "2 against 0.002"},
      {"RI, numbered as read", point("# GHz S RI", "0.6 0.8", "1 0", "0.001 0", "0 0.001"), ""},
      {"MA, ten times exactly", point("# GHz S MA", "0.05 10", "0.04 0", "0.45 -90", "0.45 3"),
       "0.9 against 0.09"},
      {"MA, not quite ten times", point("# GHz S MA", "0.05 10", "0.041 0", "0.45 -90", "0.45 3"),
       ""},
      {"DB, numbered the other way",
       point("# MHz S DB", "-40 0", "-40 0", "0 0", "-6.0206 0", "-90 0"), "1.5 against 0.02"},
      {"DB, crosstalk only", point("# MHz S DB", "-30 0", "-30 0", "-12 0", "-12 0", "-90 0"), ""},
      {"all paths small", point("# GHz S RI", "0.01 0", "0.01 0", "0.2 0", "0.2 0"), ""},
      {"a first point that fails", point("# GHz S MA", "0 0", "0 0", "1 0", "1 1e308"),
       "failure 14: overflow: board.s4p line 5: the angle of S42 is beyond the double range"},
      {"all zero", point("# GHz S RI", "0 0", "0 0", "0 0", "0 0"),
       "failure 15: invalid argument: board.s4p line 5: the SDD21 magnitude is zero; S21, S41, "
       "S23 and S43 are all zero: the through paths may be S31 and S42 (ports 1-2 in, 3-4 out), "
       "which this pairing reads as isolation"},
      // Only the first point counts.
      {"a later point numbered the other way",
       point("# GHz S RI", "1 0", "1 0", "0 0", "0 0") +
           point("", "0.001 0", "0.001 0", "1 0", "1 0").substr(1),
       ""},
      // A triangle holds S31 and S42, or their twins S13 and S24.
      {"a lower triangle",
       "[Version] 2.0\n# GHz S RI\n[Number of Ports] 4\n[Matrix Format] Lower\n1 0 0\n0.01 0 0 0\n"
       "1 0 0 0 0 0\n0 0 1 0 0 0 0 0\n",
       "2 against 0.01"},
      {"an upper triangle",
       "[Version] 2.0\n# GHz S RI\n[Number of Ports] 4\n[Matrix Format] Upper\n"
       "1 0 0 0.01 0 1 0 0 0\n0 0 0 0 1 0\n0 0 0 0\n0 0\n",
       "2 against 0.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoteOf(c.input), c.note) << c.what;
  // The whole note names the file and says what to do.
  const std::string note = [&] {
    RunState state;
    state.inputName = "board.s4p";
    ConsumeInput(state, cases[0].input);
    return FormatNote(state.note);
  }();
  EXPECT_EQ(note,
            "note: board.s4p: the through paths look like S31 and S42 (ports 1 and 2 at one end, "
            "3 and 4 at the other); |S31| + |S42| is 2 against 0.002 for |S21| + |S43| at the "
            "first point, so this SDD21 is a coupling value: convert again with --ports 1,2,3,4 "
            "for the insertion loss");
}

// One point of a four-port whose ends are ports 1 and 3, 2 and 4, or (`swapped`, ports 2 and 3
// renumbered) 1 and 2, 3 and 4: through paths `t`, far-end coupling `x`, near-end coupling `n`
// and reflections `r`, each a pair as the format writes it.
std::string NetworkPoint(const char* option, bool swapped, const char* t, const char* x,
                         const char* n, const char* r = "0 0") {
  const char* m[5][5] = {};
  for (int i = 1; i <= 4; ++i) m[i][i] = r;
  const auto both = [&](int row, int column, const char* value) {
    m[row][column] = m[column][row] = value;
  };
  both(2, 1, t);
  both(4, 3, t);
  both(4, 1, x);
  both(2, 3, x);
  both(3, 1, n);
  both(4, 2, n);
  const int renumbered[5] = {0, 1, swapped ? 3 : 2, swapped ? 2 : 3, 4};
  std::string text = std::string(option) + "\n1";
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 4; ++column) {
      text += std::string(" ") + m[renumbered[row]][renumbered[column]];
    }
    text += "\n";
  }
  return text;
}

// A row at 1 GHz with `decibels`: exactly on Linux; on Windows, whose cos, sin, pow and log are
// its own, to within a few units in the last place.
void ExpectRow(const std::string& row, const std::string& decibels, const std::string& what) {
#ifdef _WIN32
  ASSERT_EQ(row.substr(0, 11), "1000000000,") << what;
  EXPECT_NEAR(std::stod(row.substr(11)), std::stod(decibels),
              std::fabs(std::stod(decibels)) * 1e-13)
      << what;
#else
  EXPECT_EQ(row, "1000000000," + decibels + "\r\n") << what;
#endif
}

TEST(ConsumeInput, ReadsThePairsNamedOnAFileNumberedEitherWay) {
  struct Format {
    const char* option;
    const char *t, *x, *n, *r;
    const char* through;   // SDD21 of the pairs that match the numbering
    const char* coupling;  // SDD21 of the other pairs
    const char* figures;   // the note's "crossed against expected"
  };
  const Format formats[] = {
      {"# GHz S MA", "0.9 -30", "0.05 60", "0.02 100", "0.1 0", "-0.901766460700358",
       "-28.6394218123685", "1.8 against 0.04"},
      {"# GHz S DB", "-1 -30", "-26 60", "-34 100", "-20 0", "-0.986288230790829",
       "-28.6078087235516", "1.78 against 0.0399"},
      {"# GHz S RI", "0.8 -0.3", "0.04 0.02", "0.01 -0.01", "0.1 0", "-1.67491087293764",
       "-27.4472749489669", "1.71 against 0.0283"},
  };
  const Ports otherWay{1, 2, 3, 4};
  for (const Format& f : formats) {
    for (const bool swapped : {false, true}) {
      const std::string input = NetworkPoint(f.option, swapped, f.t, f.x, f.n, f.r);
      for (const Ports ports : {kDefaultPorts, otherWay}) {
        const bool matches = swapped == (ports == otherWay);
        const std::string what = std::string(f.option) + (swapped ? ", 1,2 / 3,4" : ", 1,3 / 2,4") +
                                 (ports == otherWay ? ", --ports 1,2,3,4" : ", default");
        ExpectRow(Convert(input, 1 << 20, ports), matches ? f.through : f.coupling, what);
        // Numbered the other way and read with the other pairs, the same elements in the same
        // order: the same bytes.
        EXPECT_EQ(Convert(input, 1 << 20, ports),
                  Convert(NetworkPoint(f.option, !swapped, f.t, f.x, f.n, f.r), 1 << 20,
                          ports == otherWay ? kDefaultPorts : otherWay))
            << what;
        // The note names the pairs that give the insertion loss.
        RunState state;
        state.inputName = "board.s4p";
        state.reader.settings.pairing = SingleEndedPairing(ports);
        ConsumeInput(state, input);
        const std::string advice = std::string(
                                       "so this SDD21 is a coupling value: convert again "
                                       "with --ports ") +
                                   (ports == otherWay ? "1,3,2,4" : "1,2,3,4") +
                                   " for the insertion loss";
        EXPECT_EQ(state.note.text.empty(), matches) << what;
        if (!matches) {
          EXPECT_EQ(NoteOf(input, ports), f.figures) << what;
          EXPECT_NE(state.note.text.find(advice), std::string::npos)
              << what << ": " << state.note.text;
        }
      }
    }
  }
  // The note on a point whose through paths are the other way's, read with `pairing`.
  const auto otherWayNote = [](const Pairing& pairing) {
    RunState state;
    state.inputName = "board.s4p";
    state.reader.settings.pairing = pairing;
    ConsumeInput(state, NetworkPoint("# GHz S RI", false, "0.8 -0.3", "0.04 0.02", "0.01 -0.01"));
    return FormatNote(state.note);
  };
  // The other pairs' note names their elements and ends.
  EXPECT_EQ(otherWayNote(SingleEndedPairing(otherWay)),
            "note: board.s4p: the through paths look like S21 and S43 (ports 1 and 3 at one end, "
            "2 and 4 at the other); |S21| + |S43| is 1.71 against 0.0283 for |S31| + |S42| at "
            "the first point, so this SDD21 is a coupling value: convert again with --ports "
            "1,3,2,4 for the insertion loss");
  // A table without SDD21 is told of its pairs.
  EXPECT_EQ(otherWayNote(SingleEndedPairing(TableRequest{{otherWay}, {TermAt(0), TermAt(15)}})),
            "note: board.s4p: the through paths look like S21 and S43 (ports 1 and 3 at one end, "
            "2 and 4 at the other); |S21| + |S43| is 1.71 against 0.0283 for |S31| + |S42| at "
            "the first point, so these pairs are not one at each end: convert again with --ports "
            "1,3,2,4");
  // The failure box's brief note names the same switch.
  EXPECT_EQ(PortNumberingBrief("board.s4p", kDefaultPorts).file, "board.s4p");
  EXPECT_EQ(PortNumberingBrief("board.s4p", kDefaultPorts).text,
            "its through paths look like S31 and S42, so SDD21 is a coupling value; "
            "convert again with --ports 1,2,3,4");
  EXPECT_EQ(PortNumberingBrief("board.s4p", otherWay).text,
            "its through paths look like S21 and S43, so SDD21 is a coupling value; "
            "convert again with --ports 1,3,2,4");
  // Coupling terms that cancel exactly fail; with strong through paths the other way, the
  // failure names the pairs to convert with.
  const std::string cancelling = NetworkPoint("# GHz S RI", true, "0.8 -0.3", "0 0", "0 0");
  EXPECT_EQ(Convert(cancelling),
            "failure 15: invalid argument: board.s4p line 5: the SDD21 magnitude is zero; S21, "
            "S41, S23 and S43 are all zero: the through paths may be S31 and S42 (ports 1-2 in, "
            "3-4 out), which this pairing reads as isolation; convert again with --ports 1,2,3,4 "
            "for the insertion loss");
  EXPECT_EQ(Convert(NetworkPoint("# GHz S MA", false, "0.8 -30", "0.01 10", "0.01 10"), 1 << 20,
                    otherWay),
            "failure 15: invalid argument: board.s4p line 5: the SDD21 magnitude is zero; convert "
            "again with --ports 1,3,2,4 for the insertion loss");
  EXPECT_EQ(Convert(cancelling, 1 << 20, otherWay), "1000000000,-1.36677139879544\r\n");
}

// One RI point whose every element has a modulus of its own: Src = 0.rc + j rc / 100.
std::string DistinctPoint() {
  std::string text = "1";
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 4; ++column) {
      char pair[32];
      std::snprintf(pair, sizeof pair, " 0.%d%d %.2f", row, column, row * column / 100.0);
      text += pair;
    }
    text += "\n";
  }
  return text;
}

// The decibels of the element each case takes: |Src| of DistinctPoint.
constexpr const char* kS21 = "1000000000,-13.5163998901907\r\n";
constexpr const char* kS12 = "1000000000,-18.2973828460504\r\n";
constexpr const char* kS43 = "1000000000,-7.00492701299512\r\n";
constexpr const char* kS31 = "1000000000,-10.1322826573375\r\n";
// SDD21 of the same point read single-ended, ports 1,3 in and 2,4 out.
constexpr const char* kSingleEnded = "1000000000,-33.9794000867204\r\n";

TEST(ConsumeInput, ReadsTheElementThatMixedModeOrderDeclares) {
  struct Case {
    const char* order;
    Ports ports;
    std::string result;
  };
  const std::string unsupported = "failure 20: unsupported file: board.s4p line 4: ";
  const Case cases[] = {
      {"D1,3 D2,4 C1,3 C2,4", kDefaultPorts, kS21},
      {"d3,1 d4,2 c3,1 c4,2", kDefaultPorts, kS21},  // either polarity, either case
      {"D2,4 D1,3 C2,4 C1,3", kDefaultPorts, kS12},
      {"C1,3 C2,4 D1,3 D2,4", kDefaultPorts, kS43},
      {"D2,1 D4,3 C2,1 C4,3", {1, 2, 3, 4}, kS21},
      {"  D2,1\tD4,3 C2,1 C4,3 ! the pairs", {2, 1, 4, 3}, kS21},
      {"D2,1 D4,3 C2,1 C4,3", kDefaultPorts,
       unsupported + "[Mixed-Mode Order] \"D2,1 D4,3 C2,1 C4,3\" holds no differential mode of "
                     "the pairs asked for, 1,3 in and 2,4 out; convert again with --ports 1,2,3,4"},
      {"D1,2 C1,2 S3 S4", kDefaultPorts,
       unsupported + "[Mixed-Mode Order] \"D1,2 C1,2 S3 S4\" holds no differential mode of the "
                     "pairs asked for, 1,3 in and 2,4 out"},
      {"D1,3 D2,4 C1,3", kDefaultPorts,
       unsupported + "[Mixed-Mode Order] \"D1,3 D2,4 C1,3\" is not four different descriptors "
                     "Dx,y, Cx,y or Sx of ports 1 to 4"},
      {"D1,3 D2,4 C1,3 C2,4 S1", kDefaultPorts,
       unsupported + "[Mixed-Mode Order] \"D1,3 D2,4 C1,3 C2,4 S1\" is not four different "
                     "descriptors Dx,y, Cx,y or Sx of ports 1 to 4"},
      {"D1,3 D1,3 C1,3 C2,4", kDefaultPorts,
       unsupported + "[Mixed-Mode Order] \"D1,3 D1,3 C1,3 C2,4\" is not four different "
                     "descriptors Dx,y, Cx,y or Sx of ports 1 to 4"},
      {"D1,1 D2,4 X1,3 S5", kDefaultPorts,
       unsupported + "[Mixed-Mode Order] \"D1,1 D2,4 X1,3 S5\" is not four different "
                     "descriptors Dx,y, Cx,y or Sx of ports 1 to 4"},
      {"", kDefaultPorts,
       unsupported + "[Mixed-Mode Order] \"\" is not four different descriptors Dx,y, Cx,y or "
                     "Sx of ports 1 to 4"},
  };
  for (const Case& c : cases) {
    const std::string input =
        "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 4\n"
        "[Mixed-Mode Order] " +
        std::string(c.order) + "\n" + DistinctPoint();
    EXPECT_EQ(Convert(input, 1 << 20, c.ports), c.result) << c.order;
  }
  // In a triangle, the element a mixed-mode order names stands where the triangle holds it.
  EXPECT_EQ(Convert("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 4\n[Matrix Format] Upper\n"
                    "[Mixed-Mode Order] D1,3 D2,4 C1,3 C2,4\n"
                    "1 0.1 0 0.21 0.02 0 0 0 0\n0.3 0 0 0 0 0\n0.1 0 0 0\n0.1 0\n"),
            kS21);
  // After the data has begun, the order can no longer apply to every point.
  EXPECT_EQ(Convert("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 4\n" + DistinctPoint() +
                    "[Mixed-Mode Order] D1,3 D2,4 C1,3 C2,4\n"),
            std::string(kSingleEnded) +
                "failure 20: unsupported file: board.s4p line 8: [Mixed-Mode Order] comes after "
                "data; it must come before them");
}

TEST(ConsumeInput, ReadsEachTermAsTheElementThatMixedModeOrderDeclares) {
  // SDD11, SDD21, SDC21 and SCD21, each with its phase.
  const TableRequest request{{kDefaultPorts}, {TermAt(0), kSdd21, TermAt(6), TermAt(10)}, true};
  struct Case {
    const char* order;
    std::string result;
  };
  const Case cases[] = {
      // S11, S21, S23 and S41 of the file.
      {"D1,3 D2,4 C1,3 C2,4",
       "1000000000,-19.1364016932525,5.19442890773481,-13.5163998901907,5.44033203100551,"
       "-12.4795155218056,14.6208739886317,-7.70318157682324,5.5721978039638\r\n"},
      // The input pair of the other polarity turns SDD21 and SCD21 by half a turn; SDD11 turns
      // twice, and SDC21's common mode has no polarity.
      {"D3,1 D2,4 C1,3 C2,4",
       "1000000000,-19.1364016932525,5.19442890773481,-13.5163998901907,-174.559667968994,"
       "-12.4795155218056,14.6208739886317,-7.70318157682324,-174.427802196036\r\n"},
      {"D1,3 D2,4 S1 S3",
       "failure 20: unsupported file: board.s4p line 4: [Mixed-Mode Order] \"D1,3 D2,4 S1 S3\" "
       "holds no common mode of the pair 1,3, which SDC21 of the pairs 1,3 in and 2,4 out "
       "needs"},
  };
  for (const Case& c : cases) {
    const std::string input =
        "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 4\n"
        "[Mixed-Mode Order] " +
        std::string(c.order) + "\n" + DistinctPoint();
    EXPECT_EQ(ConvertTable(input, request), c.result) << c.order;
  }
  // Without a format no term has a value, whichever are asked.
  EXPECT_EQ(ConvertTable(DistinctPoint(), request),
            "failure 15: invalid argument: board.s4p line 4: every term's magnitude is zero; no "
            "option line precedes the record");
}

// The analyser's block as it writes it, over four comment lines.
constexpr const char* kMixedModeBlock =
    "!S4P File: Measurements: <Sdd11,Sdc11,Sdd12,Sdc12>,\n"
    "!<Scd11,Scc11,Scd12,Scc12>,\n"
    "!<Sdd21,Sdc21,Sdd22,Sdc22>,\n"
    "!<Scd21,Scc21,Scd22,Scc22>:\n";

TEST(ConsumeInput, ReadsTheElementsThatTheCommentsBeforeTheOptionLineDeclare) {
  struct Case {
    const char* what;
    std::string comments;
    std::string result;
  };
  const std::string unsupported = "failure 20: unsupported file: board.s4p line ";
  const Case cases[] = {
      {"mixed-mode, over four lines", kMixedModeBlock, kS31},
      {"mixed-mode, on one line, spaced",
       "! Measurements:  <Sdd11, Sdc11, Sdd12, Sdc12>, <Scd11, Scc11, Scd12, Scc12>, "
       "<Scc21, Sdc21, Sdd22, Sdd21>, <Scd21, Sdd12, Scd22, Scc22> :  ! end\n",
       "1000000000,-8.86056647693163\r\n"},
      {"single-ended in the usual order",
       "!S4P File: Measurements: <S11,S12,S13,S14>,\n!<S21,S22,S23,S24>,\n!<S31,S32,S33,S34>,\n"
       "!<S41,S42,S43,S44>:\n",
       kSingleEnded},
      {"after the option line, only a comment", "", kSingleEnded},
      {"the word in another comment", "! Measurements: 16 averages, IF 1 kHz\n", kSingleEnded},
      {"single-ended in another order",
       "! Measurements: <S11,S21,S31,S41>, <S12,S22,S32,S42>, <S13,S23,S33,S43>, "
       "<S14,S24,S34,S44>:\n",
       unsupported +
           "1: the comments' Measurements block names its elements in another order or of "
           "several kinds, from \"<S11,S21,S31,S41>, <S12,S22,S32,S42>, <S13,S23,S33,S43>, "
           "<S1...\"; only S11 to S44 row by row, or mixed-mode elements alone, can be read"},
      {"names of another kind",
       "! Measurements: <Y11,Y12,Y13,Y14>, <Y21,Y22,Y23,Y24>, <Y31,Y32,Y33,Y34>, "
       "<Y41,Y42,Y43,Y44>:\n",
       unsupported + "1: the comments' Measurements block names \"Y11\", which is neither a "
                     "single-ended element S11 to S44 nor a mixed-mode one (Sdd, Sdc, Scd or "
                     "Scc with logical ports 1 and 2)"},
      {"mixed-mode without Sdd21",
       "! Measurements: <Sdd11,Sdc11,Sdd12,Sdc12>, <Scd11,Scc11,Scd12,Scc12>, "
       "<Sdd22,Sdc21,Sdd22,Sdc22>, <Scd21,Scc21,Scd22,Scc22>:\n",
       unsupported + "1: the comments' Measurements block declares mixed-mode data without "
                     "Sdd21: \"<Sdd11,Sdc11,Sdd12,Sdc12>, <Scd11,Scc11,Scd12,Scc12>, <Sdd22...\""},
      {"three names in a row",
       "! Measurements: <Sdd11,Sdc11,Sdd12>, <Scd11,Scc11,Scd12,Scc12>, "
       "<Sdd21,Sdc21,Sdd22,Sdc22>, <Scd21,Scc21,Scd22,Scc22>:\n",
       unsupported + "1: the comments' Measurements block \"<Sdd11,Sdc11,Sdd12>, "
                     "<Scd11,Scc11,Scd12,Scc12>, <Sdd21,Sdc21...\" cannot be read; it names the "
                     "16 elements row by row, as <S11,S12,S13,S14>, and so on to a closing \":\""},
      {"not closed before the option line",
       "!S4P File: Measurements: <Sdd11,Sdc11,Sdd12,Sdc12>,\n!<Scd11,Scc11,Scd12,Scc12>,\n",
       unsupported + "3: the comments' Measurements block \"<Sdd11,Sdc11,Sdd12,Sdc12>,<Scd11,"
                     "Scc11,Scd12,Scc12>,\" has no closing \":\" before the option line"},
  };
  for (const Case& c : cases) {
    const std::string input = c.comments + "# GHz S RI R 50\n" +
                              (c.comments.empty() ? std::string(kMixedModeBlock) : "") +
                              DistinctPoint();
    // Whatever the cutting of the input, a cut comment declares what it would whole.
    for (std::size_t block = 1; block <= input.size(); block += block < 40 ? 1 : 13) {
      ASSERT_EQ(Convert(input, block), c.result) << c.what << ", blocks of " << block;
    }
  }
  // The note says which element was taken, and that other pairs asked for could not apply.
  for (const Ports ports : {kDefaultPorts, Ports{1, 2, 3, 4}}) {
    RunState state;
    state.inputName = "board.s4p";
    state.reader.settings.pairing = SingleEndedPairing(ports);
    ConsumeInput(state, kMixedModeBlock + std::string("# GHz S RI R 50\n") + DistinctPoint());
    FinishInput(state);
    EXPECT_EQ(state.out, kS31);
    EXPECT_EQ(state.note.text, "");
    EXPECT_EQ(
        FormatNote(MixedModeNote(state.reader, state.inputName)),
        std::string("note: board.s4p: the comments before the option line declare "
                    "mixed-mode data; SDD21 is their Sdd21, S31 of the file (row 3, column 1)") +
            (ports == kDefaultPorts
                 ? ""
                 : "; --ports 1,2,3,4 does not apply to the analyser's logical ports"));
  }
}

TEST(ConsumeInput, ReadsAnIndentedOptionLine) {
  EXPECT_EQ(Convert(std::string(" \t# kHz S RI ! indented\n") + kRecord),
            "1000,-6.02059991327962\r\n");
}

TEST(ConsumeInput, ReadsTouchstoneTwoKeywords) {
  const std::string row = "1000000000,-6.02059991327962\r\n";
  const std::string head = "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 4\n";
  struct Case {
    std::string input;
    std::string result;
  };
  const Case cases[] = {
      {head +
           "[Number of Frequencies] 1\n[Reference] 50 50 ! two\n! a comment between\n50.0 5e1\n"
           "[Matrix Format] Full\n[Network Data]\n" +
           kRecord + "[End]\nanything at all\n",
       row},
      {"  [version]  2.1\n[NUMBER  OF\tPORTS] 4\n# GHz S RI\n" + std::string(kRecord), row},
      {head + "[Matrix Format] Lower\n[Network Data]\n1 0 0\n1 0 0 0\n0 0 0 0 0 0\n"
              "0 0 0 0 0 0 0 0\n",
       row},
      {head + "[Matrix Format] upper\n[Network Data]\n1 0 0 1 0 0 0 0 0\n0 0 0 0 0 0\n"
              "0 0 0 0\n0 0\n",
       row},
      {head + "[Begin Information]\n1 2 3 4 5 6 7 8\n[Version] 9\n[End Information]\n" + kRecord,
       row},
      {head + "[Two-Port Data Order] 12_21\n[Number of Noise Frequencies] 2\n[Anything] 1.5\n" +
           kRecord + "[Noise Data]\n2 0.5 0.2 0.3 0.1\n",
       row},
      {"[Version] 1.1\n",
       "failure 20: unsupported file: board.s4p line 1: Touchstone version "
       "\"1.1\" cannot be read; versions 1, 2.0 and 2.1 can"},
      {"[Version] 2.0\n[Number of Ports] 2\n",
       "failure 20: unsupported file: board.s4p line 2: a two-port file; Tarnwick needs four "
       "ports or more"},
      {"[Version] 2.0\n[Number of Ports] 1\n",
       "failure 20: unsupported file: board.s4p line 2: a one-port file; Tarnwick needs four "
       "ports or more"},
      {"[Version] 2.0\n[Number of Ports] 0\n",
       "failure 20: unsupported file: board.s4p line 2: the file describes 0 ports; Tarnwick "
       "needs four ports or more"},
      {"[Version] 2.0\n[Number of Ports] 100\n",
       "failure 20: unsupported file: board.s4p line 2: the file describes 100 ports; Tarnwick "
       "needs at most 99"},
      {"[Number of Ports] four\n",
       "failure 12: type mismatch: board.s4p line 1: [Number of Ports] \"four\" is not a count"},
      {head + "[Number of Frequencies] 2\n" + kRecord,
       row + "failure 18: incomplete record: board.s4p: [Number of Frequencies] is 2, but the "
             "input holds 1 frequency point"},
      {head + "[Reference] 50 75\n0.01 0.01\n",
       "failure 20: unsupported file: board.s4p line 5: the ports' reference impedances differ "
       "(50, 75, 0.01, 0.01 ohms); (S21 - S41 - S23 + S43) / 2 is the differential insertion "
       "loss only when all four ports share one reference impedance"},
      {head + "[Reference] 50\n[Network Data]\n",
       "failure 17: too few values: board.s4p line 5: [Reference] holds 1 value before this "
       "line; a four-port file needs 4"},
      {head + "[Reference] 50 50 50 50 50\n",
       "failure 13: index out of range: board.s4p line 4: \"50\" is a fifth [Reference] value; "
       "a four-port file has four"},
      {head + "[Reference]\nx\n",
       "failure 12: type mismatch: board.s4p line 5: \"x\" is not a number"},
      // The layout may be said again inside a record, but not changed there.
      {head + "1 0 0 0 0 0 0 0 0\n[Matrix Format] full\n" + (kRecord + 18), row},
      {head + "1 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n[Matrix Format] Upper\n0 0 0 0\n0 0\n",
       "failure 17: too few values: board.s4p line 6: [Matrix Format] changes after 2 of the 4 "
       "lines of a record; it must come before the data"},
      {head + "[Matrix Format] Diagonal\n",
       "failure 20: unsupported file: board.s4p line 4: matrix format \"Diagonal\" is not Full, "
       "Lower or Upper"},
      {head + "[Mixed-Mode Order] D2,1 D4,3 C2,1 C4,3\n",
       "failure 20: unsupported file: board.s4p line 4: [Mixed-Mode Order] \"D2,1 D4,3 C2,1 "
       "C4,3\" holds no differential mode of the pairs asked for, 1,3 in and 2,4 out; convert "
       "again with --ports 1,2,3,4"},
  };
  for (const Case& c : cases) {
    // The fast path must not take a line that a keyword has given another meaning.
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, c.input.size()}) {
      EXPECT_EQ(Convert(c.input, block), c.result) << c.input << "blocks of " << block;
    }
  }
}

// The rows of `input`, a file of `filePorts` ports by its name, read with the pairs `ports` where
// the user names them, or the failure's full report; in blocks of 1, 7 and all bytes, which
// must agree.
std::string ConvertWide(const std::string& input, int filePorts, std::optional<Ports> ports) {
  std::string result;
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, input.size()}) {
    RunState state;
    state.inputName = "board.s6p";
    state.reader.settings.pairing = SingleEndedPairing(ports.value_or(kDefaultPorts));
    state.reader.declared.portsNamed = ports.has_value();
    SetPortCount(state.reader, filePorts);
    const auto failure = Feed(state, input, block);
    const std::string got = state.out + (failure ? FormatFailure(*failure) : "");
    if (block != 1) {
      EXPECT_EQ(got, result) << input << "blocks of " << block;
    }
    result = got;
  }
  return result;
}

// A point of `ports` ports in RI: the elements `ones` 1, every other 0, its rows in `matrix`,
// on lines of `pairsPerLine` pairs each row beginning a line, or all on one line for 0.
std::string WidePoint(int ports, std::initializer_list<Element> ones, int pairsPerLine = 4,
                      MatrixFormat matrix = MatrixFormat::kFull) {
  std::string text = "1";
  for (int row = 1; row <= ports; ++row) {
    const int first = matrix == MatrixFormat::kUpper ? row : 1;
    const int last = matrix == MatrixFormat::kLower ? row : ports;
    for (int column = first; column <= last; ++column) {
      if (pairsPerLine != 0 && column != first && (column - first) % pairsPerLine == 0) {
        text += "\n";
      }
      bool one = false;
      for (const Element e : ones) one = one || (e.row == row && e.column == column);
      text += one ? " 1 0" : " 0 0";
    }
    if (pairsPerLine != 0) text += "\n";
  }
  return pairsPerLine == 0 ? text + "\n" : text;
}

// An analyser's Measurements block of mixed-mode names of `logical` logical ports, in the order
// analysers write them: each logical port's differential mode, then its common mode.
std::string MixedModeBlock(int logical) {
  std::string block = "! Measurements: ";
  for (int row = 0; row < 2 * logical; ++row) {
    block += row == 0 ? "<" : ",\n! <";
    for (int column = 0; column < 2 * logical; ++column) {
      block += std::string(column == 0 ? "" : ",") + "S" + (row % 2 == 0 ? "d" : "c") +
               (column % 2 == 0 ? "d" : "c") + std::to_string(row / 2 + 1) +
               std::to_string(column / 2 + 1);
    }
    block += ">";
  }
  return block + ":\n";
}

TEST(ConsumeInput, ReadsFilesOfMorePortsByTheirOwnCountAndLayout) {
  const std::string row = "1000000000,-6.02059991327962\r\n";
  const std::string one = "# GHz S RI\n";
  const std::string two = "[Version] 2.0\n# GHz S RI\n[Number of Ports] 6\n";
  const Ports lane{1, 2, 5, 6};
  const Element s51 = ElementOf(5, 1);
  // Through paths 1-4, 2-5 and 3-6 both ways.
  const std::initializer_list<Element> lanes = {ElementOf(4, 1), ElementOf(1, 4), ElementOf(5, 2),
                                                ElementOf(2, 5), ElementOf(6, 3), ElementOf(3, 6)};
  const std::string refused = "failure 20: unsupported file: board.s6p: ";
  const std::string advice =
      "a 6-port file has no default pairs; name the ports of one lane with --ports A,B,C,D "
      "(ports 1 to 6), the input pair A (+), B (-) and the output pair C (+), D (-)";
  struct Case {
    std::string input;
    int filePorts;
    std::optional<Ports> ports;
    std::string result;
  };
  const Case cases[] = {
      // Touchstone 1: four pairs a line, each row on a line of its own, or a row on one line.
      {one + WidePoint(6, {s51}), 6, lane, row},
      {one + WidePoint(6, {s51}, 6), 6, lane, row},
      {one + WidePoint(6, {ElementOf(1, 5)}), 6, Ports{5, 6, 1, 2}, row},
      {one + WidePoint(6, {s51}), 6, Ports{2, 1, 6, 5}, row},
      {one + WidePoint(6, {s51}) + WidePoint(6, {ElementOf(1, 5)}), 6, Ports{5, 6, 1, 2},
       "failure 15: invalid argument: board.s6p line 13: the SDD21 magnitude is zero; S15, S25, "
       "S16 and S26 are all zero: the through paths may be S65 and S21 (ports 5-1 in, 6-2 out), "
       "which this pairing reads as isolation"},
      // Touchstone 2: the values run on anywhere, the frequency alone on a line too.
      {two + WidePoint(6, {s51}, 0), 8, lane, row},
      {two + "1\n" + (WidePoint(6, {s51}, 0).substr(2)), 8, lane, row},
      {two + "[Matrix Format] Lower\n" + WidePoint(6, {s51}, 2, MatrixFormat::kLower), 6, lane,
       row},
      {two + "[Matrix Format] Upper\n" + WidePoint(6, {ElementOf(1, 5)}, 0, MatrixFormat::kUpper),
       6, lane, row},
      {two + "[Reference] 50 50 50\n50 50 50\n" + WidePoint(6, {s51}), 6, lane, row},
      // Pairs of any ports of a file of up to 99.
      {"[Version] 2.0\n# GHz S RI\n[Number of Ports] 99\n" + WidePoint(99, {ElementOf(98, 97)}, 0),
       4, Ports{97, 3, 98, 99}, row},
      // Mixed-mode declarations of the file's own size: the file's element (2, 1), 1, is the
      // SDD21 of the pairs 1,2 and 3,4; an analyser's names in the usual order change nothing.
      {two + "[Mixed-Mode Order] D1,2 D3,4 C1,2 C3,4 S5 S6\n" + WidePoint(6, {ElementOf(2, 1)}), 6,
       Ports{1, 2, 3, 4}, "1000000000,0\r\n"},
      {two + "[Mixed-Mode Order] D1,2 D3,4 C1,2 C3,4 S5\n", 6, Ports{1, 2, 3, 4},
       "failure 20: unsupported file: board.s6p line 4: [Mixed-Mode Order] \"D1,2 D3,4 C1,2 C3,4 "
       "S5\" is not 6 different descriptors Dx,y, Cx,y or Sx of ports 1 to 6"},
      {"! Measurements: <S11,S12,S13,S14,S15>, <S21,S22,S23,S24,S25>,\n"
       "! <S31,S32,S33,S34,S35>, <S41,S42,S43,S44,S45>, <S51,S52,S53,S54,S55>:\n" +
           one + WidePoint(5, {ElementOf(5, 1)}),
       5, Ports{1, 2, 5, 3}, row},
      {"! Measurements: <S11,S12,S13,S14,S15>, <S21,S22,S23,S24,S25>,\n"
       "! <S31,S32,S33,S34,S35>, <S41,S42,S43,S44,S45>, <Sdd11,S52,S53,S54,S55>:\n" +
           one + WidePoint(5, {ElementOf(5, 1)}),
       5, Ports{1, 2, 5, 3},
       "failure 20: unsupported file: board.s6p line 2: the comments' Measurements block names "
       "\"Sdd11\", which is neither a single-ended element of a 5-port file nor a mixed-mode one "
       "of its logical ports 1 to 2"},
      // Mixed-mode names of three logical ports: Sdd21 is row 3, pair 1.
      {MixedModeBlock(3) + one + WidePoint(6, {ElementOf(3, 1)}), 6, Ports{1, 2, 3, 4},
       "1000000000,0\r\n"},
      {MixedModeBlock(3) + one + WidePoint(6, {ElementOf(3, 1)}), 6, std::nullopt,
       "1000000000,0\r\n"},
      // Bad input, by the file's own size.
      {one + WidePoint(6, {s51}, 0), 6, lane,
       "failure 13: index out of range: board.s6p line 2: \"0\" would be value 13 of row 1; a "
       "matrix row of a 6-port file holds 12 values, and each row begins a line"},
      {two + WidePoint(6, {s51}, 0).substr(0, 145) + " 0\n", 6, lane,
       "failure 13: index out of range: board.s6p line 4: \"0\" is one value too many; a record "
       "of a 6-port file holds 72 values (6 rows of 6 pairs)"},
      {one + WidePoint(6, {s51}).substr(0, 60), 6, lane,
       "failure 18: incomplete record: board.s6p line 2: the input ends after 27 of the 72 "
       "values of the record that begins here; a record of a 6-port file holds 72 values (6 "
       "rows of 6 pairs)"},
      {one + "1 0 0 0 0 0 0 0 0\n0 0 0 x\n", 6, lane,
       "failure 12: type mismatch: board.s6p line 3: \"x\" is not a number"},
      {one + "1 0 0 0 0 0 0 0 0\n0 0 0 1e999\n", 6, lane,
       "failure 14: overflow: board.s6p line 3: \"1e999\" is beyond the double range"},
      {two + "[Reference] 50 50 50 50 50 75\n", 6, lane,
       "failure 20: unsupported file: board.s6p line 4: the ports' reference impedances differ "
       "(50, 50, 50, 50, 50, 75 ohms); (S51 - S61 - S52 + S62) / 2 is the differential "
       "insertion loss only when all 6 ports share one reference impedance"},
      {two + "[Reference] 50 50 50 50 50 50 50\n", 6, lane,
       "failure 13: index out of range: board.s6p line 4: \"50\" is [Reference] value 7; a "
       "6-port file has 6"},
      // No pairs named: refused at the first point, naming a lane where its paths show one.
      {one + WidePoint(6, lanes), 6, std::nullopt,
       refused + advice +
           ": at the first point the through paths pair port 1 with 4 and 2 with 5, so convert "
           "with --ports 1,2,4,5 for the lane of ports 1, 2, 4 and 5" +
           std::string(SwitchPlace())},
      {one + WidePoint(6, {s51}), 6, std::nullopt,
       refused + advice +
           "; the through paths of its first point show no lane, so see which ports pair in the "
           "file's comments or its maker's notes" +
           std::string(SwitchPlace())},
      {one + WidePoint(6, {s51}), 6, Ports{1, 2, 7, 8},
       refused + "--ports 1,2,7,8 names port 7, but this is a 6-port file, of ports 1 to 6"},
      {one + WidePoint(6, {s51}), 4, lane,
       "failure 20: unsupported file: board.s6p: --ports 1,2,5,6 names port 5, but this is a "
       "four-port file, of ports 1 to 4"},
      {one + WidePoint(2, {s51}), 2, std::nullopt,
       refused + "a two-port file; Tarnwick needs four ports or more"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertWide(c.input, c.filePorts, c.ports), c.result);
}

TEST(ConsumeInput, ARecordLinesUpWhateverWholeNumbersItHolds) {
  // Ideal rows of whole numbers count as lines of the record; none is skipped.
  const std::string input = std::string("# Hz S RI\n") + kRecord + "2 0 0 0 0 0 0 0 0\n" +
                            "0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 1 0 0 0\n";
  EXPECT_EQ(Convert(input), "1,-6.02059991327962\r\n2,-6.02059991327962\r\n");
}

TEST(ConsumeInput, QuotesTheOffendingTextShortAndOnOneLine) {
  const std::string input = "# Hz S RI\n1 \x01\x7f\"\\" + std::string(100, 'y') + "\n";
  EXPECT_EQ(Convert(input), "failure 12: type mismatch: board.s4p line 2: \"\\x01\\x7f\\x22\\x5c" +
                                std::string(56, 'y') + "...\" is not a number");
}

TEST(ConsumeInput, NeverHoldsCommentsAndStopsAtALineOverOneMebibyte) {
  const std::string block(std::size_t{1} << 20, ' ');
  {
    // A 200 MB comment streams past; the record after it converts.
    RunState state;
    state.inputName = "board.s4p";
    ConsumeInput(state, "# Hz S RI ! unit");
    for (int i = 0; i < 200; ++i) ConsumeInput(state, block);
    ConsumeInput(state, std::string("\n") + kRecord);
    FinishInput(state);
    EXPECT_EQ(state.out, "1,-6.02059991327962\r\n");
    EXPECT_LT(state.carry.capacity(), std::size_t{64} << 10);
  }
  // Content of exactly 1 MiB is still read; one byte more, cut or whole, is not.
  EXPECT_EQ(Convert(block + "\n# Hz S RI\n" + kRecord, 1000), "1,-6.02059991327962\r\n");
  for (std::size_t cut : {std::size_t{1000}, std::size_t{4} << 20}) {
    EXPECT_EQ(Convert("# Hz S RI\n" + block + "x\n" + kRecord, cut),
              "failure 19: read or write error: board.s4p line 2: a line longer than 1 MiB; "
              "this is not a Touchstone file");
  }
}

TEST(ConsumeInput, HoldsALongLineCutByBlocksOnceOver) {
  // A blank line of a mebibyte less one, cut by blocks of 340 KiB, is held in no more room than
  // the longest line takes.
  RunState state;
  state.inputName = "board.s4p";
  const std::string input =
      "# Hz S RI\n" + std::string((std::size_t{1} << 20) - 1, ' ') + "\r\n" + kRecord;
  const std::size_t block = std::size_t{340} << 10;
  for (std::size_t at = 0; at < input.size(); at += block) {
    ConsumeInput(state, std::string_view(input).substr(at, block));
  }
  FinishInput(state);
  EXPECT_EQ(state.out, "1,-6.02059991327962\r\n");
  EXPECT_LE(state.carry.capacity(), (std::size_t{1} << 20) + std::size_t{4096});
}

TEST(ConsumeInput, TakesLinearTimeOverLoneCarriageReturns) {
  // Lines ended by a lone CR with one LF far behind them: each line is read once.
  std::string input = "# Hz S RI\r";
  std::string expected;
  while (input.size() < 600000) {
    input += "1 0 0 0 0 0 0 0 0\r1 0 0 0 0 0 0 0\r0 0 0 0 0 0 0 0\r0 0 0 0 0 0 0 0 ! row 4\r";
    expected += "1,-6.02059991327962\r\n";
  }
  EXPECT_EQ(Convert(input + "\n"), expected);
}

// What the run of `input` with `ports` says: its failure, or its notes, one a line.
std::string MessagesOf(const std::string& input, Ports ports) {
  RunState state;
  state.inputName = "board.s4p";
  state.reader.settings.pairing = SingleEndedPairing(ports);
  const auto failure = FailureOf([&] {
    ConsumeInput(state, input);
    FinishInput(state);
  });
  if (failure) return FormatFailure(*failure);
  std::string messages;
  for (const Note& note : {state.note, MixedModeNote(state.reader, state.inputName)}) {
    if (!note.text.empty()) messages += FormatNote(note) + "\n";
  }
  return messages;
}

TEST(ConsumeInput, NamesTheElementsThatThePairingReadsInEveryMessage) {
  // A point in RI whose row r holds rows[r - 1] in each of its four pairs.
  const auto point = [](const char* row1, const char* row2, const char* row3, const char* row4) {
    std::string text = "1";
    for (const char* row : {row1, row2, row3, row4}) {
      text += std::string(" ") + row + " " + row + " " + row + " " + row + "\n";
    }
    return text;
  };
  const Ports straight{1, 2, 3, 4};
  const std::string header = "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 4\n";
  const std::string mixed = kMixedModeBlock;
  struct Case {
    const char* what;
    std::string input;
    Ports ports;
    std::string messages;
  };
  const std::string reference =
      "failure 20: unsupported file: board.s4p line 4: the ports' reference impedances differ "
      "(50, 75, 50, 50 ohms); ";
  const std::string referenceEnd =
      " is the differential insertion loss only when all four ports share one reference "
      "impedance";
  const std::string unequal = header + "[Reference] 50 75 50 50\n";
  const std::string zeros = point("0 0", "0 0", "0 0", "0 0");
  const std::string huge = point("0 0", "1e308 0", "1e308 0", "-1e308 0");
  const Case cases[] = {
      {"reference, default", unequal, kDefaultPorts,
       reference + "(S21 - S41 - S23 + S43) / 2" + referenceEnd},
      {"reference, 1,2,3,4", unequal, straight,
       reference + "(S31 - S41 - S32 + S42) / 2" + referenceEnd},
      {"reference, mixed-mode", mixed + unequal, kDefaultPorts,
       "failure 20: unsupported file: board.s4p line 8: the ports' reference impedances differ "
       "(50, 75, 50, 50 ohms); SDD21, S31 of the file," +
           referenceEnd},
      // What SDD21 reads is known once the keywords after [Reference] are read; its failure
      // still comes first.
      {"reference, then [Mixed-Mode Order]",
       unequal + "[Mixed-Mode Order] D1,3 D2,4 C1,3 C2,4\n" + DistinctPoint(), kDefaultPorts,
       reference + "SDD21, S21 of the file," + referenceEnd},
      {"reference, then a bad keyword", unequal + "[Matrix Format] Diagonal\n" + DistinctPoint(),
       straight, reference + "(S31 - S41 - S32 + S42) / 2" + referenceEnd},
      {"zero, default", header + zeros, kDefaultPorts,
       "failure 15: invalid argument: board.s4p line 7: the SDD21 magnitude is zero; S21, S41, "
       "S23 and S43 are all zero: the through paths may be S31 and S42 (ports 1-2 in, 3-4 out), "
       "which this pairing reads as isolation"},
      {"zero, 1,2,3,4", header + zeros, straight,
       "failure 15: invalid argument: board.s4p line 7: the SDD21 magnitude is zero; S31, S41, "
       "S32 and S42 are all zero: the through paths may be S21 and S43 (ports 1-3 in, 2-4 out), "
       "which this pairing reads as isolation"},
      {"zero, mixed-mode", mixed + header + zeros, kDefaultPorts,
       "failure 15: invalid argument: board.s4p line 11: the SDD21 magnitude is zero; S31, "
       "which the file declares as its SDD21, is zero"},
      {"sum, default", header + huge, kDefaultPorts,
       "failure 14: overflow: board.s4p line 7: the sum of S21, S41, S23 and S43 is beyond the "
       "double range"},
      {"sum, 1,2,3,4", header + huge, straight,
       "failure 14: overflow: board.s4p line 7: the sum of S31, S41, S32 and S42 is beyond the "
       "double range"},
      // A mixed-mode file's SDD21 is one element: no sum.
      {"sum, mixed-mode", mixed + header + huge, kDefaultPorts,
       "failure 14: overflow: board.s4p line 11: the square of the differential element is "
       "beyond the double range"},
      {"note, default",
       header + "1 0 0 0 0 0 0 0 0\n0.001 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0 0 1 0 0.001 0 0 0\n",
       kDefaultPorts,
       "note: board.s4p: the through paths look like S31 and S42 (ports 1 and 2 at one end, 3 "
       "and 4 at the other); |S31| + |S42| is 2 against 0.002 for |S21| + |S43| at the first "
       "point, so this SDD21 is a coupling value: convert again with --ports 1,2,3,4 for the "
       "insertion loss\n"},
      {"note, 1,2,3,4",
       header + "1 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0.001 0 0 0 0 0 0 0\n0 0 0.001 0 1 0 0 0\n",
       straight,
       "note: board.s4p: the through paths look like S21 and S43 (ports 1 and 3 at one end, 2 "
       "and 4 at the other); |S21| + |S43| is 2 against 0.002 for |S31| + |S42| at the first "
       "point, so this SDD21 is a coupling value: convert again with --ports 1,3,2,4 for the "
       "insertion loss\n"},
      {"mixed-mode note, single-ended", header + DistinctPoint(), kDefaultPorts, ""},
      {"mixed-mode note, default", mixed + header + DistinctPoint(), kDefaultPorts,
       "note: board.s4p: the comments before the option line declare mixed-mode data; SDD21 is "
       "their Sdd21, S31 of the file (row 3, column 1)\n"},
      {"mixed-mode note, 1,2,3,4", mixed + header + DistinctPoint(), straight,
       "note: board.s4p: the comments before the option line declare mixed-mode data; SDD21 is "
       "their Sdd21, S31 of the file (row 3, column 1); --ports 1,2,3,4 does not apply to the "
       "analyser's logical ports\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessagesOf(c.input, c.ports), c.messages) << c.what;
  // A mixed-mode file's table of other terms: its SDD21 column, where it has one.
  const Term scd21{true, false, 2, 1};
  TableRequest terms;
  terms.terms = {scd21, kSdd21};
  EXPECT_EQ(ConvertTable(mixed + unequal, terms),
            "failure 20: unsupported file: board.s4p line 8: the ports' reference impedances "
            "differ (50, 75, 50, 50 ohms); SDD21, S31 of the file," +
                referenceEnd);
  // Without one, the term read.
  terms.terms = {scd21};
  EXPECT_EQ(ConvertTable(mixed + unequal, terms),
            "failure 20: unsupported file: board.s4p line 8: the ports' reference impedances "
            "differ (50, 75, 50, 50 ohms); SCD21 is a mixed-mode term only when all four ports "
            "share one reference impedance");
}

}  // namespace
}  // namespace tarnwick
