/*
 * Pins the text of a result table and the names of the files it goes to. Numbers have two writers,
 * AppendNumber for a string and WriteCellNumber for a caller's buffer, and both are held to the
 * same text, mostly that of snprintf with "%.15g" over large sets of values. The random sets have
 * fixed seeds, so a failure comes back on the next run. The other tests cover header and term
 * names, the result's name derived from the input's, and the temporary name made from the
 * result's.
 */
#include "run/result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "decimal/write.h"
#include "platform/temporary_name.h"

namespace tarnwick {
namespace {

TEST(DeriveResultName, ReplacesTheExtensionInTheFileNameOnly) {
  struct Case {
    const char* input;
    const char* result;
  };
  // The extension is matched in any case and wherever it stands in the file name, so "a.s4p.s4p"
  // changes twice and "a.s4p.bak" in its middle. A name without it gets ".csv" added, which keeps
  // "board.txt" recognisable as "board.txt.csv".
  const Case cases[] = {
      {"board.s4p", "board.csv"},
      {"data/board.s4p", "data/board.csv"},
      {"/tmp/x.s4p/board.s4p", "/tmp/x.s4p/board.csv"},  // the folder part keeps ".s4p"
      {"a.s4p.s4p", "a.csv.csv"},
      {"a.s4p.bak", "a.csv.bak"},
      {"a.s4.s4p", "a.s4.csv"},
      {"BOARD.S4P", "BOARD.csv"},
      {"dir.s4p/BOARD.S4p", "dir.s4p/BOARD.csv"},
      {"board.txt", "board.txt.csv"},
      {"board", "board.csv"},
      {".s4p", ".csv"},
      {"my board.s4p", "my board.csv"},
      {"data/", "data/.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveResultName(c.input), c.result) << c.input;
}

TEST(DeriveResultName, KnowsThePlatformsFolderSeparators) {
#ifdef _WIN32
  EXPECT_EQ(DeriveResultName("C:\\run.s4p\\board.s4p"), "C:\\run.s4p\\board.csv");
  EXPECT_EQ(DeriveResultName("D:board.s4p"), "D:board.csv");
  EXPECT_EQ(DeriveResultName("\\\\server\\share.s4p\\x.S4P"), "\\\\server\\share.s4p\\x.csv");
#else
  // A backslash is an ordinary character of a POSIX file name.
  EXPECT_EQ(DeriveResultName("run.s4p\\board.s4p"), "run.csv\\board.csv");
  EXPECT_EQ(DeriveResultName("D:board.s4p"), "D:board.csv");
#endif
}

// What the writer of a row's many cells writes of `value`.
std::string WrittenAsCell(double value) {
  char text[kNumberRoom];
  // The value returned bounds the string, so the buffer needs no terminating null.
  return {text, WriteCellNumber(text, value)};
}

TEST(WriteRow, WritesNumbersAsPrintfG15) {
  struct Case {
    double value;
    const char* text;
  };
  // Fifteen significant digits are kept, so 123456789012345.6 rounds to a whole number ending in
  // 346. The exponent form starts at 1e15 and below 0.0001, and negative zero keeps its sign.
  const Case cases[] = {
      {1.5e9, "1500000000"},
      {2.5e6, "2500000"},
      {0, "0"},
      {-0.0, "-0"},
      {0.5, "0.5"},
      {-98.8327495920797, "-98.8327495920797"},
      {-6.020599913279624, "-6.02059991327962"},
      {123456789012345.6, "123456789012346"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1e+15"},
      {2.5e20, "2.5e+20"},
      {0.0001, "0.0001"},
      {0.000015, "1.5e-05"},
      {-1e-300, "-1e-300"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendNumber(out, c.value);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(WrittenAsCell(c.value), c.text);
  }
  std::string out;
  WriteHeader(out);
  WriteRow(out, 1.5e9, -3.25);
  EXPECT_EQ(out, "\"f(hz)\",\"SDD21(db)\"\r\n1500000000,-3.25\r\n");
}

TEST(WriteHeader, NamesEachColumnOfTheTableAsked) {
  struct Case {
    TableRequest request;
    const char* header;
  };
  // Columns run pairing by pairing, then term by term, with a term's degrees right after its
  // decibels: two pairings of two terms give eight. Ports appear in the names when several
  // pairings are asked, so a lone 1,2,3,4 is headed as the default is.
  const Case cases[] = {
      {{}, "\"f(hz)\",\"SDD21(db)\""},
      {{{{1, 2, 3, 4}}}, "\"f(hz)\",\"SDD21(db)\""},
      {{{kDefaultPorts}, {TermAt(0), kSdd21, TermAt(10)}, false},
       "\"f(hz)\",\"SDD11(db)\",\"SDD21(db)\",\"SCD21(db)\""},
      {{{kDefaultPorts}, {kSdd21}, true}, "\"f(hz)\",\"SDD21(db)\",\"SDD21(deg)\""},
      {{{kDefaultPorts, {1, 2, 3, 4}}, {kSdd21, TermAt(15)}, true},
       "\"f(hz)\",\"SDD21 1-3>2-4 (db)\",\"SDD21 1-3>2-4 (deg)\",\"SCC22 1-3>2-4 (db)\","
       "\"SCC22 1-3>2-4 (deg)\",\"SDD21 1-2>3-4 (db)\",\"SDD21 1-2>3-4 (deg)\","
       "\"SCC22 1-2>3-4 (db)\",\"SCC22 1-2>3-4 (deg)\""},
  };
  for (const Case& c : cases) {
    std::string out;
    WriteHeader(out, SingleEndedPairing(c.request));
    EXPECT_EQ(out, std::string(c.header) + "\r\n");
  }
  // An empty cell is a comma alone.
  char row[3 * (kNumberRoom + 1)];
  // A cell brings its own leading comma, and the pointer returned is where the next one starts.
  // NaN stands for the empty cell.
  char* w = WriteCell(row, -3.5);
  w = WriteCell(w, std::numeric_limits<double>::quiet_NaN());
  w = WriteCell(w, 0);
  EXPECT_EQ(std::string(row, w), ",-3.5,,0");
}

TEST(ReadTermName, TakesTheSixteenTermsInAnyCase) {
  std::string names;
  for (int index = 0; index < kTermCount; ++index) {
    Term term;
    const std::string name = TermName(TermAt(index));
    ASSERT_TRUE(ReadTermName(name, term)) << name;
    EXPECT_EQ(term, TermAt(index));
    names += name + " ";
  }
  EXPECT_EQ(names,
            "SDD11 SDD12 SDD21 SDD22 SDC11 SDC12 SDC21 SDC22 SCD11 SCD12 SCD21 SCD22 SCC11 SCC12 "
            "SCC21 SCC22 ");
  Term term;
  EXPECT_TRUE(ReadTermName("sCd21", term));
  // Terms go in fours by mode, then 11, 12, 21, 22: index 10 is the third of the third group.
  EXPECT_EQ(term, TermAt(10));
  for (const char* text : {"", "SDD", "SDD13", "SDD211", "S21", "SXD21", " SDD21"}) {
    EXPECT_FALSE(ReadTermName(text, term)) << text;
  }
}

// The fast path for the usual range must write exactly what printf writes.
TEST(WriteRow, AgreesWithPrintfAcrossTheRange) {
  std::mt19937_64 random(7);
  // These exponents reach past both points where %g changes to the exponent form, 1e-4 and 1e15.
  std::uniform_real_distribution<double> exponent(-9, 16);
  // Values where rounding to 15 digits is close or carries: 999999999999999.9 rounds up to 1e+15
  // and so changes its form too.
  std::vector<double> values = {1e-8, 1e-5, 1e-4, 9.99999999999999e-5, 0.00099999999999999995,
                                9.999999999999995, 99.99999999999995, 999999999999999.9,
                                1e15 - 0.0625, 123456789012345.5, 2.5, 0.125, 1.0, 10.0,
                                // The nearest doubles to 10^-6 and 10^-7 are below them.
                                1e-6, 1e-7, std::nextafter(1e-6, 1.0), std::nextafter(1e-7, 0.0)};
  for (int i = 0; i < 1'000'000; ++i) {
    const double magnitude = std::pow(10.0, exponent(random));
    values.push_back((random() & 1) ? -magnitude : magnitude);
  }
  char expected[64];
  for (const double value : values) {
    std::snprintf(expected, sizeof expected, "%.15g", value);
    std::string got;
    AppendNumber(got, value);
    ASSERT_EQ(got, expected) << value;
    ASSERT_EQ(WrittenAsCell(value), expected) << value;
  }
}

// The digits are made four at a time: every group of four in each place, through the path of
// numbers that are not whole (a negative whole number takes it, its digits exact).
TEST(WriteRow, WritesEveryGroupOfFourDigitsInEachPlace) {
  char expected[64];
  for (int g = 0; g < 10'000; ++g) {
    const double group = g;
    // Fifteen digits split as 4, 4, 4 and 3. For g = 56 the first value is -123400560056056, with
    // the group in the second and third places and its last three digits at the end; the second is
    // -105600000056000, which varies the leading four. Both stay below 2^53, so the doubles are
    // exact.
    for (const double value : {-(1234e11 + group * 1e7 + group * 1e3 + g % 1000),
                               -((1000 + g % 9000) * 1e11 + group * 1e3)}) {
      std::snprintf(expected, sizeof expected, "%.15g", value);
      std::string got;
      AppendNumber(got, value);
      ASSERT_EQ(got, expected) << value;
      ASSERT_EQ(WrittenAsCell(value), expected) << value;
    }
  }
}

// Short decimals and whole numbers end in zeros that the fast path must drop as printf does.
TEST(WriteRow, AgreesWithPrintfOnShortNumbers) {
  std::mt19937_64 random(11);
  char expected[64];
  for (int digits = 1; digits <= 15; ++digits) {
    const auto top = static_cast<std::uint64_t>(std::pow(10.0, digits));
    for (int i = 0; i < 20'000; ++i) {
      const auto whole = static_cast<double>(random() % top);
      // With whole = 1200 and i = 5 these are 1200, -1.2 and 0.012. The divisor stops at 10^22,
      // the largest power of ten a double holds exactly.
      for (const double value : {whole, -whole / 1e3, whole / std::pow(10.0, i % 23)}) {
        std::snprintf(expected, sizeof expected, "%.15g", value);
        std::string got;
        AppendNumber(got, value);
        ASSERT_EQ(got, expected) << value;
        ASSERT_EQ(WrittenAsCell(value), expected) << value;
      }
    }
  }
}

TEST(TemporaryResultPath, FitsWhereverTheResultsNameFits) {
  const std::string eAcute = "\xc3\xa9";  // two bytes
  struct Case {
    std::string folder;
    std::string name;
    std::string kept;  // the part of the name the temporary name keeps
  };
  // A dot, ".tarnwick-" and six more characters add 17 bytes, so 238 bytes of the name can stay
  // within 255. After 237 letters the two-byte character would end at 239 and is dropped whole;
  // after 236 it ends at 238 and stays.
  const Case cases[] = {
      {"", "board.csv", "board.csv"},
      {"data/", "board.csv", "board.csv"},
      {"", std::string(238, 'a'), std::string(238, 'a')},
      {"", std::string(239, 'a'), std::string(238, 'a')},
      {"data/", std::string(251, 'a') + ".csv", std::string(238, 'a')},
      // Cut at a character's start, never inside one.
      {"", std::string(237, 'a') + eAcute + "b.csv", std::string(237, 'a')},
      {"", std::string(236, 'a') + eAcute + "b.csv", std::string(236, 'a') + eAcute},
  };
  for (const Case& c : cases) {
    const std::string path = TemporaryResultPath(c.folder + c.name, 42);
    const std::string what = std::to_string(c.name.size()) + " bytes in " + c.folder;
    const std::string start = c.folder + "." + c.kept + ".tarnwick-";
    EXPECT_EQ(path.substr(0, start.size()), start) << what;
    EXPECT_EQ(path.size(), start.size() + 6) << what;
    // The limit is on the file name alone, so the folder's length is taken off.
    EXPECT_LE(path.size() - c.folder.size(), kLongestFileName) << what;
  }
  // Another seed, another name, for a result's name of any length.
  for (const std::string& name : {std::string("board.csv"), std::string(255, 'a')}) {
    // The 255-byte name is cut, yet the seed must still tell the two apart: the cut may not reach
    // the ending.
    EXPECT_NE(TemporaryResultPath(name, 1), TemporaryResultPath(name, 2)) << name.size();
  }
}

}  // namespace
}  // namespace tarnwick
