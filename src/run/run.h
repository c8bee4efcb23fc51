// One run of the converter, from the argument text to the exit status.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view kUsage = "usage: Tarnwick.exe filename.s4p";
inline constexpr int kUsageStatus = 2;

// The input's name from the raw argument text: leading and trailing spaces removed, then one
// pair of double quotes around the whole text. Never fails.
std::string CleanArgumentText(std::string_view raw);

// Converts the file that `rawArgumentText` names into the result table beside it, and returns
// the exit status: 0 after a conversion, 2 after the usage message (empty argument), or the
// failure number after showing the failure's one-line report. Never throws.
int Main(std::string_view rawArgumentText);

}  // namespace tarnwick
