#include "run/block_pipeline.h"

#include <algorithm>
#include <exception>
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

// A block's place. The calling thread prepares a slot (and what the steps keep for it) before it
// gives the slot's block to the workers under the lock; the worker that takes the block fills
// them in before it marks the slot done under the lock. Whoever sees either under the lock sees
// everything written before it, so only the worker's `done` and the workshop's counts need it.
struct Slot {
  BlockBuffer bytes;
  std::size_t size = 0;
  std::exception_ptr failure;  // the read of the block failed
  bool done = false;           // the worker is finished with the block; it sets this under the lock
};

// What the calling thread and the workers share.
struct Workshop {
  const BlockSteps& steps;
  std::size_t blockBytes;
  WaitLock lock;
  WaitCondition blockGiven;  // the workers wait here for a block
  WaitCondition blockDone;   // the calling thread waits here for the oldest block
  std::vector<Slot> slots;
  // Under the lock: the blocks given to the workers and taken by one, counted from the first
  // block, which no worker sees.
  std::uint64_t given = 1;
  std::uint64_t taken = 1;
  bool stopping = false;
};

// The slot of block `block`, counted from 0: the slots are used in turn.
std::size_t SlotIndex(const Workshop& shop, std::uint64_t block) {
  return static_cast<std::size_t>(block % shop.slots.size());
}

void Work(Workshop& shop) {
  for (;;) {
    std::uint64_t block = 0;
    {
      Locked held(shop.lock);
      WaitUntil(shop.blockGiven, held, [&] { return shop.stopping || shop.taken < shop.given; });
      if (shop.stopping) return;
      block = shop.taken++;
    }
    const std::size_t index = SlotIndex(shop, block);
    Slot& slot = shop.slots[index];
    if (shop.steps.readAt) {
      // Every block before this one is whole: a short block is the input's last.
      try {
        slot.size = shop.steps.readAt(slot.bytes.get(), shop.blockBytes, block * shop.blockBytes);
      } catch (...) {
        slot.failure = std::current_exception();
      }
    }
    if (slot.size != 0) shop.steps.lookAhead(index, std::string_view(slot.bytes.get(), slot.size));
    {
      const Locked held(shop.lock);
      slot.done = true;
    }
    WakeOne(shop.blockDone);
  }
}

