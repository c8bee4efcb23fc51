#include "run/conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "failure/failure.h"
#include "failure_of.h"

namespace tarnwick {
namespace {

constexpr const char* kHeader = "\"f(hz)\",\"SDD21(db)\"\r\n";

// The rows of `input` fed in blocks of `block` bytes, or the failure's full report.
std::string Convert(std::string_view input, std::size_t block = 1 << 20) {
  RunState state;
  state.inputName = "board.s4p";
  const auto failure = FailureOf([&] {
    for (std::size_t at = 0; at < input.size(); at += block) {
      ConsumeInput(state, input.substr(at, block));
    }
    FinishInput(state);
  });
  if (failure) return state.out + FormatFailure(*failure);
  return state.out;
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
      {std::string("# GHz S RI\n") + "x1.0" + (kRecord + 1) + "# GHz S RI\n" + kRecord,
       "failure 12: type mismatch: board.s4p line 5: frequency \"x1.0\" is not a number"},
      {std::string("# GHz S RI\n") + "1e300" + (kRecord + 1),
       "failure 14: overflow: board.s4p line 5: frequency \"1e300\" is beyond the double range"},
      // The computation fails first when both would.
      {std::string("x1.0") + (kRecord + 1),
       "failure 15: invalid argument: board.s4p line 4: the SDD21 magnitude is zero; "
       "no option line precedes the record"},
      {std::string("# GHz S RI\n") + kRecord + "!\n2 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n",
       "1000000000,-6.02059991327962\r\n"
       "failure 18: incomplete record: board.s4p line 7: the input ends after 2 of the 4 "
       "lines of the record that begins here"},
      {"", ""},
      {"! only a comment\n# GHz S MA", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.input), c.result) << c.input;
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

TEST(ConsumeInput, HoldsLongLinesButStopsBeforeMemoryRunsOut) {
  const std::string block(std::size_t{1} << 20, ' ');
  {
    // 200 MB of spaces is a blank line; the record after it converts.
    RunState state;
    state.inputName = "board.s4p";
    for (int i = 0; i < 200; ++i) ConsumeInput(state, block);
    ConsumeInput(state, std::string("\n# Hz S RI\n") + kRecord);
    FinishInput(state);
    EXPECT_EQ(state.out, "1,-6.02059991327962\r\n");
  }
  RunState state;
  state.inputName = "board.s4p";
  const auto failure = FailureOf([&] {
    for (int i = 0; i < 300; ++i) ConsumeInput(state, block);
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(FormatFailure(*failure),
            "failure 19: read or write error: board.s4p line 1: a line longer than 256 MiB; "
            "this is not a Touchstone file");
}

}  // namespace
}  // namespace tarnwick
