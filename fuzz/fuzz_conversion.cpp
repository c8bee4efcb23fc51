// Fuzz target: the whole conversion over arbitrary bytes, in memory, through the same line
// loop as a file run. The first byte chooses how the input is cut into blocks and the pairs that
// are read, named as --ports names them, so that a [Number of Ports] of 5 to 99 reads the file
// as one of that many ports. Checks that the
// run ends normally or with one documented failure on one line, that the table is the header
// and complete rows of two numbers that read back, and that other cuttings give the same, also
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
Outcome Convert(std::string_view input, tarnwick::Ports ports, std::size_t block,
                std::size_t lag = 0) {
  tarnwick::RunState state;
  state.inputName = "fuzz.s4p";
  state.reader.settings.pairing = tarnwick::SingleEndedPairing(ports);
  // Named, so that a [Number of Ports] of more than four reads the file with them.
  state.reader.declared.portsNamed = true;
  tarnwick::WriteHeader(state.out);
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

// `input` read with the pairs `ports` through the block pipeline in blocks of `block` bytes, with
// `workers` worker threads reading their blocks at their offsets and looking ahead in them, as a
// large file's run is.
Outcome ConvertAhead(std::string_view input, tarnwick::Ports ports, std::size_t block,
                     int workers) {
  tarnwick::RunState state;
  state.inputName = "fuzz.s4p";
  state.reader.settings.pairing = tarnwick::SingleEndedPairing(ports);
  // Named, so that a [Number of Ports] of more than four reads the file with them.
  state.reader.declared.portsNamed = true;
  tarnwick::WriteHeader(state.out);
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

void CheckTable(std::string_view table) {
  constexpr std::string_view kHeader = "\"f(hz)\",\"SDD21(db)\"\r\n";
  Require(table.substr(0, kHeader.size()) == kHeader, "the table begins with the header");
  table.remove_prefix(kHeader.size());
  while (!table.empty()) {
    const std::size_t end = table.find("\r\n");
    Require(end != std::string_view::npos, "every row ends in CR LF");
    const std::string_view row = table.substr(0, end);
    const std::size_t comma = row.find(',');
    Require(comma != std::string_view::npos && row.find(',', comma + 1) == std::string_view::npos,
            "a row has two fields");
    for (const std::string_view field : {row.substr(0, comma), row.substr(comma + 1)}) {
      Require(tarnwick::ReadNumber(field).status == tarnwick::NumberStatus::kOk,
              "both fields read back as numbers");
    }
    table.remove_prefix(end + 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 64;
  constexpr tarnwick::Ports kPorts[] = {
      tarnwick::kDefaultPorts, {1, 2, 3, 4}, {2, 4, 1, 3}, {4, 1, 3, 2}};
  const tarnwick::Ports ports = kPorts[data[0] / 64];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome cut = Convert(input, ports, block);
  CheckTable(cut.table);
  Require(cut.failure.find_first_of("\r\n") == std::string::npos, "the report is one line");
  const Outcome whole = Convert(input, ports, input.size() + 1);
  Require(cut.table == whole.table, "the table does not depend on the cutting");
  Require(cut.failure == whole.failure, "the failure does not depend on the cutting");
  // Blocks that can hold a run of whole records, which is what looking ahead finds.
  const std::size_t aheadBlock = 150 + data[0] * 7U % 1000;
  for (const std::size_t lag : {std::size_t{1}, std::size_t{2} + data[0] % 4}) {
    const Outcome ahead = Convert(input, ports, aheadBlock, lag);
    Require(ahead.table == cut.table && ahead.failure == cut.failure && ahead.lines == cut.lines &&
                ahead.records == cut.records,
            "looking ahead changes nothing, with the settings of any earlier block");
  }
  constexpr int kWorkers[] = {1, 2, 3, 8};
  const Outcome pipeline = ConvertAhead(input, ports, aheadBlock, kWorkers[data[0] >> 6]);
  Require(pipeline.table == cut.table && pipeline.failure == cut.failure &&
              pipeline.lines == cut.lines && pipeline.records == cut.records,
          "the block pipeline's workers change nothing");
  return 0;
}
