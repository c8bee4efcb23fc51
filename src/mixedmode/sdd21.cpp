#include "mixedmode/sdd21.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "failure/failure.h"
#include "mixedmode/maths.h"

namespace tarnwick {
namespace {

// Degrees become radians with pi to six decimals, not to full precision: the table is defined
// with this value down to its last digit (cos 90 degrees is 3.3e-7, not 0).
constexpr double kPi = 3.141592;

[[noreturn]] void FailOverflow(std::string detail) {
  throw RunFailure{FailureCode::kOverflow, std::move(detail), {}};
}

[[noreturn, gnu::noinline, gnu::cold]] void FailElement(int row, int column, const char* what) {
  throw RunFailure{.code = FailureCode::kOverflow,
                   .detail = std::string(what) + " of " + ElementName(ElementOf(row, column)) +
                             " is beyond the double range",
                   .file = {},
                   .line = 0,
                   .elementRow = row,
                   .elementColumn = column};
}

// `value`, unless it overflowed. The failure is built apart, so that this check is inlined.
double Checked(double value, int row, int column, const char* what) {
  if (std::isinf(value)) FailElement(row, column, what);
  return value;
}

// An element as real and imaginary parts; zero for a format that is none of MA, DB and RI.
struct Complex {
  double re = 0;
  double im = 0;
};

bool IsZero(Complex element) { return element.re == 0 && element.im == 0; }

// Whether 10 ^ (a / 20) can overflow: only when a / 20 is above 308.
bool PowerMayOverflow(double a) { return a / 20 > 308; }

// The magnitude 10 ^ (a / 20) of DB element (r, c); fails when it overflows.
double DecibelMagnitude(const SParamTable& table, int r, int c) {
  return Checked(TenToThe(table.cell[r][c][1] / 20), r, c, "the magnitude");
}

// The angle of element (r, c) times pi; fails when it overflows.
double AngleProduct(const SParamTable& table, int r, int c) {
  return Checked(table.cell[r][c][2] * kPi, r, c, "the angle");
}

// Element (r, c) of an MA or DB table as real and imaginary parts; fails on its power or
// angle product as the full conversion does.
[[gnu::always_inline]] inline Complex ToRealImaginary(const SParamTable& table, int r, int c,
                                                      DataFormat format) {
  const double magnitude =
      format == DataFormat::kDecibelAngle ? DecibelMagnitude(table, r, c) : table.cell[r][c][1];
  // The product first, then the division: in that order the last digit comes out as defined.
  const double theta = AngleProduct(table, r, c) / 180;
  const CosSine angle = CosSin(theta);
  return {angle.cos * magnitude, angle.sin * magnitude};
}

// Whether an element could fail: its angle product overflowing, or in DB its power.
// Products and quotients grow with their operand, so the largest angle and the largest level
// decide.
bool AnyMayFail(const SParamTable& table, DataFormat format) {
  double largestAngle = 0;
  double largestLevel = 0;
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c) {
      largestAngle = std::max(largestAngle, std::fabs(table.cell[r][c][2]));
      largestLevel = std::max(largestLevel, table.cell[r][c][1]);
    }
  }
  return std::isinf(largestAngle * kPi) ||
         (format == DataFormat::kDecibelAngle && PowerMayOverflow(largestLevel));
}

// Fails on the first element, in row order, whose power or angle product overflows.
void FailOnFirstOverflow(const SParamTable& table, DataFormat format) {
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c) {
      if (format == DataFormat::kDecibelAngle && PowerMayOverflow(table.cell[r][c][1])) {
        DecibelMagnitude(table, r, c);
      }
      AngleProduct(table, r, c);
    }
  }
}

// Fails when a squared magnitude overflowed.
void CheckSquare(double sum) {
  if (std::isinf(sum)) {
    FailOverflow("the square of the differential element is beyond the double range");
  }
}

[[noreturn]] void FailZero(std::string detail) {
  throw RunFailure{FailureCode::kInvalidArgument, std::move(detail), {}};
}

double Decibels(double magnitude) { return (NaturalLog(magnitude) / std::log(10.0)) * 20; }

// The file's own SDD21: one element's magnitude in decibels.
double MixedModeDb(const SParamTable& table, DataFormat format, Element element) {
  const double a = table.cell[element.row][element.column][1];
  const double b = table.cell[element.row][element.column][2];
  double magnitude = 0;
  switch (format) {
    case DataFormat::kDecibelAngle:
      // The level as written: a round trip through 10^(a/20) would only add rounding.
      return a;
    case DataFormat::kMagnitudeAngle:
      magnitude = std::fabs(a);
      break;
    case DataFormat::kRealImaginary: {
      const double sum = a * a + b * b;
      CheckSquare(sum);
      magnitude = std::sqrt(sum);
      break;
    }
    case DataFormat::kUnknown:
      break;
  }
  if (magnitude == 0) {
    FailZero("the SDD21 magnitude is zero; " + ElementName(element) +
             ", which the file declares as its SDD21, is zero");
  }
  return Decibels(magnitude);
}

}  // namespace

double ComputeSdd21Db(const SParamTable& table, DataFormat format, const Pairing& pairing) {
  // Every element must fail as the full conversion would, in row order, but only the elements
  // SDD21 reads reach the result: the others need no cos and sin, and no pow unless it could
  // overflow.
  const bool angles = format == DataFormat::kMagnitudeAngle || format == DataFormat::kDecibelAngle;
  if (angles && AnyMayFail(table, format)) FailOnFirstOverflow(table, format);
  if (pairing.mixedMode) return MixedModeDb(table, format, pairing.terms[0]);
  Complex t[4];
  const Element* const terms = pairing.terms;
  if (format == DataFormat::kRealImaginary) {
    for (int i = 0; i < 4; ++i) {
      const double(&pair)[3] = table.cell[terms[i].row][terms[i].column];
      t[i] = {pair[1], pair[2]};
    }
  } else if (angles) {
    for (int i = 0; i < 4; ++i)
      t[i] = ToRealImaginary(table, terms[i].row, terms[i].column, format);
  }
  // Left to right, each step rounded to double: the sums are not reassociated.
  const double dr = (t[0].re - t[1].re - t[2].re + t[3].re) / 2;
  const double di = (t[0].im - t[1].im - t[2].im + t[3].im) / 2;
  if (!std::isfinite(dr) || !std::isfinite(di)) {
    FailOverflow("the sum of " + ElementName(terms[0]) + ", " + ElementName(terms[1]) + ", " +
                 ElementName(terms[2]) + " and " + ElementName(terms[3]) +
                 " is beyond the double range");
  }
  const double dr2 = dr * dr;
  const double di2 = di * di;
  const double sum = dr2 + di2;
  CheckSquare(sum);
  const double m = std::sqrt(sum);
  if (m == 0) {
    std::string detail = "the SDD21 magnitude is zero";
    if (format != DataFormat::kUnknown && IsZero(t[0]) && IsZero(t[1]) && IsZero(t[2]) &&
        IsZero(t[3])) {
      const Ports p = pairing.ports;
      detail += "; " + ElementName(terms[0]) + ", " + ElementName(terms[1]) + ", " +
                ElementName(terms[2]) + " and " + ElementName(terms[3]) +
                " are all zero: the through paths may be " + ElementName(pairing.crossed[0]) +
                " and " + ElementName(pairing.crossed[1]) + " (ports " + PortName(p.a) + "-" +
                PortName(p.c) + " in, " + PortName(p.b) + "-" + PortName(p.d) +
                " out), which this pairing reads as isolation";
    }
    FailZero(std::move(detail));
  }
  return Decibels(m);
}

}  // namespace tarnwick
