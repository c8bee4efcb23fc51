#include "mixedmode/sdd21.h"

#include <cmath>
#include <string>

#include "run/failure.h"

namespace tarnwick {
namespace {

enum class Format { kMagnitudeAngle, kDecibelAngle, kRealImaginary, kUnknown };

Format ParseFormat(std::string_view word) {
  if (EqualsLowerCase(word, "ma")) return Format::kMagnitudeAngle;
  if (EqualsLowerCase(word, "db")) return Format::kDecibelAngle;
  if (EqualsLowerCase(word, "ri")) return Format::kRealImaginary;
  return Format::kUnknown;
}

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

double Checked(double value, int row, int column, const char* what) {
  if (std::isinf(value)) {
    FailOverflow(std::string(what) + " of " + ElementName(row, column) +
                 " is beyond the double range");
  }
  return value;
}

}  // namespace

double ComputeSdd21Db(const SParamTable& table, std::string_view dataFormat) {
  const Format format = ParseFormat(dataFormat);
  double re[5][5] = {};
  double im[5][5] = {};
  if (format == Format::kRealImaginary) {
    for (int r = 1; r <= 4; ++r) {
      for (int c = 1; c <= 4; ++c) {
        re[r][c] = table.cell[r][c][1];
        im[r][c] = table.cell[r][c][2];
      }
    }
  } else if (format != Format::kUnknown) {
    for (int r = 1; r <= 4; ++r) {
      for (int c = 1; c <= 4; ++c) {
        const double a = table.cell[r][c][1];
        const double b = table.cell[r][c][2];
        // Every element must fail as the full conversion would, but only S21, S41, S23 and
        // S43 reach the result: the others need no cos and sin, and no pow unless it could
        // overflow, which needs a / 20 above 308.
        const bool used = (r == 2 || r == 4) && (c == 1 || c == 3);
        double magnitude = a;
        if (format == Format::kDecibelAngle && (used || a / 20 > 308)) {
          magnitude = Checked(std::pow(10.0, a / 20), r, c, "the magnitude");
        }
        // The product first, then the division: in that order the last digit comes out as defined.
        const double product = Checked(b * kPi, r, c, "the angle");
        if (!used) continue;
        const double theta = product / 180;
        re[r][c] = std::cos(theta) * magnitude;
        im[r][c] = std::sin(theta) * magnitude;
      }
    }
  }
  // Left to right, each step rounded to double: the sums are not reassociated.
  const double dr = (re[2][1] - re[4][1] - re[2][3] + re[4][3]) / 2;
  const double di = (im[2][1] - im[4][1] - im[2][3] + im[4][3]) / 2;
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
    if (format == Format::kUnknown) {
      detail += dataFormat.empty()
                    ? "; no option line precedes the record"
                    : "; data format " + QuoteText(dataFormat) + " is not MA, DB or RI";
    }
    throw RunFailure{FailureCode::kInvalidArgument, std::move(detail), {}};
  }
  return (std::log(m) / std::log(10.0)) * 20;
}

}  // namespace tarnwick
