#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "failure_of.h"
#include "mixedmode/sdd21.h"
#include "touchstone/data_line.h"
#include "touchstone/line_kinds.h"
#include "touchstone/plain_line.h"

namespace tarnwick {
namespace {

// Whether two tables hold the same bits in every cell.
bool SameCells(const SParamTable& a, const SParamTable& b) {
  return std::memcmp(a.cell, b.cell, sizeof a.cell) == 0 && a.wide.size() == b.wide.size() &&
         (a.wide.empty() ||
          std::memcmp(a.wide.data(), b.wide.data(), a.wide.size() * sizeof(TableCell)) == 0);
}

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
      {" \t# GHz S MA R 50", LineKind::kOptionLine},  // indented as a keyword line may be
      {"  ! 1.5 indented comment", LineKind::kSkippedLine},
      {"[Version] 2.0", LineKind::kKeywordLine},
      {" \t[Number of Ports] 4", LineKind::kKeywordLine},
      {"! [End]", LineKind::kSkippedLine},
      {"nan 0 0 0 0 0 0 0", LineKind::kDataLine},  // fails as a value, on its own line
      {"-Infinity 1", LineKind::kDataLine},
      {"+INF", LineKind::kDataLine},
      {"nanosecond 1", LineKind::kForeignLine},
      {"freq S11 S21 ! 1.0", LineKind::kForeignLine},
      {"abc 1 2", LineKind::kForeignLine},
      {"1,5 0,25 0,5", LineKind::kForeignLine},  // decimal commas
      {"<html>", LineKind::kForeignLine},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyLine(c.line), c.kind) << '"' << c.line << '"';
}

TEST(UnequalReferencesFailure, NamesWhatTheTableReads) {
  struct Case {
    TableRequest request;
    const char* read;
  };
  const Case cases[] = {
      {{{kDefaultPorts}, {kSdd21}},
       "(S21 - S41 - S23 + S43) / 2 is the differential insertion loss"},
      {{{kDefaultPorts}, {TermAt(8), kSdd21}},
       "(S21 - S41 - S23 + S43) / 2 is the differential insertion loss"},
      {{{kDefaultPorts}, {TermAt(8)}}, "SCD11 is a mixed-mode term"},
      {{{kDefaultPorts}, {TermAt(8), TermAt(0)}},
       "SCD11 and the other terms asked for are mixed-mode terms"},
      {{{{1, 2, 3, 4}, kDefaultPorts}, {TermAt(8)}},
       "SCD11 1-2>3-4 and the other terms asked for are mixed-mode terms"},
  };
  for (const Case& c : cases) {
    ReaderState state;
    state.declared.unequalReferences = "50, 75, 50, 50";
    state.settings.pairing = SingleEndedPairing(c.request);
    EXPECT_EQ(UnequalReferencesFailure(state).detail,
              std::string("the ports' reference impedances differ (50, 75, 50, 50 ohms); ") +
                  c.read + " only when all four ports share one reference impedance");
  }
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
      // Known words only are read by value, in any order; GHz, S and MA fill in the rest.
      {"# MHz MA S R 50.0", 1e6, "MA"},
      {"# ri r 75 khz", 1e3, "ri"},
      {"#", 1e9, "MA"},
      {"# GHz", 1e9, "MA"},
      {"# Hz S", 1, "MA"},
      {"# S MA R 50", 1e9, "MA"},
      {"# db", 1e9, "db"},
      // Anything else is read by position, as it always was.
      {"# GHz S MA GHz", 1e9, "MA"},         // a word twice
      {"# GHz S MA R", 1e9, "MA"},           // no resistance after R
      {"# GHz S MA R 50 extra", 1e9, "MA"},  // an unknown word
      {"# MA S GHz", 1e9, "MA"},
  };
  for (const Case& c : cases) {
    ReaderState state;
    ApplyOptionLine(state, c.line);
    EXPECT_EQ(state.settings.frequencyMultiplier, c.multiplier) << c.line;
    EXPECT_EQ(state.declared.formatWord, c.format) << c.line;
    EXPECT_TRUE(state.declared.hasOptionLine);
  }
}

