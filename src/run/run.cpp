#include "run/run.h"

#include <memory>
#include <new>

#include "failure/failure.h"
#include "platform/platform.h"
#include "run/conversion.h"
#include "run/result.h"

namespace tarnwick {
namespace {

// Large reads keep the kernel's copy cheap; a page-aligned buffer keeps it fast.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::align_val_t kBlockAlignment{4096};
constexpr std::size_t kFlushBytes = std::size_t{256} << 10;

struct AlignedDelete {
  void operator()(char* block) const { ::operator delete[](block, kBlockAlignment); }
};

std::unique_ptr<char[], AlignedDelete> NewBlock() {
  return std::unique_ptr<char[], AlignedDelete>(
      static_cast<char*>(::operator new[](kBlockBytes, kBlockAlignment)));
}

// Ends a run at a failure: the rows before it still reach the file, both files are closed,
// and the failure is what the user is told, whether or not the rows could be written.
int Abandon(const RunFailure& failure, RunState& state, FileHandle input, FileHandle result,
            const std::string& resultName) {
  if (result.native != -1) {
    try {
      WriteResult(result, state.out, resultName);
    } catch (const RunFailure&) {
    }
    CloseQuietly(result);
  }
  CloseQuietly(input);
  ShowMessage("tarnwick: " + FormatFailure(failure));
  return static_cast<int>(failure.code);
}

}  // namespace

std::string CleanArgumentText(std::string_view raw) {
  const std::size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  raw = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    raw = raw.substr(1, raw.size() - 2);
  }
  return std::string(raw);
}

int Main(std::string_view rawArgumentText) {
  RunState state;
  state.inputName = CleanArgumentText(rawArgumentText);
  if (state.inputName.empty()) {
    ShowMessage(std::string(kUsage));
    return kUsageStatus;
  }
  const std::string resultName = DeriveResultName(state.inputName);
  FileHandle input;
  FileHandle result;
  try {
    input = OpenInput(state.inputName);
    result = CreateResult(resultName, input);
    WriteHeader(state.out);
    const auto block = NewBlock();
    while (const std::size_t got = ReadInput(input, block.get(), kBlockBytes, state.inputName)) {
      ConsumeInput(state, std::string_view(block.get(), got));
      if (state.out.size() >= kFlushBytes) {
        WriteResult(result, state.out, resultName);
        state.out.clear();
      }
    }
    FinishInput(state);
    WriteResult(result, state.out, resultName);
    CloseQuietly(input);
    input = {};
    const FileHandle finished = result;
    result = {};
    CloseResult(finished, resultName);
    return 0;
  } catch (const RunFailure& failure) {
    return Abandon(failure, state, input, result, resultName);
  } catch (const std::bad_alloc&) {
    // Only a line of hundreds of megabytes in a 32-bit process gets here.
    return Abandon(RunFailure{FailureCode::kReadOrWriteError, "out of memory", state.inputName},
                   state, input, result, resultName);
  }
}

}  // namespace tarnwick
