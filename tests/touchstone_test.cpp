#include "touchstone/touchstone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "failure_of.h"
#include "mixedmode/sdd21.h"

namespace tarnwick {
namespace {

TEST(ClassifyLine, SortsLinesByTheirFirstCharacterAndContent) {
  struct Case {
    const char* line;
    LineKind kind;
  };
  const Case cases[] = {
      {"# GHz S MA R 50", LineKind::kOptionLine},
      {"#MHz S DB R 50", LineKind::kOptionLine},
      {"#", LineKind::kOptionLine},
      {"! 1.5 GHz comment", LineKind::kSkippedLine},
      {"", LineKind::kSkippedLine},
      {"   \t ", LineKind::kSkippedLine},
      {"1.5 0.1 0.2", LineKind::kDataLine},
      {" 0.40 -42.20 !row 2", LineKind::kDataLine},
      {"0 0 0 0 0 0 0 0", LineKind::kDataLine},     // whole numbers only
      {"\t-1 2 3 4 5 6 7 8", LineKind::kDataLine},  // led by a tab
      {"1e9 0 0", LineKind::kDataLine},
      {" # GHz S MA R 50", LineKind::kSkippedLine},  // "#" not first
      {"  ! 1.5 indented comment", LineKind::kSkippedLine},
      {"[Version] 2.0", LineKind::kDataLine},  // a "." makes a data line
      {"[Number of Ports] 4", LineKind::kSkippedLine},
      {"freq S11 S21 ! 1.0", LineKind::kSkippedLine},
      {"abc 1 2", LineKind::kSkippedLine},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyLine(c.line), c.kind) << '"' << c.line << '"';
}

TEST(ApplyOptionLine, TakesUnitAndFormat) {
  struct Case {
    const char* line;
    double multiplier;
    const char* format;
  };
  const Case cases[] = {
      {"# GHz S MA R 50", 1e9, "MA"},
      {"# mhz s db r 50", 1e6, "db"},
      {"# KHz S RI", 1e3, "RI"},
      {"# HZ S RI R 50", 1, "RI"},
      {"#  HZ   S   RI   R     50.00 ", 1, "RI"},
      {"#MHz S DB R 50", 1e6, "DB"},
      {"#\tGHz\tS\tMa", 1e9, "Ma"},
      {"# THz S MA", 1, "MA"},  // an unknown unit counts as hertz
      {"# GHz S XY R 50", 1e9, "XY"},
      {"# GHz S MA ! R 50 is a comment", 1e9, "MA"},
  };
  for (const Case& c : cases) {
    ReaderState state;
    ApplyOptionLine(state, c.line);
    EXPECT_EQ(state.frequencyMultiplier, c.multiplier) << c.line;
    EXPECT_EQ(state.dataFormat, c.format) << c.line;
    EXPECT_TRUE(state.hasOptionLine);
  }
}

TEST(ApplyOptionLine, ALaterLineReplacesBothValues) {
  ReaderState state;
  ApplyOptionLine(state, "# GHz S MA R 50");
  ApplyOptionLine(state, "# Hz S RI R 50");
  EXPECT_EQ(state.frequencyMultiplier, 1);
  EXPECT_EQ(state.dataFormat, "RI");
}

TEST(ApplyOptionLine, FailsOnTooFewFieldsOrOtherParameters) {
  struct Case {
    const char* line;
    FailureCode code;
  };
  const Case cases[] = {
      {"#", FailureCode::kIndexOutOfRange},
      {"# GHz S", FailureCode::kIndexOutOfRange},
      {"# GHz S ! MA", FailureCode::kIndexOutOfRange},
      {"# GHz Y MA R 50", FailureCode::kNotSParameters},
      {"# GHz z RI", FailureCode::kNotSParameters},
      {"# S MA R 50", FailureCode::kNotSParameters},  // unit left out: MA is taken as the kind
  };
  for (const Case& c : cases) {
    ReaderState state;
    const auto failure = FailureOf([&] { ApplyOptionLine(state, c.line); });
    ASSERT_TRUE(failure) << c.line;
    EXPECT_EQ(failure->code, c.code) << c.line;
    EXPECT_FALSE(state.hasOptionLine) << c.line;
  }
}

TEST(FeedDataLine, AssemblesFourLinesIntoOneRecord) {
  ReaderState state;
  EXPECT_FALSE(FeedDataLine(state, "2.5 11 -11 12 -12 13 -13 14 -14"));
  EXPECT_FALSE(FeedDataLine(state, "  21\t-21   22 -22 23 -23 24 -24"));
  EXPECT_FALSE(FeedDataLine(state, "31 -31 32 -32 33 -33 34 -34 ! row 3"));
  EXPECT_TRUE(FeedDataLine(state, "41 -41 42 -42 43 -43 44 -44"));
  EXPECT_EQ(state.frequencyText, "2.5");
  EXPECT_EQ(state.lineInRecord, 1);
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c) {
      EXPECT_EQ(state.table.cell[r][c][1], r * 10 + c);
      EXPECT_EQ(state.table.cell[r][c][2], -(r * 10 + c));
    }
  }
  // The next record starts over at line 1 and keeps the frequency text as written.
  EXPECT_FALSE(FeedDataLine(state, "+3e0 0 0 0 0 0 0 0 0"));
  EXPECT_EQ(state.frequencyText, "+3e0");
  EXPECT_EQ(state.lineInRecord, 2);
}

