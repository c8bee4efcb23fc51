// One frequency point's four-port record as the reader fills it and SDD21 reads it.
#pragma once

#include <string_view>

#include "text/fields.h"

namespace tarnwick {

// The most ports a record's table holds: a four-port file's four, or in a larger file the ports
// its pairings read, four lanes of four at most.
inline constexpr int kTablePorts = 16;

// The numbers of one record: [row][column][1 = first number, 2 = second], row and column 1-4 in
// a four-port file (the line of the record and the pair on it), or the ports a larger file's
// pairings read (Pairing::portOfSlot). Position 0 of every index is never written. Cells are
// overwritten, never cleared.
struct SParamTable {
  double cell[kTablePorts + 1][kTablePorts + 1][3] = {};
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
