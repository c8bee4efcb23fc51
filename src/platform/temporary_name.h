// The name of the temporary file a result is written to, the same on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tarnwick {

// The longest file name (one folder entry) the file systems take: 255 bytes on Linux, 255 UTF-16
// units on Windows, where a name never has more units than UTF-8 bytes.
inline constexpr std::size_t kLongestFileName = 255;

// ".NAME.tarnwick-XXXXXX" beside `resultPath`, the six letters or digits drawn from `seed`
// (the time, the process and the attempt, so that no other run is likely to choose them at the
// same moment). NAME is the result's file name, cut at a character's start where the whole
// would be longer than kLongestFileName, so that the temporary name fits wherever the result's
// does. Never fails.
inline std::string TemporaryResultPath(const std::string& resultPath, std::uint64_t seed) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr std::string_view kMark = ".tarnwick-";
  static constexpr std::size_t kDrawn = 6;
  const std::size_t nameStart = FileNameStart(resultPath);
  std::string name = resultPath.substr(nameStart);
  const std::size_t room = kLongestFileName - 1 - kMark.size() - kDrawn;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  std::string path = resultPath.substr(0, nameStart) + "." + name + std::string(kMark);
  for (std::size_t i = 0; i < kDrawn; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    path += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return path;
}

}  // namespace tarnwick
