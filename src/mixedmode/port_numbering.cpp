/*
 * Turns elements into magnitudes and judges from them which ports are joined by through paths. One
 * route sums the through paths of two given pairings and compares the sums; the other searches a
 * whole matrix of magnitudes for ports that are each other's strongest partner. Neither keeps
 * state between calls.
 */
#include "mixedmode/port_numbering.h"

#include <cmath>
#include <vector>

#include "mixedmode/maths.h"

namespace tarnwick {

double PairMagnitude(ElementPair pair, DataFormat format) {
  switch (format) {
    case DataFormat::kMagnitudeAngle:
      // A negative magnitude only turns the phase by half a turn, so its sign is dropped.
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
  // With 1.9 crossed, an expected sum of 0.1 gives true (1.9 >= 1), but 0.2 gives false (1.9 < 2).
  return paths.crossed >= kStrong && paths.crossed >= kTimesStronger * paths.expected;
}

SuggestedLane SuggestLane(int ports, const std::function<double(int, int)>& magnitude) {
  constexpr double kThrough = 0.5;
  // Each port's strongest transmission, and whether it is strong.
  std::vector<int> through(std::size_t(ports + 1), 0);
  std::vector<bool> strong(std::size_t(ports + 1), false);
  for (int column = 1; column <= ports; ++column) {
    // Starts below zero so that even a zero transmission records its row; on a tie the lowest row
    // stays.
    double best = -1;
    for (int row = 1; row <= ports; ++row) {
      const double value = magnitude(row, column);
      if (row != column && value > best) {
        best = value;
        through[std::size_t(column)] = row;
      }
    }
    strong[std::size_t(column)] = best >= kThrough;
  }
  const auto mutual = [&](int port) {
    const int other = through[std::size_t(port)];
    return strong[std::size_t(port)] && strong[std::size_t(other)] &&
           through[std::size_t(other)] == port;
  };
  SuggestedLane lane;
  if (!mutual(1)) return lane;
  const int c = through[1];
  for (int b = 2; b <= ports; ++b) {
    const int d = through[std::size_t(b)];
    // The four ports must differ. With 1-2 and 3-4 joined, c is 2, so b = 2 is skipped and b = 3
    // gives the lane {1, 3, 2, 4}.
    if (b == c || d == 1 || d == c || !mutual(b)) continue;
    lane.found = true;
    lane.ports = {1, b, c, d};
    break;
  }
  return lane;
}

}  // namespace tarnwick
