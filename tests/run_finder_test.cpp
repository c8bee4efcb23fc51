#include "run/run_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "failure/failure.h"
#include "failure_of.h"
#include "run/block_pipeline.h"

namespace tarnwick {
namespace {

// A conversion's whole outcome: its rows, its failure, and how far its state got.
std::string Outcome(const RunState& state, const std::optional<RunFailure>& failure) {
  return state.out + (failure ? FormatFailure(*failure) : "no failure") + "\nlines " +
         std::to_string(state.lineNumber) + ", records " + std::to_string(state.reader.records) +
         ", line in record " + std::to_string(state.reader.record.lineInRecord);
}

// `input` fed in blocks of `block` bytes; with `lookAhead`, each block is first looked ahead in
// with the settings of `settings`: the state before the block, or the state after the first.
enum class Settings { kNone, kCurrent, kAfterFirstBlock };
std::string Convert(std::string_view input, std::size_t block, Settings settings) {
  RunState state;
  state.inputName = "board.s4p";
  FoundRuns found;
  LineSettings first;
  const auto failure = FailureOf([&] {
    for (std::size_t at = 0; at < input.size(); at += block) {
      const std::string_view bytes = input.substr(at, block);
      if (settings == Settings::kNone || at == 0) {
        ConsumeInput(state, bytes);
        first = state.reader.settings;
        continue;
      }
      found.assumed = settings == Settings::kCurrent ? state.reader.settings : first;
      FindRuns(found, bytes);
      ConsumeInput(state, bytes, &found);
    }
    FinishInput(state);
  });
  return Outcome(state, failure);
}

// A file of `records` records with what real files hold between and inside them: comments,
// blank lines, CR LF and LF, tabs, a record on one line, values of a thousand and more, option
// lines that change the format and unit. `fault` adds one bad line halfway, or cuts the last record
// short.
enum class Fault { kNone, kBadValue, kOverflow, kZeroMagnitude, kShortRow, kMissingRow, kCutShort };
std::string Generate(unsigned seed, int records, Fault fault, int oneLinePercent = 1) {
  std::mt19937 random(seed);
  const auto chance = [&](int percent) { return int(random() % 100) < percent; };
  const auto value = [&] {
    char text[32];
    const double magnitude =
        chance(3) ? 1000.0 + double(random() % 100) : double(random() % 2000) / 1000.0;
    std::snprintf(text, sizeof text, chance(50) ? "%.6f" : "%.9e",
                  chance(50) ? -magnitude : magnitude);
    return std::string(text);
  };
  const auto space = [&] { return chance(10) ? "\t" : chance(10) ? "   " : " "; };
  const auto end = [&] { return chance(30) ? "\r\n" : "\n"; };
  std::string text = "! generated\n# GHz S RI R 50\n";
  const int faultAt = fault == Fault::kCutShort ? records - 1 : records / 2 + int(random() % 5);
  for (int record = 0; record < records; ++record) {
    if (chance(2)) text += "! between records" + std::string(end());
    if (chance(1)) text += end();
    if (chance(1)) {
      const char* const units[] = {"GHz", "MHz"};
      const char* const formats[] = {"RI", "MA", "DB"};
      text += std::string("# ") + units[random() % 2] + " S " + formats[random() % 3] + end();
    }
    const bool oneLine = record != faultAt && chance(oneLinePercent);
    text += std::to_string(1 + record) + ".5";
    const int rows = fault == Fault::kMissingRow && record == faultAt ? 3 : 4;
    for (int row = 1; row <= rows; ++row) {
      if (row > 1) {
        if (!oneLine) text += end();
        if (!oneLine && chance(1)) text += "! inside a record" + std::string(end());
      }
      for (int pair = 1; pair <= 4; ++pair) {
        for (int part = 0; part < 2; ++part) {
          std::string number = value();
          if (record == faultAt) {
            if (fault == Fault::kBadValue && row == 3 && pair == 2) number = "1.2.3";
            if (fault == Fault::kOverflow && row == 2 && pair == 1) number = "1e200";
            if (fault == Fault::kZeroMagnitude && (row == 2 || row == 4)) number = "0";
            if (fault == Fault::kShortRow && row == 4 && pair == 4 && part == 1) continue;
          }
          text += space() + number;
        }
      }
      if ((!oneLine || row == rows) && chance(2)) text += " ! after the values";
    }
    text += end();
    if (fault == Fault::kCutShort && record == faultAt) {
      text.resize(text.size() - 40);
      break;
    }
  }
  return text;
}

TEST(FindRuns, GivesWhatReadingEveryLineGives) {
  for (const Fault fault : {Fault::kNone, Fault::kBadValue, Fault::kOverflow, Fault::kZeroMagnitude,
                            Fault::kShortRow, Fault::kMissingRow, Fault::kCutShort}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      // Mostly four-line points, or mostly one-line points, as many files hold.
      const std::string input = Generate(seed, 600, fault, seed % 2 == 0 ? 90 : 1);
      const std::string expected = Convert(input, 1 << 20, Settings::kNone);
      for (const std::size_t block : {97U, 1000U, 4096U, 65536U}) {
        for (const Settings settings : {Settings::kCurrent, Settings::kAfterFirstBlock}) {
          ASSERT_EQ(Convert(input, block, settings), expected)
              << "seed " << seed << ", fault " << int(fault) << ", blocks of " << block;
        }
      }
    }
  }
}

TEST(FindRuns, FindsRunsOfWholeRecordsAndNothingWhereTheyCannotHold) {
  const std::string record =
      "1 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n";
  FoundRuns ahead;
  ahead.assumed.format = DataFormat::kRealImaginary;
  // The block begins inside a line; the run begins at the first record, takes blank and comment
  // lines in its stride, ends at the option line, and leaves its last record to the line loop.
  const std::string between = "\n  ! note\r\n";
  const std::string block =
      "0 0\n" + record + between + record + record + "# GHz S MA\n" + record + record;
  FindRuns(ahead, block);
  ASSERT_EQ(ahead.runs.size(), 1U);
  EXPECT_EQ(ahead.runs[0].begin, block.data() + 4);
  EXPECT_EQ(ahead.runs[0].resume, block.data() + 4 + 2 * record.size() + between.size());
  EXPECT_EQ(ahead.runs[0].lines, 10U);
  EXPECT_EQ(ahead.runs[0].records, 2U);
  EXPECT_EQ(ahead.out.substr(0, ahead.runs[0].outEnd),
            "1,-6.02059991327962\r\n1,-6.02059991327962\r\n");
  // Keywords that change how lines are read leave nothing to look ahead for.
  ahead.assumed.plainLinesAreData = false;
  FindRuns(ahead, block);
  EXPECT_TRUE(ahead.runs.empty());
}

// Bytes in memory read as a file is, in pieces of at most `size`.
std::size_t ReadFrom(std::string_view& rest, char* buffer, std::size_t size) {
  const std::size_t got = std::min(size, rest.size());
  std::memcpy(buffer, rest.data(), got);
  rest.remove_prefix(got);
  return got;
}

TEST(ConsumeAhead, GivesWhatReadingEveryLineGivesOnEveryShape) {
  for (const Fault fault : {Fault::kNone, Fault::kBadValue}) {
    const std::string input = Generate(7, 3000, fault, fault == Fault::kNone ? 1 : 90);
    const std::string expected = Convert(input, 1 << 20, Settings::kNone);
    for (const ReadAheadShape shape : {ReadAheadShape{4096, 3}, ReadAheadShape{65536, 1},
                                       ReadAheadShape{1000, 0}, ReadAheadShape{333, 8}}) {
      RunState state;
      state.inputName = "board.s4p";
      std::uint64_t bytes = 0;
      std::string_view rest = input;
      const auto failure = FailureOf([&] {
        bytes = ConsumeAhead(
            state, shape,
            [&](char* buffer, std::size_t size) { return ReadFrom(rest, buffer, size); }, [] {});
        FinishInput(state);
      });
      EXPECT_EQ(Outcome(state, failure), expected) << shape.blockBytes << " " << shape.workers;
      if (fault == Fault::kNone) {
        EXPECT_EQ(bytes, input.size());
      }
    }
  }
}

// The pipeline alone, on bytes that mean nothing to it: every block in order, each looked ahead
// in with what was taken when it was read, and a failure thrown only once the workers stopped.
TEST(ReadAhead, ConsumesEveryBlockInOrderAfterItsLookAhead) {
  std::string input;
  for (int i = 0; input.size() < 200000; ++i) input += std::to_string(i) + ' ';
  for (const ReadAheadShape shape : {ReadAheadShape{4096, 3}, ReadAheadShape{1000, 0},
                                     ReadAheadShape{333, 8}, ReadAheadShape{65536, 1}}) {
    const std::size_t slots = SlotsOf(shape);
    std::vector<std::uint64_t> taken(slots);  // the block count when the slot's block was read
    std::vector<std::string> seen(slots);     // what the worker saw there
    std::uint64_t blocksRead = 0;
    std::uint64_t blocksConsumed = 0;
    std::string consumed;
    std::string_view rest = input;
    BlockSteps steps;
    steps.read = [&](char* buffer, std::size_t size) {
      const std::size_t got = ReadFrom(rest, buffer, size);
      blocksRead += got != 0;
      return got;
    };
    steps.snapshot = [&](std::size_t slot) { taken[slot] = blocksRead; };
    steps.lookAhead = [&](std::size_t slot, std::string_view block) {
      seen[slot] = std::to_string(taken[slot]) + ":" + std::string(block);
    };
    steps.consume = [&](std::string_view block, std::size_t slot, bool lookedAhead) {
      ++blocksConsumed;
      ASSERT_LT(slot, slots);
      // The first block is consumed before any other is read, and never looked ahead in.
      EXPECT_EQ(lookedAhead, shape.workers > 0 && blocksConsumed > 1);
      if (lookedAhead) {
        EXPECT_EQ(seen[slot], std::to_string(blocksConsumed) + ":" + std::string(block));
      }
      consumed += block;
    };
    EXPECT_EQ(ReadAhead(shape, steps), input.size());
    EXPECT_EQ(consumed, input);

    // A failure of a consumed block ends the reading; the workers are stopped first.
    rest = input;
    consumed.clear();
    blocksRead = blocksConsumed = 0;
    steps.consume = [&](std::string_view block, std::size_t, bool) {
      consumed += block;
      if (++blocksConsumed == 3) throw RunFailure{FailureCode::kTypeMismatch, "third", {}};
    };
    const auto failure = FailureOf([&] { ReadAhead(shape, steps); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->detail, "third");
    EXPECT_EQ(consumed, input.substr(0, consumed.size()));
  }
}

}  // namespace
}  // namespace tarnwick
