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

std::string ElementName(int row, int column) {
  const char name[] = {'S', static_cast<char>('0' + row), static_cast<char>('0' + column)};
  return std::string(name, sizeof name);
}

[[noreturn, gnu::noinline, gnu::cold]] void FailElement(int row, int column, const char* what) {
  throw RunFailure{
      FailureCode::kOverflow,
      std::string(what) + " of " + ElementName(row, column) + " is beyond the double range",
      {},
      row,
      column};
}

// `value`, unless it overflowed. The failure is built apart, so that this check is inlined.
double Checked(double value, int row, int column, const char* what) {
  if (std::isinf(value)) FailElement(row, column, what);
  return value;
}

// An element as real and imaginary parts; zero for a format that is none of MA, DB and RI.
struct Element {
  double re = 0;
  double im = 0;
};

bool IsZero(Element element) { return element.re == 0 && element.im == 0; }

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
[[gnu::always_inline]] inline Element ToRealImaginary(const SParamTable& table, int r, int c,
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

}  // namespace

double ComputeSdd21Db(const SParamTable& table, DataFormat format) {
  Element s21, s41, s23, s43;
  if (format == DataFormat::kRealImaginary) {
    const auto& cell = table.cell;
    s21 = {cell[2][1][1], cell[2][1][2]};
    s41 = {cell[4][1][1], cell[4][1][2]};
    s23 = {cell[2][3][1], cell[2][3][2]};
    s43 = {cell[4][3][1], cell[4][3][2]};
  } else if (format != DataFormat::kUnknown) {
    // Every element must fail as the full conversion would, in row order, but only S21, S41,
    // S23 and S43 reach the result: the others need no cos and sin, and no pow unless it could
    // overflow.
    if (AnyMayFail(table, format)) FailOnFirstOverflow(table, format);
    s21 = ToRealImaginary(table, 2, 1, format);
    s23 = ToRealImaginary(table, 2, 3, format);
    s41 = ToRealImaginary(table, 4, 1, format);
    s43 = ToRealImaginary(table, 4, 3, format);
  }
  // Left to right, each step rounded to double: the sums are not reassociated.
  const double dr = (s21.re - s41.re - s23.re + s43.re) / 2;
  const double di = (s21.im - s41.im - s23.im + s43.im) / 2;
  if (!std::isfinite(dr) || !std::isfinite(di)) {
    FailOverflow("the sum of S21, S41, S23 and S43 is beyond the double range");
  }
  const double dr2 = dr * dr;
  const double di2 = di * di;
  const double sum = dr2 + di2;
  if (std::isinf(sum)) {
    FailOverflow("the square of the differential element is beyond the double range");
  }
  const double m = std::sqrt(sum);
  if (m == 0) {
    std::string detail = "the SDD21 magnitude is zero";
    if (format != DataFormat::kUnknown && IsZero(s21) && IsZero(s41) && IsZero(s23) &&
        IsZero(s43)) {
      detail +=
          "; S21, S41, S23 and S43 are all zero: the through paths may be S31 and S42 (ports "
          "1-2 in, 3-4 out), which this pairing reads as isolation";
    }
    throw RunFailure{FailureCode::kInvalidArgument, std::move(detail), {}};
  }
  return (NaturalLog(m) / std::log(10.0)) * 20;
}

}  // namespace tarnwick