TEST(FeedDataLine, FailsOnBadValuesAndWrongCounts) {
  struct Case {
    int lineInRecord;
    const char* line;
    FailureCode code;
    const char* detail;
  };
  const Case cases[] = {
      {1, "1.0 0.1x 0 0 0 0 0 0 0", FailureCode::kTypeMismatch, "\"0.1x\" is not a number"},
      {2, "0.1 0.2 0.3 0.4,0.5 0.6 0.7 0.8", FailureCode::kTypeMismatch, ""},
      {2, "0.1 0.2 0.3 0.4 0.5 0.6 0.7 1e999", FailureCode::kOverflow, ""},
      {2, "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9", FailureCode::kIndexOutOfRange, ""},
      {1, "1.0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 junk", FailureCode::kIndexOutOfRange, ""},
      {3, "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 row", FailureCode::kIndexOutOfRange, ""},
      {2, "0.1 0.2 0.3 0.4 0.5 0.6 0.7 row 3", FailureCode::kTypeMismatch, ""},
      {4, "0.1 0.2 0.3 0.4 0.5 0.6 0.7", FailureCode::kTooFewValues,
       "line 4 of a record holds 7 values; a matrix row needs 8"},
      {1, "1.0 0.1 0.2", FailureCode::kTooFewValues, ""},
      {1, "1.0", FailureCode::kTooFewValues, ""},
      {3, " . ", FailureCode::kTypeMismatch, ""},
  };
  for (const Case& c : cases) {
    ReaderState state;
    state.lineInRecord = c.lineInRecord;
    const auto failure = FailureOf([&] { FeedDataLine(state, c.line); });
    ASSERT_TRUE(failure) << c.line;
    EXPECT_EQ(failure->code, c.code) << c.line;
    if (*c.detail != '\0') {
      EXPECT_EQ(failure->detail, c.detail);
    }
  }
}

