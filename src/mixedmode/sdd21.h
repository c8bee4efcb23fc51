// Differential insertion loss of a four-port record.
#pragma once

#include "record/pairing.h"
#include "record/record.h"

namespace tarnwick {

// A value of magnitude below this, in an element that SDD21 does not read, changes neither the
// result nor a failure: no angle product or decibel power made from it can overflow, and only
// an overflow of those elements can fail. A reader may store 0 in its place.
inline constexpr double kHarmlessBelow = 1000;

// SDD21 in decibels as `pairing` reads the record: for single-ended data with the pairs A,B in
// and C,D out, 20 log10 |(S_CA - S_DA - S_CB + S_DB) / 2| (by default (S21 - S41 - S23 + S43) / 2);
// for mixed-mode data, the magnitude of the one element the file declares as SDD21 in decibels
// (in DB the file's own value). Throws RunFailure: overflow when a product, power, sum or square
// leaves the double range (all sixteen elements are checked); invalid argument when the
// magnitude is zero, which kUnknown always gives.
double ComputeSdd21Db(const SParamTable& table, DataFormat format,
                      const Pairing& pairing = kDefaultPairing);

}  // namespace tarnwick
