// Fuzz target: the whole conversion over arbitrary bytes, in memory, through the same line
// loop as a file run. The first byte chooses how the input is cut into blocks and the pairs that
// are read, named as --ports names them (so that a [Number of Ports] of 5 to 99 reads the file
// as one of that many ports), and the input's size the table asked for: SDD21 alone, or other
// terms, their phase and a second pairing. Checks that the run ends normally or with one
// documented failure on one line, that the table is its header and complete rows of numbers
// that read back (or, for terms other than SDD21 alone, empty cells), and that other cuttings
// give the same, also
// with each block looked ahead in as the worker threads do, with the settings of the block before
// it or of blocks further back, and through the block pipeline with 1, 2, 3 or 8 workers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "decimal/number.h"
#include "failure/failure.h"
#include "run/line_loop.h"
#include "run/result.h"
#include "run/run.h"
#include "run/run_finder.h"

namespace {

struct Outcome {
  std::string table;
  std::string failure;  // the one-line report, empty after a normal end
  std::uint64_t lines = 0;
  std::uint64_t records = 0;
};

// `input` in blocks of `block` bytes; with `lag` above 0, each block is looked ahead in with the
// settings the line loop held `lag` blocks earlier, as the worker threads assume settings taken
// when a block was read, several blocks before the loop reaches it.
Outcome Convert(std::string_view input, const tarnwick::TableRequest& table, std::size_t block,
                std::size_t lag = 0) {
  tarnwick::RunState state;
  state.inputName = "fuzz.s4p";
  state.reader.settings.pairing = tarnwick::SingleEndedPairing(table);
  // Named, so that a [Number of Ports] of more than four reads the file with them.
  state.reader.declared.portsNamed = true;
  tarnwick::WriteHeader(state.out, state.reader.settings.pairing);
  tarnwick::FoundRuns ahead;
  std::vector<tarnwick::LineSettings> earlier;  // the settings before each block
  std::string failure;
  try {
    for (std::size_t at = 0; at < input.size(); at += block) {
      const std::string_view bytes = input.substr(at, block);
      earlier.push_back(state.reader.settings);
      if (lag > 0) {
        ahead.assumed = earlier[earlier.size() - std::min(lag, earlier.size())];
        tarnwick::FindRuns(ahead, bytes);
      }
      tarnwick::ConsumeInput(state, bytes, lag > 0 ? &ahead : nullptr);
    }
    tarnwick::FinishInput(state);
  } catch (const tarnwick::RunFailure& thrown) {
    const int code = static_cast<int>(thrown.code);
    if (code < 12 || code > 20) {
      std::fprintf(stderr, "unexpected failure number %d\n", code);
      std::abort();
    }
    failure = tarnwick::FormatFailure(thrown);
  }
  return {state.out, failure, state.lineNumber, state.reader.records};
}

// `input` read into the table `table` asks for through the block pipeline in blocks of `block`
// bytes, with `workers` worker threads reading their blocks at their offsets and looking ahead in
// them, as a large file's run is.
Outcome ConvertAhead(std::string_view input, const tarnwick::TableRequest& table, std::size_t block,
                     int workers) {
  tarnwick::RunState state;
  state.inputName = "fuzz.s4p";
  state.reader.settings.pairing = tarnwick::SingleEndedPairing(table);
  // Named, so that a [Number of Ports] of more than four reads the file with them.
  state.reader.declared.portsNamed = true;
  tarnwick::WriteHeader(state.out, state.reader.settings.pairing);
  tarnwick::BlockSteps reads;
  reads.readAt = [&](char* buffer, std::size_t size, std::uint64_t offset) {
    const std::size_t at = std::min(input.size(), static_cast<std::size_t>(offset));
    const std::size_t got = std::min(size, input.size() - at);
    std::copy_n(input.data() + at, got, buffer);
    return got;
  };
  std::string failure;
  try {
    tarnwick::ConsumeBlocks(state, {block, workers}, reads, [] {});
    tarnwick::FinishInput(state);
  } catch (const tarnwick::RunFailure& thrown) {
    failure = tarnwick::FormatFailure(thrown);
  }
  return {state.out, failure, state.lineNumber, state.reader.records};
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

void CheckTable(std::string_view table, const tarnwick::TableRequest& request) {
  const tarnwick::Pairing pairing = tarnwick::SingleEndedPairing(request);
  std::string header;
  tarnwick::WriteHeader(header, pairing);
  Require(table.substr(0, header.size()) == header, "the table begins with its header");
  table.remove_prefix(header.size());
  const std::size_t cells = 1 + pairing.columns.size() * (pairing.phase ? 2 : 1);
  while (!table.empty()) {
    const std::size_t end = table.find("\r\n");
    Require(end != std::string_view::npos, "every row ends in CR LF");
    std::string_view row = table.substr(0, end);
    for (std::size_t cell = 0; cell < cells; ++cell) {
      const std::size_t comma = row.find(',');
      Require((comma == std::string_view::npos) == (cell + 1 == cells),
              "a row has a field for each column");
      const std::string_view field = row.substr(0, comma);
      // Only a term other than SDD21 alone, exactly zero, has an empty cell.
      Require((field.empty() && cell > 0 && !pairing.sdd21Alone) ||
                  tarnwick::ReadNumber(field).status == tarnwick::NumberStatus::kOk,
              "every field reads back as a number, or is a term's empty cell");
      row.remove_prefix(comma == std::string_view::npos ? row.size() : comma + 1);
    }
    table.remove_prefix(end + 2);
  }
}

// The tables asked for with the pairs `ports`: SDD21 alone; the three terms read first with
// their phase; every term with its phase, for a second pairing too; and one mode conversion.
std::vector<tarnwick::TableRequest> TablesFor(tarnwick::Ports ports) {
  using tarnwick::TermAt;
  tarnwick::TableRequest every{{ports, tarnwick::OtherWay(ports)}, {}, true};
  for (int index = 0; index < tarnwick::kTermCount; ++index) every.terms.push_back(TermAt(index));
  return {tarnwick::TableRequest{{ports}},
          {{ports}, {tarnwick::kSdd21, TermAt(0), TermAt(10)}, true},
          every,
          {{ports}, {TermAt(6)}, false}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 64;
  constexpr tarnwick::Ports kPorts[] = {
      tarnwick::kDefaultPorts, {1, 2, 3, 4}, {2, 4, 1, 3}, {4, 1, 3, 2}};
  const tarnwick::Ports ports = kPorts[data[0] / 64];
  const tarnwick::TableRequest table = TablesFor(ports)[size % 4];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome cut = Convert(input, table, block);
  CheckTable(cut.table, table);
  Require(cut.failure.find_first_of("\r\n") == std::string::npos, "the report is one line");
  const Outcome whole = Convert(input, table, input.size() + 1);
  Require(cut.table == whole.table, "the table does not depend on the cutting");
  Require(cut.failure == whole.failure, "the failure does not depend on the cutting");
  // Blocks that can hold a run of whole records, which is what looking ahead finds.
  const std::size_t aheadBlock = 150 + data[0] * 7U % 1000;
  for (const std::size_t lag : {std::size_t{1}, std::size_t{2} + data[0] % 4}) {
    const Outcome ahead = Convert(input, table, aheadBlock, lag);
    Require(ahead.table == cut.table && ahead.failure == cut.failure && ahead.lines == cut.lines &&
                ahead.records == cut.records,
            "looking ahead changes nothing, with the settings of any earlier block");
  }
  constexpr int kWorkers[] = {1, 2, 3, 8};
  const Outcome pipeline = ConvertAhead(input, table, aheadBlock, kWorkers[data[0] >> 6]);
  Require(pipeline.table == cut.table && pipeline.failure == cut.failure &&
              pipeline.lines == cut.lines && pipeline.records == cut.records,
          "the block pipeline's workers change nothing");
  return 0;
}