TEST(ApplyOptionLine, ALaterLineReplacesBothValues) {
  ReaderState state;
  ApplyOptionLine(state, "# GHz S MA R 50");
  ApplyOptionLine(state, "# Hz S RI R 50");
  EXPECT_EQ(state.settings.frequencyMultiplier, 1);
  EXPECT_EQ(state.declared.formatWord, "RI");
}

TEST(ApplyOptionLine, FailsOnTooFewFieldsOrOtherParameters) {
  struct Case {
    const char* line;
    FailureCode code;
  };
  const Case cases[] = {
      {"# THz S", FailureCode::kIndexOutOfRange},
      {"# GHz XY ! MA", FailureCode::kIndexOutOfRange},
      {"# GHz Y MA R 50", FailureCode::kNotSParameters},
      {"# GHz z RI", FailureCode::kNotSParameters},
      {"# MHz MA Y R 50", FailureCode::kNotSParameters},  // by value
      {"# Y", FailureCode::kNotSParameters},
      {"# GHz MA S R 50 x", FailureCode::kNotSParameters},  // by position, the kind is MA
  };
  for (const Case& c : cases) {
    ReaderState state;
    const auto failure = FailureOf([&] { ApplyOptionLine(state, c.line); });
    ASSERT_TRUE(failure) << c.line;
    EXPECT_EQ(failure->code, c.code) << c.line;
    EXPECT_FALSE(state.declared.hasOptionLine) << c.line;
  }
}

TEST(FeedDataLine, AssemblesFourLinesIntoOneRecord) {
  ReaderState state;
  EXPECT_FALSE(FeedDataLine(state, "2.5 11 -11 12 -12 13 -13 14 -14"));
  EXPECT_FALSE(FeedDataLine(state, "  21\t-21   22 -22 23 -23 24 -24"));
  EXPECT_FALSE(FeedDataLine(state, "31 -31 32 -32 33 -33 34 -34 ! row 3"));
  EXPECT_TRUE(FeedDataLine(state, "41 -41 42 -42 43 -43 44 -44"));
  EXPECT_EQ(state.record.frequencyText, "2.5");
  EXPECT_EQ(state.record.lineInRecord, 1);
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c) {
      EXPECT_EQ(state.record.table.cell[r][c][1], r * 10 + c);
      EXPECT_EQ(state.record.table.cell[r][c][2], -(r * 10 + c));
    }
  }
  // The next record starts over at line 1 and keeps the frequency text as written.
  EXPECT_FALSE(FeedDataLine(state, "+3e0 0 0 0 0 0 0 0 0"));
  EXPECT_EQ(state.record.frequencyText, "+3e0");
  EXPECT_EQ(state.record.lineInRecord, 2);
}

TEST(FeedDataLine, FailsOnBadValuesAndWrongCounts) {
  struct Case {
    int lineInRecord;
    const char* line;
    FailureCode code;
    const char* detail;
    MatrixFormat matrix = MatrixFormat::kFull;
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
      {1, "1 0 0 0 0 0 0 0 0 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
       FailureCode::kIndexOutOfRange,
       "\"9\" would begin a fifth pair; a matrix row holds four"},  // 31 values
      {1, "1 0 0 0 0 0 0 0 0 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
       FailureCode::kIndexOutOfRange, ""},  // 33 values
      {2, "0 0 0 0 0 0 0 0 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
       FailureCode::kIndexOutOfRange, ""},  // 32 values, but not on a first line
      {1, "1 0 0 7", FailureCode::kIndexOutOfRange,
       "\"7\" is one value too many; row 1 of a lower triangle holds 2 values",
       MatrixFormat::kLower},
      {3, "0 0 0 0 0", FailureCode::kTooFewValues,
       "line 3 of a record holds 5 values; row 3 of a lower triangle needs 6",
       MatrixFormat::kLower},
      {4, "0", FailureCode::kTooFewValues,
       "line 4 of a record holds 1 value; row 4 of an upper triangle needs 2",
       MatrixFormat::kUpper},
      {1, "1 0 0 0 0 0 0 0 0 0", FailureCode::kIndexOutOfRange, "", MatrixFormat::kUpper},
  };
  for (const Case& c : cases) {
    ReaderState state;
    state.settings.matrix = c.matrix;
    state.record.lineInRecord = c.lineInRecord;
    const auto failure = FailureOf([&] { FeedDataLine(state, c.line); });
    ASSERT_TRUE(failure) << c.line;
    EXPECT_EQ(failure->code, c.code) << c.line;
    if (*c.detail != '\0') {
      EXPECT_EQ(failure->detail, c.detail);
    }
  }
}

