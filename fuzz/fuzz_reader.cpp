// Fuzz target: the conversion's data-line reader against the one that converts every cell.
// Line by line, both must fail alike or complete alike, and every completed record must give
// the same SDD21, bit for bit, or the same failure, in the format of the last option line.
// A line the fast path takes must be a data line, stored as the conversion's reader stores it.
// Keyword lines reach both readers alike, so every matrix layout is compared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decimal/number.h"
#include "failure/failure.h"
#include "mixedmode/sdd21.h"
#include "touchstone/data_line.h"
#include "touchstone/line_kinds.h"
#include "touchstone/plain_line.h"

namespace {

struct Step {
  bool completed = false;
  double value = 0;
  std::optional<tarnwick::RunFailure> failure;
};

template <typename Feed>
Step Run(tarnwick::ReaderState& state, std::string_view line, Feed feed) {
  Step step;
  try {
    step.completed = feed(state, line);
    if (step.completed)
      step.value = tarnwick::ComputeSdd21Db(state.record.table, state.settings.format,
                                            state.settings.pairing);
  } catch (const tarnwick::RunFailure& failure) {
    step.failure = failure;
  }
  return step;
}

void Same(const Step& a, const Step& b) {
  if (a.completed != b.completed || a.failure.has_value() != b.failure.has_value()) std::abort();
  if (a.failure && (a.failure->code != b.failure->code || a.failure->detail != b.failure->detail)) {
    std::abort();
  }
  if (std::memcmp(&a.value, &b.value, sizeof a.value) != 0) std::abort();
}

// The two tables' numbers, bit for bit: their cells, and the cells of a table grown past its
// first ports; not the bytes of the whole struct, whose padding and vector are no numbers.
bool SameCells(const tarnwick::SParamTable& a, const tarnwick::SParamTable& b) {
  return std::memcmp(a.cell, b.cell, sizeof a.cell) == 0 && a.stride == b.stride &&
         a.wide.size() == b.wide.size() &&
         (a.wide.empty() ||
          std::memcmp(a.wide.data(), b.wide.data(), a.wide.size() * sizeof a.wide[0]) == 0);
}

// `plain` as the fast path left it against `general` as the conversion's reader left it,
// the frequency the fast path read included.
bool SameReading(const tarnwick::ReaderState& plain, const tarnwick::ReaderState& general) {
  const tarnwick::RecordInProgress& fast = plain.record;
  if (!fast.frequencyText.empty()) {
    const tarnwick::NumberResult read = tarnwick::ReadNumber(fast.frequencyText);
    if (fast.frequency.status != read.status ||
        std::memcmp(&fast.frequency.value, &read.value, sizeof read.value) != 0) {
      return false;
    }
  }
  return fast.lineInRecord == general.record.lineInRecord &&
         fast.frequencyText == general.record.frequencyText &&
         SameCells(fast.table, general.record.table);
}

constexpr std::string_view kAfterLine = "\r\n12345678901234";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tarnwick::ReaderState every;
  tarnwick::ReaderState shortcut;
  tarnwick::ReaderState plain;
  std::vector<char> terminated;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    // Digits after the line end, sixteen bytes and no more: the fast path must stop at the CR,
    // and the sanitizer sees any read past them.
    terminated.assign(line.begin(), line.end());
    terminated.insert(terminated.end(), kAfterLine.begin(), kAfterLine.end());
    terminated.shrink_to_fit();
    const tarnwick::PlainLine taken =
        tarnwick::FeedPlainDataLine(plain, terminated.data(), terminated.data() + line.size());
    const tarnwick::LineKind kind = tarnwick::ClassifyLineInState(shortcut, line);
    if (taken != tarnwick::PlainLine::kNotPlain && kind != tarnwick::LineKind::kDataLine) {
      std::abort();
    }
    switch (kind) {
      case tarnwick::LineKind::kOptionLine:
        try {
          tarnwick::ApplyOptionLine(every, line);
          tarnwick::ApplyOptionLine(shortcut, line);
        } catch (const tarnwick::RunFailure&) {
          return 0;
        }
        break;
      case tarnwick::LineKind::kKeywordLine:
        try {
          tarnwick::ApplyKeywordLine(every, line);
          tarnwick::ApplyKeywordLine(shortcut, line);
        } catch (const tarnwick::RunFailure&) {
          return 0;
        }
        break;
      case tarnwick::LineKind::kDataLine: {
        const Step a = Run(every, line, tarnwick::FeedDataLine);
        const Step b = Run(shortcut, line, tarnwick::FeedDataLineForSdd21);
        Same(a, b);
        if (taken != tarnwick::PlainLine::kNotPlain &&
            (!SameReading(plain, shortcut) ||
             b.completed != (taken == tarnwick::PlainLine::kCompletedRecord))) {
          std::abort();
        }
        if (a.failure) return 0;
        break;
      }
      case tarnwick::LineKind::kSkippedLine:
      case tarnwick::LineKind::kForeignLine:
        break;
    }
    plain = shortcut;
  }
  return 0;
}
