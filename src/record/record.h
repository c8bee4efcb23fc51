// One frequency point's record, of four ports or more, as the reader fills it and the terms
// read it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/fields.h"

namespace tarnwick {

// The ports a record's table holds as made: a four-port file's four, or in a larger file the
// ports its pairings read, up to four lanes of four. A table of more grows (HoldTablePorts).
inline constexpr int kFirstTablePorts = 16;

// One element's two numbers at [1] and [2]; [0] is never written.
using TableCell = std::array<double, 3>;

// The numbers of one record: cell[row][column][1 = first number, 2 = second], row and column
// 1-4 in a four-port file (the line of the record and the pair on it), or the ports a larger
// file's pairings read (Pairing::portOfSlot); a table of more than kFirstTablePorts ports holds
// them in `wide` instead, rows `stride` cells apart, and Row() finds a row in either. Position 0
// of every index is never written. Cells are overwritten, never cleared.
struct SParamTable {
  TableCell cell[kFirstTablePorts + 1][kFirstTablePorts + 1] = {};
  std::vector<TableCell> wide;
  int stride = kFirstTablePorts + 1;
  TableCell* Row(int row) { return wide.empty() ? cell[row] : wide.data() + row * stride; }
  const TableCell* Row(int row) const {
    return wide.empty() ? cell[row] : wide.data() + row * stride;
  }
};

// Makes `table` hold rows and columns 1 to `ports` (any count up to kMaxPorts), zeroed where it
// grows; a table that holds them already is left as it is. Never fails but for memory.
inline void HoldTablePorts(SParamTable& table, int ports) {
  if (ports < table.stride) return;
  table.stride = ports + 1;
  table.wide.assign(std::size_t(table.stride * table.stride), TableCell{});
}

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