// The pairs read: the default, the other common ones, ones whose elements stand in row 1, and
// the element of a mixed-mode file.
const Pairing kPairings[] = {kDefaultPairing, SingleEndedPairing({1, 2, 3, 4}),
                             SingleEndedPairing({2, 4, 1, 3}),
                             MixedModePairing(3, 1, kDefaultPorts)};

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
      for (const Pairing& pairing : kPairings) {
        ReaderState every;
        ReaderState shortcut;
        every.settings.pairing = shortcut.settings.pairing = pairing;
        std::string outcomeEvery;
        std::string outcomeShortcut;
        for (int line = 0; line < 4; ++line) {
          std::string text = line == c.line && c.changed != nullptr ? c.changed : kRows[line];
          if (line == 0) text = "1.5 " + text;
          for (const auto& reader :
               {std::tuple{&every, &FeedDataLine, &outcomeEvery},
                std::tuple{&shortcut, &FeedDataLineForSdd21, &outcomeShortcut}}) {
            // Named apart from the loop: a lambda may not capture structured bindings in C++20.
            ReaderState* const state = std::get<0>(reader);
            const auto feed = std::get<1>(reader);
            std::string* const outcome = std::get<2>(reader);
            const auto failure = FailureOf([&] {
              if (feed(*state, text)) {
                const double value =
                    ComputeSdd21Db(state->record.table, ParseDataFormat(format), pairing);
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
      {1, "1e400 0 0 0 0 0 0 0 0", false},  // the general reader reports a frequency out of range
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
      // A whole record on one line: the frequency and 32 values, and nothing else.
      {1, "2 1 2 3 4 5 6 7 8  11 -12 13 14 15 16 17 18  21 22 23 24 25 26 27 28  1 2 3 4 5 6 7 8",
       true},
      {1, "2 0 0 0 0 0 0 0 0 5e3 0 0 0 0 0 0 0 0 0 0 0 0 0 1e308 0 0 0 0 0 0 0 0 0 ! row 1-4",
       true},
      {1, "2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", false},      // 31
      {1, "2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", false},  // 33
      {1, "2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", false},  // two rows
      {1, "2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 x 0 0 0 0 0 0 0 0 0 0 0", false},
      {1, "2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1e400", false},
  };
  for (const Case& c : cases) {
    for (const Pairing& pairing : kPairings) {
      // Digits after the line end, sixteen bytes in all and no more: nothing may be read past
      // them, nor taken as part of the line.
      const std::string written = std::string(c.line) + "\r\n12345678901234";
      const std::vector<char> text(written.begin(), written.end());
      const char* const end = text.data() + std::strlen(c.line);
      ReaderState plain;
      plain.settings.pairing = pairing;
      plain.record.lineInRecord = c.row;
      plain.record.frequencyText = "before";
      const PlainLine result = FeedPlainDataLine(plain, text.data(), end);
      if (!c.plain) {
        EXPECT_EQ(result, PlainLine::kNotPlain) << c.line;
        EXPECT_EQ(plain.record.lineInRecord, c.row) << c.line;
        EXPECT_EQ(plain.record.frequencyText, "before") << c.line;
        continue;
      }
      ReaderState general;
      general.settings.pairing = pairing;
      general.record.lineInRecord = c.row;
      general.record.frequencyText = "before";
      const bool completed = FeedDataLineForSdd21(general, c.line);
      EXPECT_EQ(result, completed ? PlainLine::kCompletedRecord : PlainLine::kFed) << c.line;
      EXPECT_EQ(plain.record.lineInRecord, general.record.lineInRecord) << c.line;
      EXPECT_EQ(plain.record.frequencyText, general.record.frequencyText) << c.line;
      EXPECT_TRUE(SameCells(plain.record.table, general.record.table)) << c.line;
      // The frequency read on the way is the one the row would read from the text.
      if (c.row == 1) {
        const NumberResult read = ReadNumber(plain.record.frequencyText);
        EXPECT_EQ(plain.record.frequency.status, read.status) << c.line;
        EXPECT_EQ(std::memcmp(&plain.record.frequency.value, &read.value, sizeof read.value), 0)
            << c.line;
      }
    }
  }
}

// The elements of a record as FeedDataLine leaves them, after `lines` in `matrix`.
SParamTable Fed(MatrixFormat matrix, std::initializer_list<const char*> lines) {
  ReaderState state;
  state.settings.matrix = matrix;
  bool completed = false;
  for (const char* line : lines) completed = FeedDataLine(state, line);
  EXPECT_TRUE(completed);
  EXPECT_EQ(state.record.lineInRecord, 1);
  EXPECT_EQ(state.records, 1u);
  return state.record.table;
}

TEST(FeedPlainDataLine, TakesOnlyTheRegularLinesOfAFileOfMorePorts) {
  // A 5-port file: its record's first line shows the layout, and every later line of a row
  // holds as many values, or the rest of its row; any other line is the general reader's.
  struct Case {
    const char* first;  // read by the general reader
    const char* line;
    PlainLine plain;
  };
  const Case cases[] = {
      {"1 0 0 0 0 0 0 0 0", "0 0", PlainLine::kFed},
      {"1 0 0 0 0 0 0 0 0", "0 0 0", PlainLine::kNotPlain},
      {"1 0 0 0 0 0 0 0 0", "0", PlainLine::kNotPlain},
      {"1 0 0 0 0 0 0 0 0", "! a comment", PlainLine::kNotPlain},
      {"1 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0", PlainLine::kFed},
      {"1 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0 0 0", PlainLine::kNotPlain},
      {"1", "0 0 0 0 0 0 0 0", PlainLine::kNotPlain},
      {"1", "", PlainLine::kNotPlain},
  };
  for (const Case& c : cases) {
    ReaderState state;
    state.settings.format = DataFormat::kRealImaginary;
    state.declared.portsNamed = true;
    SetPortCount(state, 5);
    FeedDataLineForSdd21(state, c.first);
    std::string line = c.line;
    line += "\n" + std::string(kLinePadding, '\0');
    EXPECT_EQ(FeedPlainDataLine(state, line.data(), line.data() + std::strlen(c.line)), c.plain)
        << c.first << " / " << c.line;
  }
}

TEST(FeedDataLine, ReadsAWholeRecordOnOneLineAndEveryTriangle) {
  const SParamTable full =
      Fed(MatrixFormat::kFull, {"5 11 -11 12 -12 13 -13 14 -14", "21 -21 22 -22 23 -23 24 -24",
                                "31 -31 32 -32 33 -33 34 -34", "41 -41 42 -42 43 -40 44 -44"});
  const SParamTable oneLine =
      Fed(MatrixFormat::kFull, {"5 11 -11 12 -12 13 -13 14 -14 21 -21 22 -22 23 -23 24 -24 "
                                "31 -31 32 -32 33 -33 34 -34 41 -41 42 -42 43 -40 44 -44 ! all"});
  EXPECT_TRUE(SameCells(full, oneLine));
  // A symmetric matrix's triangles: SDD21 reads the same four elements from either.
  const SParamTable lower =
      Fed(MatrixFormat::kLower,
          {"5 11 -11", "21 -21 22 -22", "31 -31 23 -23 33 -33", "41 -41 42 -42 43 -40 44 -44"});
  const SParamTable upper =
      Fed(MatrixFormat::kUpper,
          {"5 11 -11 21 -21 31 -31 41 -41", "22 -22 23 -23 42 -42", "33 -33 43 -40", "44 -44"});
  for (const SParamTable* table : {&lower, &upper}) {
    EXPECT_EQ(table->cell[2][1][1], 21);
    EXPECT_EQ(table->cell[4][1][2], -41);
    EXPECT_EQ(table->cell[2][3][1], 23);
    EXPECT_EQ(table->cell[4][3][2], -40);
    EXPECT_EQ(ComputeSdd21Db(*table, DataFormat::kRealImaginary),
              ComputeSdd21Db(full, DataFormat::kRealImaginary));
  }
  // The elements a triangle leaves out and SDD21 does not read hold nothing that can fail.
  EXPECT_EQ(lower.cell[1][4][2], 0);
  EXPECT_EQ(upper.cell[4][2][1], 0);
}

// Whole-record lines and triangles through both readers: the same results and failures.
TEST(FeedDataLineForSdd21, GivesTheFullReadersResultsForEveryLayout) {
  struct Case {
    MatrixFormat matrix;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {MatrixFormat::kFull,
       {"5 0.1 -0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.11 22 0.3 -0.4 0.25 33 1 2 1 2 3 4 5 6 7 8 "
        "-0.05 -10 0.2 0.1 0.4 45 0.6 0.7"}},
      {MatrixFormat::kFull,
       {"5 0 0 0 0 0 0 0 0 0.5 1e308 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.2 0 0.1 0 0 0 0 0"}},
      {MatrixFormat::kLower,
       {"5 0.6 161", "0.4 -42 0.6 161", "0.4 -66 0.5 -79 0.6 161",
        "0.5 -79 0.4 -66 0.4 -42 0.6 161"}},
      {MatrixFormat::kLower,
       {"5 0.6 1e308", "0.4 -42 0.6 161", "0.4 -66 0.5 -79 0.6 161",
        "0.5 -79 0.4 -66 0.4 -42 0.6 161"}},
      {MatrixFormat::kUpper,
       {"5 0.6 161 0.4 -42 0.4 -66 0.5 -79", "0.6 161 0.5 -79 0.4 -66", "0.6 161 0.4 -42",
        "0.6 161"}},
      {MatrixFormat::kUpper,
       {"5 0.6 161 0.4 -42 0.4 -66 0.5 -79", "6200 161 0.5 -79 0.4 -66", "0.6 161 0.4 -42",
        "0.6 161"}},
  };
  for (const Case& c : cases) {
    for (const char* format : {"RI", "MA", "DB"}) {
      for (const Pairing& pairing : kPairings) {
        std::string outcomes[2];
        for (int reader = 0; reader < 2; ++reader) {
          ReaderState state;
          state.settings.matrix = c.matrix;
          state.settings.pairing = pairing;
          const auto failure = FailureOf([&] {
            for (const char* line : c.lines) {
              const bool completed =
                  reader == 0 ? FeedDataLine(state, line) : FeedDataLineForSdd21(state, line);
              if (completed) {
                const double value =
                    ComputeSdd21Db(state.record.table, ParseDataFormat(format), pairing);
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                outcomes[reader] += std::to_string(bits);
              }
            }
          });
          if (failure) outcomes[reader] += FormatFailure(*failure);
        }
        EXPECT_FALSE(outcomes[0].empty());
        EXPECT_EQ(outcomes[1], outcomes[0]) << format << " " << c.lines[0];
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
