#include "mixedmode/port_numbering.h"

#include <cmath>

#include "mixedmode/maths.h"

namespace tarnwick {

double PairMagnitude(ElementPair pair, DataFormat format) {
  switch (format) {
    case DataFormat::kMagnitudeAngle:
      return std::fabs(pair.a);
    case DataFormat::kDecibelAngle:
      return TenToThe(pair.a / 20);
    case DataFormat::kRealImaginary:
      return std::hypot(pair.a, pair.b);
    case DataFormat::kUnknown:
      break;
  }
  return 0;
}

ThroughPaths MeasureThroughPaths(ElementPair through1, ElementPair through2, ElementPair crossed1,
                                 ElementPair crossed2, DataFormat format) {
  return {PairMagnitude(through1, format) + PairMagnitude(through2, format),
          PairMagnitude(crossed1, format) + PairMagnitude(crossed2, format)};
}

bool LooksNumberedTheOtherWay(ThroughPaths paths) {
  // A matched through path is near 1 at low frequencies, so either pairing's pair of them sums
  // to near 2; coupling and crosstalk stay far below.
  constexpr double kStrong = 0.5;
  constexpr double kTimesStronger = 10;
  return paths.crossed >= kStrong && paths.crossed >= kTimesStronger * paths.expected;
}

}  // namespace tarnwick
