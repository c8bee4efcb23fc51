#include "run/block_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "failure_of.h"

namespace tarnwick {
namespace {

// An input of `bytes` bytes that mean nothing to the pipeline.
std::string Numbers(std::size_t bytes) {
  std::string input;
  for (int i = 0; input.size() < bytes; ++i) input += std::to_string(i) + ' ';
  return input;
}

// The steps over bytes in memory, read in order or at offsets, that record what each block was
// looked ahead in with: the count of blocks consumed when its slot's snapshot was taken.
struct Recorder {
  explicit Recorder(std::string_view bytes, std::size_t failing = 0)
      : input(bytes), failingRead(failing) {}
  std::string_view input;
  std::string_view rest;
  std::size_t failingRead;  // the read in order, or the block (from 1), that fails; 0 for none
  std::uint64_t blocksConsumed = 0;
  std::vector<std::uint64_t> snapshots;  // blocksConsumed when each slot's snapshot was taken
  std::vector<std::string> seen;         // what the worker saw in each slot
  std::string consumed;
  std::vector<std::uint64_t> snapshotOfBlock;  // for each block consumed after a look-ahead

  BlockSteps Steps(PipelineShape shape, bool positional) {
    rest = input;
    snapshots.assign(SlotsOf(shape), 0);
    seen.assign(SlotsOf(shape), "");
    BlockSteps steps;
    steps.read = [this, reads = std::size_t{0}](char* buffer, std::size_t size) mutable {
      if (++reads == failingRead) throw RunFailure{FailureCode::kReadOrWriteError, "read", {}};
      const std::size_t got = std::min(size, rest.size());
      std::memcpy(buffer, rest.data(), got);
      rest.remove_prefix(got);
      return got;
    };
    if (positional) {
      steps.readAt = [this, shape](char* buffer, std::size_t size, std::uint64_t offset) {
        if (failingRead != 0 && offset == (failingRead - 1) * shape.blockBytes) {
          throw RunFailure{FailureCode::kReadOrWriteError, "read", {}};
        }
        const std::size_t at = std::min(input.size(), static_cast<std::size_t>(offset));
        const std::size_t got = std::min(size, input.size() - at);
        std::memcpy(buffer, input.data() + at, got);
        return got;
      };
    }
    steps.snapshot = [this](std::size_t slot) { snapshots[slot] = blocksConsumed; };
    steps.lookAhead = [this](std::size_t slot, std::string_view block) {
      seen[slot] = std::to_string(snapshots[slot]) + ":" + std::string(block);
    };
    steps.consume = [this, shape](std::string_view block, std::size_t slot, bool lookedAhead) {
      ASSERT_LT(slot, SlotsOf(shape));
      // The first block is consumed before any other is read, and never looked ahead in.
      EXPECT_EQ(lookedAhead, shape.workers > 0 && blocksConsumed > 0);
      if (lookedAhead) {
        const std::string& looked = seen[slot];
        ASSERT_EQ(looked.substr(looked.find(':') + 1), block);
        snapshotOfBlock.push_back(std::stoull(looked.substr(0, looked.find(':'))));
      }
      ++blocksConsumed;
      consumed += block;
    };
    return steps;
  }
};

const PipelineShape kShapes[] = {{1000, 0}, {4096, 1}, {4096, 2}, {333, 3},
                                 {4096, 3}, {333, 8},  {65536, 8}};

// Every block in order, each looked ahead in with the snapshot taken once the block its slot held
// before was consumed, read in order as a pipe is or at offsets by the workers.
TEST(RunBlockPipeline, ConsumesEveryBlockInOrderAfterItsLookAhead) {
  const std::string input = Numbers(200000);
  for (const PipelineShape shape : kShapes) {
    for (const bool positional : {false, true}) {
      Recorder recorder(input);
      const BlockSteps steps = recorder.Steps(shape, positional);
      EXPECT_EQ(RunBlockPipeline(shape, steps), input.size());
      EXPECT_EQ(recorder.consumed, input);
      const std::size_t slots = SlotsOf(shape);
      for (std::size_t block = 1; block <= recorder.snapshotOfBlock.size(); ++block) {
        ASSERT_EQ(recorder.snapshotOfBlock[block - 1], block + 1 > slots ? block + 1 - slots : 1U)
            << "block " << block << ", " << shape.workers << " workers";
      }
    }
  }
}

// A failure to read a block comes in its turn, after every block before it; a failure of a
// consumed block ends the reading. The workers are stopped first.
TEST(RunBlockPipeline, ThrowsEachFailureInItsTurn) {
  const std::string input = Numbers(400000);
  for (const PipelineShape shape : kShapes) {
    for (const bool positional : {false, true}) {
      // In order, the fifth read fails: four blocks are consumed before it.
      Recorder reading(input, 5);
      BlockSteps steps = reading.Steps(shape, positional);
      auto failure = FailureOf([&] { RunBlockPipeline(shape, steps); });
      ASSERT_TRUE(failure) << shape.workers << " " << positional;
      EXPECT_EQ(failure->detail, "read");
      EXPECT_EQ(reading.blocksConsumed, 4U) << shape.workers << " " << positional;
      EXPECT_EQ(reading.consumed, input.substr(0, reading.consumed.size()));

      Recorder consuming(input);
      steps = consuming.Steps(shape, positional);
      const auto consume = steps.consume;
      steps.consume = [&](std::string_view block, std::size_t slot, bool lookedAhead) {
        consume(block, slot, lookedAhead);
        if (consuming.blocksConsumed == 3)
          throw RunFailure{FailureCode::kTypeMismatch, "third", {}};
      };
      failure = FailureOf([&] { RunBlockPipeline(shape, steps); });
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->detail, "third");
      EXPECT_EQ(consuming.consumed, input.substr(0, consuming.consumed.size()));
    }
  }
}

// A slow worker and a fast one: the look-ahead in the second block waits until the third is done,
// so that the blocks are finished out of order. They are consumed in order all the same.
TEST(RunBlockPipeline, ConsumesInOrderWhatWorkersFinishOutOfOrder) {
  const std::string input = Numbers(100000);
  for (const int workers : {2, 3, 8}) {
    for (const bool positional : {false, true}) {
      const PipelineShape shape{4096, workers};
      Recorder recorder(input);
      BlockSteps steps = recorder.Steps(shape, positional);
      const auto lookAhead = steps.lookAhead;
      std::mutex lock;
      std::condition_variable thirdDone;
      bool third = false;
      bool overtaken = false;
      steps.lookAhead = [&](std::size_t slot, std::string_view block) {
        if (slot == 1 && !overtaken) {
          std::unique_lock<std::mutex> held(lock);
          overtaken = thirdDone.wait_for(held, std::chrono::seconds(10), [&] { return third; });
        }
        lookAhead(slot, block);
        if (slot == 3) {
          const std::lock_guard<std::mutex> held(lock);
          third = true;
          thirdDone.notify_all();
        }
      };
      EXPECT_EQ(RunBlockPipeline(shape, steps), input.size());
      EXPECT_TRUE(overtaken) << workers << " workers";
      EXPECT_EQ(recorder.consumed, input);
    }
  }
}

}  // namespace
}  // namespace tarnwick
