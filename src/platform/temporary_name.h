// The name of the temporary file a result is written to, the same on every platform.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tarnwick {

// ".NAME.tarnwick-XXXXXX" beside `resultPath`, the six letters or digits drawn from `seed`
// (the time, the process and the attempt, so that no other run is likely to choose them at the
// same moment). Never fails.
inline std::string TemporaryResultPath(const std::string& resultPath, std::uint64_t seed) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t nameStart = FileNameStart(resultPath);
  std::string path =
      resultPath.substr(0, nameStart) + "." + resultPath.substr(nameStart) + ".tarnwick-";
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    path += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return path;
}

}  // namespace tarnwick
