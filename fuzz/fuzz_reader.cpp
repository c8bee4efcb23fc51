// Fuzz target: the conversion's data-line reader against the one that converts every cell.
// Line by line, both must fail alike or complete alike, and every completed record must give
// the same SDD21, bit for bit, or the same failure, in the format of the last option line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "mixedmode/sdd21.h"
#include "run/failure.h"
#include "touchstone/touchstone.h"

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
    if (step.completed) step.value = tarnwick::ComputeSdd21Db(state.table, state.dataFormat);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tarnwick::ReaderState every;
  tarnwick::ReaderState shortcut;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    switch (tarnwick::ClassifyLine(line)) {
      case tarnwick::LineKind::kOptionLine:
        try {
          tarnwick::ApplyOptionLine(every, line);
          tarnwick::ApplyOptionLine(shortcut, line);
        } catch (const tarnwick::RunFailure&) {
          return 0;
        }
        break;
      case tarnwick::LineKind::kDataLine: {
        const Step a = Run(every, line, tarnwick::FeedDataLine);
        const Step b = Run(shortcut, line, tarnwick::FeedDataLineForSdd21);
        Same(a, b);
        if (a.failure) return 0;
        break;
      }
      case tarnwick::LineKind::kSkippedLine:
        break;
    }
  }
  return 0;
}
