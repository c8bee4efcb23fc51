// Whether a file's ports look numbered the other common way: ports 1 and 2 at one end, 3 and 4
// at the other, so that the through paths are S31 and S42 and SDD21 is made of coupling terms.
#pragma once

#include "record/record.h"

namespace tarnwick {

// One element as the two numbers of its pair.
struct ElementPair {
  double a = 0;
  double b = 0;
};

// The magnitude of an element as its format gives it: MA the magnitude, DB 10^(dB/20), RI the
// modulus; 0 for kUnknown. Never fails; infinity where 10^(dB/20) overflows.
double PairMagnitude(ElementPair pair, DataFormat format);

// The summed magnitudes of the paths this program takes as through paths, |S21| + |S43|, and
// of the other pairing's, |S31| + |S42|.
struct ThroughPaths {
  double expected = 0;
  double crossed = 0;
};

// The through paths of one record, from its elements S21, S43, S31 and S42. Never fails.
ThroughPaths MeasureThroughPaths(ElementPair s21, ElementPair s43, ElementPair s31, ElementPair s42,
                                 DataFormat format);

// Whether the other pairing's paths are the strong ones: |S31| + |S42| at least 0.5 and at
// least ten times |S21| + |S43|. Never true where all paths are small, as in crosstalk files.
// Never fails.
bool LooksNumberedTheOtherWay(ThroughPaths paths);

}  // namespace tarnwick
