// One frequency point's four-port record as the reader fills it and SDD21 reads it.
#pragma once

#include <string_view>

#include "text/fields.h"

namespace tarnwick {

// The numbers of one four-port record: [row 1-4][pair on the line 1-4][1 = first number,
// 2 = second]. Position 0 of every index is never written. Cells are overwritten, never cleared.
struct SParamTable {
  double cell[5][5][3] = {};
};

// What the two numbers of a pair are: magnitude and angle in degrees, decibels and angle, or
// real and imaginary parts. kUnknown for any other format word, and before any option line.
enum class DataFormat { kMagnitudeAngle, kDecibelAngle, kRealImaginary, kUnknown };

// The format a word names: MA, DB or RI in any case; kUnknown for any other word. Never fails.
inline DataFormat ParseDataFormat(std::string_view word) {
  if (EqualsLowerCase(word, "ma")) return DataFormat::kMagnitudeAngle;
  if (EqualsLowerCase(word, "db")) return DataFormat::kDecibelAngle;
  if (EqualsLowerCase(word, "ri")) return DataFormat::kRealImaginary;
  return DataFormat::kUnknown;
}

}  // namespace tarnwick
