#include "run/run_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "failure/failure.h"
#include "failure_of.h"
#include "run/line_loop.h"
#include "run/record_row.h"
#include "run/run.h"
#include "touchstone/line_kinds.h"

namespace tarnwick {
namespace {

// A conversion's whole outcome: its rows, its failure, and how far its state got.
std::string Outcome(const RunState& state, const std::optional<RunFailure>& failure) {
  return state.out + (failure ? FormatFailure(*failure) : "no failure") + "\nempty " +
         state.emptyCell + ", lines " + std::to_string(state.lineNumber) + ", records " +
         std::to_string(state.reader.records) + ", line in record " +
         std::to_string(state.reader.record.lineInRecord);
}

// `input` fed in blocks of `block` bytes; with `lookAhead`, each block is first looked ahead in
// with the settings of `settings`: the state before the block, or the state after the first.
enum class Settings { kNone, kCurrent, kAfterFirstBlock };
std::string Convert(std::string_view input, std::size_t block, Settings settings,
                    const TableRequest& request = {}, int ports = 4) {
  RunState state;
  state.inputName = "board.s4p";
  state.reader.settings.pairing = SingleEndedPairing(request);
  state.reader.declared.portsNamed = true;
  SetPortCount(state.reader, ports);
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
// kZeroTerm makes the mode conversions SDC21 and SCD21 of one point exactly zero, not SDD21;
// kZeroCrosstalk S31, S41, S32 and S42, and so SDD21 of the pairs 1,2 and 3,4.
enum class Fault {
  kNone,
  kBadValue,
  kOverflow,
  kZeroMagnitude,
  kZeroTerm,
  kZeroCrosstalk,
  kShortRow,
  kMissingRow,
  kCutShort
};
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
            if (fault == Fault::kZeroTerm && (row == 2 || row == 4) && pair % 2 == 1) {
              number = (row == 2) == (pair == 1) ? "0.5" : "0.25";
            }
            if (fault == Fault::kZeroCrosstalk && row >= 3 && pair <= 2) number = "0";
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

// The pairs a run reads: the default, the other common ones, and the element that an
// analyser's comments declare as SDD21 (the same points after its Measurements block).
struct Pairs {
  TableRequest request;
  bool mixedMode;
};
// Every term with its phase, for two pairings.
TableRequest EveryTerm() {
  TableRequest request{{kDefaultPorts, {1, 2, 3, 4}}, {}, true};
  for (int index = 0; index < kTermCount; ++index) request.terms.push_back(TermAt(index));
  return request;
}
const Pairs kPairs[] = {{{}, false},
                        {{{{1, 2, 3, 4}}}, false},
                        {{}, true},
                        {EveryTerm(), false},
                        {{{kDefaultPorts}, {TermAt(0), kSdd21, TermAt(6)}, true}, true}};
constexpr const char* kMixedModeBlock =
    "!S4P File: Measurements: <Sdd11,Sdc11,Sdd12,Sdc12>,\r\n!<Scd11,Scc11,Scd12,Scc12>,\r\n"
    "!<Sdd21,Sdc21,Sdd22,Sdc22>,\r\n!<Scd21,Scc21,Scd22,Scc22>:\r\n";

TEST(FindRuns, GivesWhatReadingEveryLineGives) {
  for (const Fault fault :
       {Fault::kNone, Fault::kBadValue, Fault::kOverflow, Fault::kZeroMagnitude, Fault::kZeroTerm,
        Fault::kZeroCrosstalk, Fault::kShortRow, Fault::kMissingRow, Fault::kCutShort}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      for (const Pairs& pairs : kPairs) {
        // Mostly four-line points, or mostly one-line points, as many files hold.
        const std::string input = (pairs.mixedMode ? kMixedModeBlock : "") +
                                  Generate(seed, 600, fault, seed % 2 == 0 ? 90 : 1);
        const std::string expected = Convert(input, 1 << 20, Settings::kNone, pairs.request);
        const bool zero = fault == Fault::kZeroTerm || fault == Fault::kZeroCrosstalk;
        if (zero && pairs.request.terms.size() == kTermCount) {
          // Unless an option line has changed the format to one that leaves no exact zero.
          const char* const empty =
              fault == Fault::kZeroTerm ? "\nempty SDC21 1-3>2-4 at " : "\nempty SDD21 1-2>3-4 at ";
          EXPECT_TRUE(expected.find(empty) != std::string::npos ||
                      expected.find("MA") != std::string::npos ||
                      expected.find("DB") != std::string::npos)
              << "seed " << seed;
        }
        for (const std::size_t block : {97U, 1000U, 4096U, 65536U}) {
          for (const Settings settings : {Settings::kCurrent, Settings::kAfterFirstBlock}) {
            ASSERT_EQ(Convert(input, block, settings, pairs.request), expected)
                << "seed " << seed << ", fault " << int(fault) << ", blocks of " << block
                << ", columns " << SingleEndedPairing(pairs.request).columns.size()
                << (pairs.mixedMode ? ", mixed-mode" : "");
          }
        }
      }
    }
  }
}

// A file of `ports` ports and `records` records in RI: four pairs a line, a row a line, or in
// Touchstone 2 values running on over lines of any length; with `fault`, a bad value or one too
// many halfway.
std::string GenerateWide(unsigned seed, int ports, int records, int layout, Fault fault) {
  std::mt19937 random(seed);
  std::string text =
      layout == 2 ? "[Version] 2.0\n# GHz S RI\n[Number of Ports] " + std::to_string(ports) + "\n"
                  : "# GHz S RI\n";
  for (int record = 0; record < records; ++record) {
    std::string line = std::to_string(record + 1) + ".5";
    int onLine = 0;
    for (int value = 0; value < 2 * ports * ports; ++value) {
      const int inRow = value % (2 * ports);
      const bool breakHere = layout == 0   ? inRow % 8 == 0 && onLine != 0
                             : layout == 1 ? inRow == 0 && onLine != 0
                                           : random() % 9 == 0;
      if (breakHere) {
        text += line + (random() % 20 == 0 ? " ! note\r\n" : "\r\n");
        line.clear();
        onLine = 0;
      }
      char number[32];
      std::snprintf(number, sizeof number, " %.6f", double(random() % 2000) / 1000.0 - 1);
      line += number;
      ++onLine;
    }
    if (record == records / 2 && fault == Fault::kBadValue) line += " 0.5";
    if (record == records / 2 && fault == Fault::kOverflow) line += " 1e999";
    text += line + "\n";
  }
  return text;
}

TEST(FindRuns, GivesWhatReadingEveryLineGivesInFilesOfMorePorts) {
  const TableRequest pairs{{Ports{1, 2, 5, 6}}};
  for (const int ports : {6, 8, 16}) {
    for (const int layout : {0, 1, 2}) {
      for (const Fault fault : {Fault::kNone, Fault::kBadValue, Fault::kOverflow}) {
        const std::string input = GenerateWide(unsigned(ports + layout), ports, 60, layout, fault);
        const std::string expected = Convert(input, 1 << 20, Settings::kNone, pairs, ports);
        for (const std::size_t block : {97U, 1000U, 4096U, 65536U}) {
          for (const Settings settings : {Settings::kCurrent, Settings::kAfterFirstBlock}) {
            ASSERT_EQ(Convert(input, block, settings, pairs, ports), expected)
                << ports << " ports, layout " << layout << ", fault " << int(fault)
                << ", blocks of " << block;
          }
        }
      }
    }
  }
  // The rows of a record look alike, but a run begins only at a record's own first line.
  const std::string input = GenerateWide(1, 8, 40, 0, Fault::kNone);
  ReaderState reader;
  reader.settings.pairing = SingleEndedPairing(pairs);
  SetPortCount(reader, 8);
  reader.settings.format = DataFormat::kRealImaginary;
  for (std::size_t from = 20; from < 2000; from += 97) {
    FoundRuns ahead;
    ahead.assumed = reader.settings;
    FindRuns(ahead, std::string_view(input).substr(from));
    ASSERT_FALSE(ahead.runs.empty()) << from;
    // Only a record's first line is led by its frequency; every other by a space.
    EXPECT_NE(*ahead.runs[0].begin, ' ') << from;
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

TEST(FindRuns, HoldsABoundedShareOfItsBlockWhateverTheBlockHolds) {
  // Short records that give many rows and many runs: one-line points of single digits, a keyword
  // line after every second point, and a blank line of nearly a mebibyte among them; read for
  // SDD21, and for every term, whose rows are longer than the records.
  std::string input = "# GHz S RI R 50\r\n";
  std::mt19937 random(5);
  for (int point = 0; input.size() < (std::size_t{3} << 20); ++point) {
    input += std::to_string(1 + random() % 9);
    for (int value = 0; value < 32; ++value) {
      // S21 apart from S41, S23 and S43, so that no SDD21 is zero.
      const bool sdd21 = value == 8 || value == 12 || value == 24 || value == 28;
      input += " " + std::to_string(sdd21 ? 1 + (value == 8) : 1 + random() % 9);
    }
    input += "\r\n";
    if (point % 2 == 1) input += "[Network Data]\r\n";
    if (point % 20000 == 19999) input += std::string((std::size_t{1} << 20) - 1, ' ') + "\r\n";
  }
  TableRequest everyTerm = EveryTerm();
  everyTerm.pairings.resize(1);  // the other pairing's SDD21 is zero in these records
  for (const TableRequest& request : {TableRequest{}, everyTerm}) {
    const std::size_t columns = SingleEndedPairing(request).columns.size();
    const std::string expected = Convert(input, 1 << 20, Settings::kNone, request);
    for (const std::size_t block : {std::size_t{340} << 10, std::size_t{1} << 20}) {
      FoundRuns ahead;
      ahead.assumed.format = DataFormat::kRealImaginary;
      ahead.assumed.pairing = SingleEndedPairing(request);
      FindRuns(ahead, std::string_view(input).substr(block, block));
      EXPECT_GT(ahead.runs.size(), 10U) << columns << " columns, blocks of " << block;
      const std::size_t held = ahead.runs.capacity() * sizeof(FoundRun) + ahead.out.capacity();
      // The rows' shares of the read-ahead, and half a block more for the rest.
      const std::size_t shares = ReadAheadShares(SingleEndedPairing(request));
      EXPECT_LE(held, block * (shares - 1) + block / 2)
          << columns << " columns, blocks of " << block;
      EXPECT_EQ(Convert(input, block, Settings::kCurrent, request), expected)
          << columns << " columns, blocks of " << block;
    }
  }
}

// Bytes in memory read as a file is, in pieces of at most `size`.
std::size_t ReadFrom(std::string_view& rest, char* buffer, std::size_t size) {
  const std::size_t got = std::min(size, rest.size());
  std::memcpy(buffer, rest.data(), got);
  rest.remove_prefix(got);
  return got;
}

// Bytes in memory read at an offset, as a regular file is.
std::size_t ReadAt(std::string_view input, char* buffer, std::size_t size, std::uint64_t offset) {
  const std::size_t at = std::min(input.size(), static_cast<std::size_t>(offset));
  const std::size_t got = std::min(size, input.size() - at);
  std::memcpy(buffer, input.data() + at, got);
  return got;
}

TEST(ConsumeBlocks, GivesWhatReadingEveryLineGivesOnEveryShape) {
  for (const Fault fault : {Fault::kNone, Fault::kBadValue}) {
    for (const Pairs& pairs : kPairs) {
      const std::string input = (pairs.mixedMode ? kMixedModeBlock : "") +
                                Generate(7, 3000, fault, fault == Fault::kNone ? 1 : 90);
      const std::string expected = Convert(input, 1 << 20, Settings::kNone, pairs.request);
      for (const PipelineShape shape :
           {PipelineShape{4096, 3}, PipelineShape{65536, 1}, PipelineShape{1000, 0},
            PipelineShape{333, 8}, PipelineShape{2048, 2}, PipelineShape{8192, 8}}) {
        // Read in order, as a pipe is, and by the workers at their blocks' offsets.
        for (const bool positional : {false, true}) {
          RunState state;
          state.inputName = "board.s4p";
          state.reader.settings.pairing = SingleEndedPairing(pairs.request);
          std::uint64_t bytes = 0;
          std::string_view rest = input;
          BlockSteps reads;
          reads.read = [&](char* buffer, std::size_t size) { return ReadFrom(rest, buffer, size); };
          if (positional) {
            reads.readAt = [&](char* buffer, std::size_t size, std::uint64_t offset) {
              return ReadAt(input, buffer, size, offset);
            };
          }
          const auto failure = FailureOf([&] {
            bytes = ConsumeBlocks(state, shape, reads, [] {});
            FinishInput(state);
          });
          EXPECT_EQ(Outcome(state, failure), expected)
              << shape.blockBytes << " " << shape.workers << " " << positional;
          if (fault == Fault::kNone) {
            EXPECT_EQ(bytes, input.size());
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