// The conversion's reader leaves the cells that SDD21 never reads unconverted; nothing that
// can be seen may change.
TEST(FeedDataLineForSdd21, GivesTheSameResultsAndFailuresAsTheFullReader) {
  const char* const kRows[] = {"0.1 -0.2 0.3 0.4 0.5 0.6 0.7 0.8", "0.11 22 0.3 -0.4 0.25 33 1 2",
                               "1 2 3 4 5 6 7 8", "-0.05 -10 0.2 0.1 0.4 45 0.6 0.7"};
  struct Case {
    int line;  // which line of the record gets `changed`
    const char* changed;
  };
  const Case cases[] = {
      {0, nullptr},
      {1, "1 0 1e308 0 0 0 0 0"},      // an unused angle that overflows in MA and DB
      {3, "6200 0 0 0 7000 0 0 0"},    // unused and used powers that overflow in DB
      {1, "999.99 0 1000 0 0 0 0 0"},  // both sides of the shortcut's bound
      {2, "0 0 0 0 0 0 0 1e400"},      // beyond the double range
      {3, "0 0 0 x 0 0 0 0"},          // not a number in an unused cell
      {1, "0 0 0 0 0 0 0"},            // seven values
      {2, "+.5e2 -.5E+2 5. 0e999 0 0 0 0"},
  };
  for (const Case& c : cases) {
    for (const char* format : {"RI", "MA", "DB"}) {
      ReaderState every;
      ReaderState shortcut;
      std::string outcomeEvery;
      std::string outcomeShortcut;
      for (int line = 0; line < 4; ++line) {
        std::string text = line == c.line && c.changed != nullptr ? c.changed : kRows[line];
        if (line == 0) text = "1.5 " + text;
        for (auto [state, feed, outcome] :
             {std::tuple{&every, &FeedDataLine, &outcomeEvery},
              std::tuple{&shortcut, &FeedDataLineForSdd21, &outcomeShortcut}}) {
          const auto failure = FailureOf([&] {
            if (feed(*state, text)) {
              const double value = ComputeSdd21Db(state->table, format);
              std::uint64_t bits;
              std::memcpy(&bits, &value, sizeof bits);
              *outcome += std::to_string(bits) + " ";
            }
          });
          if (failure) *outcome += FormatFailure(*failure);
        }
      }
      EXPECT_EQ(outcomeShortcut, outcomeEvery) << format << " " << (c.changed ? c.changed : "");
      EXPECT_FALSE(outcomeEvery.empty());
    }
  }
}

