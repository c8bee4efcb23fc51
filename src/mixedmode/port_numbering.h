// Whether a file's ports look numbered the other way than the pairs read: by default ports 1 and
// 2 at one end, 3 and 4 at the other, so that the through paths are S31 and S42 and SDD21 is
// made of coupling terms.
#pragma once

#include <functional>

#include "record/pairing.h"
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

// The summed magnitudes of the paths the pairs read take as through paths (by default
// |S21| + |S43|), and of the other way's (by default |S31| + |S42|).
struct ThroughPaths {
  double expected = 0;
  double crossed = 0;
};

// The through paths of one record, from the elements of this way's and the other way's. Never
// fails.
ThroughPaths MeasureThroughPaths(ElementPair through1, ElementPair through2, ElementPair crossed1,
                                 ElementPair crossed2, DataFormat format);

// Whether the other way's paths are the strong ones: their sum at least 0.5 and at least ten
// times this way's. Never true where all paths are small, as in crosstalk files.
// Never fails.
bool LooksNumberedTheOtherWay(ThroughPaths paths);

// A lane that one point's through paths show in a file of `ports` ports, `magnitude(row,
// column)` giving the element's magnitude: each port's through path is its strongest
// transmission; port 1 and its through port, and the lowest other port and its own, make the
// lane when each pair's paths are each other's and at least 0.5. Found false where they are
// not. Never fails.
struct SuggestedLane {
  bool found = false;
  Ports ports;
};
SuggestedLane SuggestLane(int ports, const std::function<double(int, int)>& magnitude);

}  // namespace tarnwick
