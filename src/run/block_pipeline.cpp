#include "run/block_pipeline.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/wait.h"

namespace tarnwick {
namespace {

// Large reads keep the kernel's copy cheap; a page-aligned buffer keeps it fast.
constexpr std::align_val_t kBlockAlignment{4096};

struct AlignedDelete {
  void operator()(char* block) const { ::operator delete[](block, kBlockAlignment); }
};
using BlockBuffer = std::unique_ptr<char[], AlignedDelete>;

BlockBuffer NewBlock(std::size_t bytes) {
  return BlockBuffer(static_cast<char*>(::operator new[](bytes, kBlockAlignment)));
}

struct Slot {
  BlockBuffer bytes;
  std::size_t size = 0;
  bool done = false;  // the worker is finished with the block
};

// What the reading thread and the workers share; every field but the slots' bytes, and what the
// steps keep for each slot, is guarded by `lock`. A slot belongs to the reader until it is counted
// as read, then to one worker until it is done, then to the reader again.
struct Workshop {
  const BlockSteps& steps;
  WaitLock lock;
  WaitCondition blockRead;
  WaitCondition blockDone;
  std::vector<Slot> slots;
  std::uint64_t read = 0;   // blocks read
  std::uint64_t taken = 0;  // blocks taken by a worker
  bool stopping = false;
};

// The slot of block `block`, counted from 0: the slots are used in turn.
std::size_t SlotIndex(const Workshop& shop, std::uint64_t block) {
  return static_cast<std::size_t>(block % shop.slots.size());
}

void Work(Workshop& shop) {
  for (;;) {
    std::size_t index = 0;
    {
      Locked held(shop.lock);
      WaitUntil(shop.blockRead, held, [&] { return shop.stopping || shop.taken < shop.read; });
      if (shop.stopping) return;
      index = SlotIndex(shop, shop.taken++);
    }
    Slot& slot = shop.slots[index];
    shop.steps.lookAhead(index, std::string_view(slot.bytes.get(), slot.size));
    {
      const Locked held(shop.lock);
      slot.done = true;
    }
    WakeOne(shop.blockDone);
  }
}

// Stops the workers and waits for them, on every way out of ReadAhead: the slots they use are
// freed after them.
struct Crew {
  Workshop& shop;
  std::vector<std::thread> threads;
  ~Crew() {
    {
      const Locked held(shop.lock);
      shop.stopping = true;
    }
    WakeAll(shop.blockRead);
    for (std::thread& thread : threads) thread.join();
  }
};

std::uint64_t ReadInTurn(std::size_t blockBytes, const BlockSteps& steps) {
  const BlockBuffer block = NewBlock(blockBytes);
  std::uint64_t bytesRead = 0;
  while (const std::size_t got = steps.read(block.get(), blockBytes)) {
    bytesRead += got;
    steps.consume(std::string_view(block.get(), got), 0, false);
  }
  return bytesRead;
}

}  // namespace

ReadAheadShape ReadAheadShapeFor(std::uint64_t inputBytes) {
  // The blocks held at once take the mebibyte that one block read in turn takes; large reads keep
  // the kernel's copy cheap, and more blocks than workers keep every worker busy.
  constexpr std::size_t kHeldBytes = std::size_t{1} << 20;
  constexpr std::size_t kPage = 4096;
  constexpr unsigned kMostWorkers = 8;
  const unsigned cores = UsableCores();
  if (cores < 2 || (inputBytes != 0 && inputBytes <= kHeldBytes)) return {kHeldBytes, 0};
  const unsigned workers = std::min(cores, kMostWorkers);
  return {kHeldBytes / (workers + 2) / kPage * kPage, static_cast<int>(workers)};
}

std::size_t SlotsOf(ReadAheadShape shape) {
  return shape.workers <= 0 ? 1 : static_cast<std::size_t>(shape.workers) + 2;
}

std::uint64_t ReadAhead(ReadAheadShape shape, const BlockSteps& steps) {
  if (shape.workers <= 0) return ReadInTurn(shape.blockBytes, steps);
  Workshop shop{steps, {}, {}, {}, {}, 0, 0, false};
  shop.slots.resize(SlotsOf(shape));
  for (Slot& slot : shop.slots) slot.bytes = NewBlock(shape.blockBytes);
  Crew crew{shop, {}};
  for (int i = 0; i < shape.workers; ++i) {
    try {
      crew.threads.emplace_back(Work, std::ref(shop));
    } catch (const std::system_error&) {
      break;  // as many workers as the system gives
    }
  }
  if (crew.threads.empty()) return ReadInTurn(shape.blockBytes, steps);

  const std::uint64_t slots = shop.slots.size();
  std::uint64_t bytesRead = 0;
  std::uint64_t consumed = 0;
  std::uint64_t read = 0;  // the reader's own count, which only it changes
  bool ended = false;
  // The first block, which holds the option line in nearly every file, is read before any is
  // looked ahead in, so that the workers assume the file's own settings from the start.
  {
    Slot& first = shop.slots[0];
    first.size = steps.read(first.bytes.get(), shape.blockBytes);
    if (first.size == 0) return 0;
    bytesRead = first.size;
    steps.consume(std::string_view(first.bytes.get(), first.size), 0, false);
  }
  for (;;) {
    while (!ended && read - consumed < slots) {
      const std::size_t index = SlotIndex(shop, read);
      Slot& slot = shop.slots[index];
      slot.size = steps.read(slot.bytes.get(), shape.blockBytes);
      if (slot.size == 0) {
        ended = true;
        break;
      }
      bytesRead += slot.size;
      steps.snapshot(index);
      slot.done = false;
      {
        const Locked held(shop.lock);
        shop.read = ++read;
      }
      WakeOne(shop.blockRead);
    }
    if (consumed == read) return bytesRead;
    const std::size_t index = SlotIndex(shop, consumed);
    Slot& oldest = shop.slots[index];
    {
      Locked held(shop.lock);
      WaitUntil(shop.blockDone, held, [&] { return oldest.done; });
    }
    steps.consume(std::string_view(oldest.bytes.get(), oldest.size), index, true);
    ++consumed;
  }
}

}  // namespace tarnwick