// The fast path takes a line whole, storing what the conversion's reader stores, or leaves it
// to that reader without moving on.
TEST(FeedPlainDataLine, StoresWhatTheConversionsReaderStoresOrLeavesTheLine) {
  struct Case {
    int row;
    const char* line;
    bool plain;
  };
  const Case cases[] = {
      {1, "1.5 0.1 -0.2 0.3 0.4 0.5 0.6 0.7 0.8", true},
      {1, "1e400 0 0 0 0 0 0 0 0", true},  // a frequency beyond the range fails when written
      {2, "\t0.11 22 0.3 -0.4 0.25 33 1 2 \t", true},
      {4, "-0.05 -10 0.2 0.1 999.99 45 1234.5 1e3", true},  // both sides of the shortcut's bound
      {3, "+.5e2 -.5E+2 5. 0e999 0 0 0 0", true},
      {2, "1.00000000000000000000001 0 0 0 0 0 0 12345678901234567890", true},  // rounded
      {4, "1e-400 6200 0 0 7000 0 0 1e308", true},
      // Fields short and long, and every written form of the exponent.
      {3, "1.2345678901234 12345678901234.5 -1.23456789012e+01 1e+005 1.5e-1 2E2 3e+3 4.e0", true},
      {1, "1 .5e1 -0e-0 +5 6. -7E-07 8e99 999 1000", true},
      {3, "1e10 -2.5E+02 9.9e+03 0.5e-01 12e-1 1234e-1 0 0", true},
      {3, "1e 0 0 0 0 0 0 0", false},
      {3, "1e+ 0 0 0 0 0 0 0", false},
      {3, "1e+-1 0 0 0 0 0 0 0", false},
      {3, "-.e1 0 0 0 0 0 0 0", false},
      {3, ". 0 0 0 0 0 0 0", false},
      {3, "1.2.3 0 0 0 0 0 0 0", false},
      {3, "1\xC3\xA9 0 0 0 0 0 0 0", false},  // bytes past ASCII, inside and after a number
      {3,
       "1e\xFF"
       "1 0 0 0 0 0 0 0",
       false},
      {3,
       "0 0 0 0 0 0 0 \xC3\xA9"
       "1",
       false},
      {1, "abc 1 2 3 4 5 6 7 8", false},  // a frequency that is no number
      {1, "1.0! 1 2 3 4 5 6 7 8", false},
      {2, "1 2 3 4 5 6 7 8 ! comment", true},
      {3, "1 2 3 4 5 6 7 8\t!! x ! y 9", true},
      {1, "1 2 3 4 5 6 7 8 9 !", true},
      {2, "1 2 3 4 5 6 7 8 ! a\rb", false},  // the CR ends the line inside the comment
      {2, "1 2 3 4 5 6 7 !8", false},
      {2, "1 2 3 4 5 6 7 8!", false},
      {3, "1 2 3 4 5 6 7", false},
      {3, "1 2 3 4 5 6 7 8 9", false},
      {4, "1 2 3 4 5 6 7 1e400", false},
      {4, "1 2 3 x 5 6 7 8", false},
      {2, "1 2 3 4\r5 6 7 8", false},  // a lone CR ends a line of its own
      {2, "1.0D+00 0 0 0 0 0 0 0", false},
      {3, "0 1/1.24 0 0 0 0 0 0", false},  // the bytes on either side of the digits
      {3, "0 0 1:2 0 0 0 0 0", false},
      {2, "0 0 0 0 0 0 /1 0", false},
      {2, "0 0 0 0 0 0 0 1.:", false},
      {1, "", false},
      {1, "  ", false},
      {1, "# GHz S RI", false},
  };
  for (const Case& c : cases) {
    // Digits after the line end, sixteen bytes in all and no more: nothing may be read past
    // them, nor taken as part of the line.
    const std::string written = std::string(c.line) + "\r\n12345678901234";
    const std::vector<char> text(written.begin(), written.end());
    const char* const end = text.data() + std::strlen(c.line);
    ReaderState plain;
    plain.lineInRecord = c.row;
    plain.frequencyText = "before";
    const PlainLine result = FeedPlainDataLine(plain, text.data(), end);
    if (!c.plain) {
      EXPECT_EQ(result, PlainLine::kNotPlain) << c.line;
      EXPECT_EQ(plain.lineInRecord, c.row) << c.line;
      EXPECT_EQ(plain.frequencyText, "before") << c.line;
      continue;
    }
    EXPECT_EQ(result, c.row == 4 ? PlainLine::kCompletedRecord : PlainLine::kFed) << c.line;
    ReaderState general;
    general.lineInRecord = c.row;
    general.frequencyText = "before";
    FeedDataLineForSdd21(general, c.line);
    EXPECT_EQ(plain.lineInRecord, general.lineInRecord) << c.line;
    EXPECT_EQ(plain.frequencyText, general.frequencyText) << c.line;
    EXPECT_EQ(std::memcmp(&plain.table, &general.table, sizeof plain.table), 0) << c.line;
    // The frequency read on the way is the one the row would read from the text.
    EXPECT_EQ(plain.frequencyRead, c.row == 1) << c.line;
    if (plain.frequencyRead) {
      const NumberResult read = ReadNumber(plain.frequencyText);
      EXPECT_EQ(plain.frequency.status, read.status) << c.line;
      EXPECT_EQ(std::memcmp(&plain.frequency.value, &read.value, sizeof read.value), 0) << c.line;
    }
  }
}

TEST(FeedDataLine, LeavesTheFrequencyUnreadUntilTheRowIsWritten) {
  ReaderState state;
  EXPECT_FALSE(FeedDataLine(state, "abc 1 2 3 4 5 6 7 8"));
  EXPECT_EQ(state.frequencyText, "abc");
}

}  // namespace
}  // namespace tarnwick
