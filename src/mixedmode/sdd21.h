// Differential insertion loss of a four-port record.
#pragma once

#include "record/record.h"

namespace tarnwick {

// Whether SDD21 reads element (row, column) of the matrix: S21, S41, S23 or S43. Never fails.
constexpr bool IsSdd21Element(int row, int column) {
  return (row == 2 || row == 4) && (column == 1 || column == 3);
}

// A value of magnitude below this, in an element that SDD21 does not read, changes neither the
// result nor a failure: no angle product or decibel power made from it can overflow, and only
// an overflow of those elements can fail. A reader may store 0 in its place.
inline constexpr double kHarmlessBelow = 1000;

// SDD21 in decibels, with ports 1 and 3 as the input pair and 2 and 4 as the output pair:
// 20 log10 |(S21 - S41 - S23 + S43) / 2|. Throws RunFailure: overflow when a product, power,
// sum or square leaves the double range (all sixteen elements are checked); invalid argument
// when the magnitude is zero, which kUnknown always gives.
double ComputeSdd21Db(const SParamTable& table, DataFormat format);

}  // namespace tarnwick
