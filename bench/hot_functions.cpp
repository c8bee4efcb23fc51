// Google Benchmark of the functions on the hot path: reading a number, feeding a data line,
// and computing SDD21 in each format.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "decimal/number.h"
#include "mixedmode/sdd21.h"
#include "touchstone/data_line.h"
#include "touchstone/plain_line.h"

namespace tarnwick {
namespace {

// Every entry has few enough digits and a small enough power of ten for one exact multiply or
// divide, so ReadRounded stays out of the timing: "-1.234567e-01" becomes 1234567 / 1e7, then
// negated.
const std::vector<std::string> kNumbers = {
    "-1.234567e-01", "0.123456789",  "5.103111e-01", "-146.135407765", "0.504290401",
    "-1.309418e+02", "8.065379e-01", "50.051301788", "0.01",           "-0.5",
};

void BM_ReadNumber(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadNumber(kNumbers[i]));
    i = i + 1 == kNumbers.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_ReadNumber);

// One whole record in reading order: the first line holds the frequency and four pairs, nine
// fields, and the others four pairs each. The benchmarks index it by lineInRecord - 1, so the
// order must stay.
const std::string kLines[] = {
    "0.010000 5.103111e-01 50.051301788 0.504290401 -1.309418e+02 8.065379e-01 -146.135407765 "
    "0.149140608 -4.576043e+01",
    " 4.522518e-01 -39.502482691 0.975234458 8.534012e+00 3.705426e-01 49.441731264 0.653099512 "
    "1.604515e+02",
    " 5.064370e-01 -18.390212731 0.906393965 -1.567460e+02 4.952052e-01 -126.245352166 "
    "0.149490217 -1.439831e+02",
    " 7.121719e-01 -146.097930524 0.060322587 -1.936910e+01 5.460376e-01 -135.893487143 "
    "0.490331016 -6.344703e+01",
};

void BM_FeedDataLine(benchmark::State& state) {
  ReaderState reader;
  for (auto _ : state) {
    // The reader's own position picks the line, so each iteration times one line, not a record.
    benchmark::DoNotOptimize(FeedDataLine(reader, kLines[reader.record.lineInRecord - 1]));
  }
}
BENCHMARK(BM_FeedDataLine);

void BM_FeedDataLineForSdd21(benchmark::State& state) {
  ReaderState reader;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FeedDataLineForSdd21(reader, kLines[reader.record.lineInRecord - 1]));
  }
}
BENCHMARK(BM_FeedDataLineForSdd21);

void BM_FeedPlainDataLine(benchmark::State& state) {
  // Each line as it stands in a file: a CR LF after it.
  std::vector<std::string> terminated;
  // The padding is needed because number checks load sixteen bytes at once, even from a field's
  // last byte.
  for (const std::string& line : kLines)
    terminated.push_back(line + "\r\n" + kLines[0]);  // sixteen bytes and more after it
  ReaderState reader;
  for (auto _ : state) {
    const std::string& line = terminated[static_cast<std::size_t>(reader.record.lineInRecord - 1)];
    // The length comes from the unpadded line, so `end` points at the CR.
    const char* const end = line.data() + kLines[reader.record.lineInRecord - 1].size();
    benchmark::DoNotOptimize(FeedPlainDataLine(reader, line.data(), end));
  }
}
BENCHMARK(BM_FeedPlainDataLine);

void BM_ComputeSdd21Db(benchmark::State& state, const char* format) {
  ReaderState reader;
  // Fills the table once, before timing starts.
  for (const std::string& line : kLines) FeedDataLine(reader, line);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeSdd21Db(reader.record.table, ParseDataFormat(format)));
  }
}
// The bare RI only labels the case; the quoted one arrives as `format`.
BENCHMARK_CAPTURE(BM_ComputeSdd21Db, RI, "RI");
BENCHMARK_CAPTURE(BM_ComputeSdd21Db, MA, "MA");
BENCHMARK_CAPTURE(BM_ComputeSdd21Db, DB, "DB");

}  // namespace
}  // namespace tarnwick

BENCHMARK_MAIN();