// Stops the workers and waits for them, on every way out of RunBlockPipeline: the slots they use
// are freed after them.
struct Crew {
  Workshop& shop;
  std::vector<std::thread> threads;
  ~Crew() {
    {
      const Locked held(shop.lock);
      shop.stopping = true;
    }
    WakeAll(shop.blockGiven);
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

// The calling thread's side of the pipeline once the workers run.
struct Feed {
  Workshop& shop;
  const BlockSteps& steps;
  std::uint64_t given = 1;     // the calling thread's own copy of shop.given
  bool ended = false;          // read in order, the input gave its last byte or failed
  std::exception_ptr failure;  // that failure, thrown once the blocks before it are consumed

  // Prepares block `block`'s slot, reads the block into it when the workers do not read their
  // own, and gives it to the workers. False when the input read in order has ended.
  bool Give(std::uint64_t block) {
    const std::size_t index = SlotIndex(shop, block);
    Slot& slot = shop.slots[index];
    slot.size = 0;
    slot.failure = nullptr;
    slot.done = false;
    if (!steps.readAt) {
      if (ended) return false;
      try {
        slot.size = steps.read(slot.bytes.get(), shop.blockBytes);
      } catch (...) {
        failure = std::current_exception();
      }
      if (slot.size == 0) {
        ended = true;
        return false;
      }
    }
    steps.snapshot(index);
    {
      const Locked held(shop.lock);
      shop.given = ++given;
    }
    WakeOne(shop.blockGiven);
    return true;
  }
};

}  // namespace

PipelineShape PipelineShapeFor(std::uint64_t inputBytes, unsigned shares, std::size_t recordBytes) {
  // Read in turn, one mebibyte keeps the kernel's copy cheap. Read ahead, the blocks held at once
  // take a few: large blocks keep the hand-overs between the threads, and the lines around a
  // block's edges that the calling thread reads itself, few.
  constexpr std::size_t kTurnBytes = std::size_t{1} << 20;
  constexpr std::size_t kHeldBytes = std::size_t{6} << 20;
  constexpr std::size_t kPage = 4096;
  constexpr unsigned kMostWorkers = 8;
  const unsigned cores = UsableCores();
  const unsigned share = std::max(shares, 1u);
  if (cores < 2 || (inputBytes != 0 && inputBytes <= kTurnBytes)) {
    return {std::max(kTurnBytes / share / kPage * kPage, kPage), 0};
  }
  const std::size_t held = kHeldBytes / share;
  // A run is two whole records in a block, and the records that its ends cut are read in turn:
  // blocks of a few records keep most of them for the workers.
  int workers = static_cast<int>(std::min(cores, kMostWorkers));
  while (workers > 1 && held / SlotsOf({0, workers}) < 3 * recordBytes) --workers;
  return {std::max(held / SlotsOf({0, workers}) / kPage * kPage, kPage), workers};
}

std::size_t SlotsOf(PipelineShape shape) {
  // Two blocks a worker: one that finishes early takes the next block while a slower one still
  // holds the oldest, where with one each it waits (measured in doc/internals.md, "Reading
  // ahead").
  return shape.workers <= 0 ? 1 : 2 * static_cast<std::size_t>(shape.workers) + 2;
}

std::uint64_t RunBlockPipeline(PipelineShape shape, const BlockSteps& steps) {
  if (shape.workers <= 0) return ReadInTurn(shape.blockBytes, steps);
  Workshop shop{steps, shape.blockBytes, {}, {}, {}, {}, 1, 1, false};
  shop.slots.resize(SlotsOf(shape));
  for (Slot& slot : shop.slots) slot.bytes = NewBlock(shape.blockBytes);
  Crew crew{shop, {}};
  for (int i = 0; i < shape.workers; ++i) {
    try {
      crew.threads.push_back(StartThread([&shop] { Work(shop); }));
    } catch (const std::system_error&) {
      break;  // as many workers as the system gives
    }
  }
  if (crew.threads.empty()) return ReadInTurn(shape.blockBytes, steps);

  // The first block, which holds the option line in nearly every file, is consumed before any is
  // looked ahead in, so that the workers assume the file's own settings from the start.
  Slot& first = shop.slots[0];
  first.size = steps.readAt ? steps.readAt(first.bytes.get(), shape.blockBytes, 0)
                            : steps.read(first.bytes.get(), shape.blockBytes);
  if (first.size == 0) return 0;
  steps.consume(std::string_view(first.bytes.get(), first.size), 0, false);
  std::uint64_t bytesRead = first.size;
  if (steps.readAt && first.size < shape.blockBytes) return bytesRead;

  const std::uint64_t slots = shop.slots.size();
  Feed feed{shop, steps, 1, false, nullptr};
  for (std::uint64_t block = 1; block <= slots && feed.Give(block); ++block) {
  }
  for (std::uint64_t next = 1;; ++next) {
    if (next == feed.given) {
      if (feed.failure) std::rethrow_exception(feed.failure);
      return bytesRead;
    }
    const std::size_t index = SlotIndex(shop, next);
    Slot& slot = shop.slots[index];
    {
      Locked held(shop.lock);
      WaitUntil(shop.blockDone, held, [&] { return slot.done; });
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    if (slot.size != 0) {
      steps.consume(std::string_view(slot.bytes.get(), slot.size), index, true);
      bytesRead += slot.size;
    }
    if (steps.readAt && slot.size < shape.blockBytes) return bytesRead;
    feed.Give(next + slots);
  }
}

}  // namespace tarnwick
