#include "mixedmode/sdd21.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "failure/failure.h"
#include "mixedmode/maths.h"

namespace tarnwick {
namespace {

// Degrees become radians with pi to six decimals, not to full precision: the table is defined
// with this value down to its last digit (cos 90 degrees is 3.3e-7, not 0).
constexpr double kPi = 3.141592;

[[noreturn, gnu::noinline, gnu::cold]] void FailElement(const Pairing& pairing, int row, int column,
                                                        const char* what) {
  throw RunFailure{.code = FailureCode::kOverflow,
                   .detail = std::string(what) + " of " +
                             ElementName(pairing, ElementOf(row, column)) +
                             " is beyond the double range",
                   .file = {},
                   .line = 0,
                   .elementRow = row,
                   .elementColumn = column};
}

// `value`, unless it overflowed. The failure is built apart, so that this check is inlined.
double Checked(double value, const Pairing& pairing, int row, int column, const char* what) {
  if (std::isinf(value)) FailElement(pairing, row, column, what);
  return value;
}

// A table's rows as the conversions read them: in place for a table of up to kFirstTablePorts
// ports, so that a four-port record's cells lie at fixed places, or on the heap for more; and the
// converted elements likewise.
struct HeldRows {
  const SParamTable& table;
  const TableCell* operator[](int row) const { return table.cell[row]; }
  static Complex& Value(ElementValues& values, int row, int column) {
    return values.small[row][column];
  }
  static const Complex& Value(const ElementValues& values, int row, int column) {
    return values.small[row][column];
  }
};
struct WideRows {
  const SParamTable& table;
  const TableCell* operator[](int row) const { return table.wide.data() + row * table.stride; }
  static Complex& Value(ElementValues& values, int row, int column) {
    return values.wide[std::size_t(row * values.stride + column)];
  }
  static const Complex& Value(const ElementValues& values, int row, int column) {
    return values.wide[std::size_t(row * values.stride + column)];
  }
};

bool IsZero(Complex element) { return element.re == 0 && element.im == 0; }

// Whether 10 ^ (a / 20) can overflow: only when a / 20 is above 308.
bool PowerMayOverflow(double a) { return a / 20 > 308; }

// The magnitude 10 ^ (a / 20) of DB element (r, c); fails when it overflows.
template <class Rows>
double DecibelMagnitude(Rows table, const Pairing& pairing, int r, int c) {
  return Checked(TenToThe(table[r][c][1] / 20), pairing, r, c, "the magnitude");
}

// The angle of element (r, c) times pi; fails when it overflows.
template <class Rows>
double AngleProduct(Rows table, const Pairing& pairing, int r, int c) {
  return Checked(table[r][c][2] * kPi, pairing, r, c, "the angle");
}

// Element (r, c) of an MA or DB table as real and imaginary parts; fails on its power or
// angle product as the full conversion does.
template <class Rows>
[[gnu::always_inline]] inline Complex ToRealImaginary(Rows table, const Pairing& pairing, int r,
                                                      int c, DataFormat format) {
  const double magnitude =
      format == DataFormat::kDecibelAngle ? DecibelMagnitude(table, pairing, r, c) : table[r][c][1];
  // The product first, then the division: in that order the last digit comes out as defined.
  const double theta = AngleProduct(table, pairing, r, c) / 180;
  const CosSine angle = CosSin(theta);
  return {angle.cos * magnitude, angle.sin * magnitude};
}

// Whether an element could fail: its angle product overflowing, or in DB its power.
// Products and quotients grow with their operand, so the largest angle and the largest level
// decide.
template <class Rows>
bool AnyMayFail(Rows table, const Pairing& pairing, DataFormat format) {
  double largestAngle = 0;
  double largestLevel = 0;
  for (int r = 1; r <= pairing.tablePorts; ++r) {
    for (int c = 1; c <= pairing.tablePorts; ++c) {
      largestAngle = std::max(largestAngle, std::fabs(table[r][c][2]));
      largestLevel = std::max(largestLevel, table[r][c][1]);
    }
  }
  return std::isinf(largestAngle * kPi) ||
         (format == DataFormat::kDecibelAngle && PowerMayOverflow(largestLevel));
}

// Fails on the first element, in row order, whose power or angle product overflows.
template <class Rows>
void FailOnFirstOverflow(Rows table, const Pairing& pairing, DataFormat format) {
  for (int r = 1; r <= pairing.tablePorts; ++r) {
    for (int c = 1; c <= pairing.tablePorts; ++c) {
      if (format == DataFormat::kDecibelAngle && PowerMayOverflow(table[r][c][1])) {
        DecibelMagnitude(table, pairing, r, c);
      }
      AngleProduct(table, pairing, r, c);
    }
  }
}

// Fails when a squared magnitude overflowed.
void CheckSquare(double sum) {
  if (std::isinf(sum)) {
    Fail(FailureCode::kOverflow,
         "the square of the differential element is beyond the double range");
  }
}

double Decibels(double magnitude) { return (NaturalLog(magnitude) / std::log(10.0)) * 20; }

// The file's own SDD21: one element's magnitude in decibels.
template <class Rows>
double MixedModeDb(Rows table, DataFormat format, const Pairing& pairing, Element element) {
  const double a = table[element.row][element.column][1];
  const double b = table[element.row][element.column][2];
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
    Fail(FailureCode::kInvalidArgument, "the SDD21 magnitude is zero; " +
                                            ElementName(pairing, element) +
                                            ", which the file declares as its SDD21, is zero");
  }
  return Decibels(magnitude);
}

[[noreturn]] void FailSumOverflow(const Pairing& pairing, const Element* terms) {
  Fail(FailureCode::kOverflow, "the sum of " + ElementName(pairing, terms[0]) + ", " +
                                   ElementName(pairing, terms[1]) + ", " +
                                   ElementName(pairing, terms[2]) + " and " +
                                   ElementName(pairing, terms[3]) + " is beyond the double range");
}

// |value|; fails when its square overflows.
double MagnitudeOf(Complex value) {
  const double re2 = value.re * value.re;
  const double im2 = value.im * value.im;
  const double sum = re2 + im2;
  CheckSquare(sum);
  return std::sqrt(sum);
}

// |value| of `column` in decibels, `value` not zero; fails naming the column when its square
// overflows. Where the squares underflow the parts are first scaled by 2^600, which is exact,
// and its decibels taken away; every other value gives what MagnitudeOf and Decibels give.
double LevelOf(Complex value, const Pairing& pairing, const TermColumn& column) {
  const double re2 = value.re * value.re;
  const double im2 = value.im * value.im;
  const double sum = re2 + im2;
  if (std::isinf(sum)) {
    Fail(FailureCode::kOverflow, "the square of " + ColumnName(column, pairing.severalPairings) +
                                     " is beyond the double range");
  }
  if (sum >= std::numeric_limits<double>::min()) return Decibels(std::sqrt(sum));
  constexpr double kScale = 0x1p600;
  const double re = value.re * kScale;
  const double im = value.im * kScale;
  return ((NaturalLog(std::sqrt(re * re + im * im)) - 600 * std::log(2.0)) / std::log(10.0)) * 20;
}

// SDD21 of the pairs `p`, summed from the elements `terms` whose values are `t`, is zero. Where
// all four are zero the pairs may be the other way's, whose through paths these pairs read as
// isolation.
[[noreturn]] void FailSdd21Zero(const Pairing& pairing, const Complex* t, const Element* terms,
                                Ports p, DataFormat format) {
  std::string detail = "the SDD21 magnitude is zero";
  if (format != DataFormat::kUnknown && IsZero(t[0]) && IsZero(t[1]) && IsZero(t[2]) &&
      IsZero(t[3])) {
    detail += "; " + ElementName(pairing, terms[0]) + ", " + ElementName(pairing, terms[1]) + ", " +
              ElementName(pairing, terms[2]) + " and " + ElementName(pairing, terms[3]) +
              " are all zero: the through paths may be " + ElementName(ElementOf(p.b, p.a)) +
              " and " + ElementName(ElementOf(p.d, p.c)) + " (ports " + PortName(p.a) + "-" +
              PortName(p.c) + " in, " + PortName(p.b) + "-" + PortName(p.d) +
              " out), which this pairing reads as isolation";
  }
  Fail(FailureCode::kInvalidArgument, std::move(detail));
}

// Element (r, c) as real and imaginary parts, in any format.
template <class Rows>
Complex ElementValue(Rows table, const Pairing& pairing, int r, int c, DataFormat format) {
  switch (format) {
    case DataFormat::kRealImaginary:
      return {table[r][c][1], table[r][c][2]};
    case DataFormat::kMagnitudeAngle:
    case DataFormat::kDecibelAngle:
      return ToRealImaginary(table, pairing, r, c, format);
    case DataFormat::kUnknown:
      break;
  }
  return {};
}

// Radians in degrees: with pi to full precision, so that atan2's half turn is 180 exactly.
constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;

// An angle in degrees moved into (-180, 180] and with no negative zero. Exact: fmod is, and
// adding or taking away 360 from a remainder between 180 and 360 in magnitude is (Sterbenz).
double NormalisedDegrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r > 180) {
    r -= 360;
  } else if (r <= -180) {
    r += 360;
  }
  return r + 0.0;
}

// The phase of `value` in degrees, in (-180, 180].
double PhaseOf(Complex value) {
  const double degrees = std::atan2(value.im, value.re) * kDegreesPerRadian;
  return degrees <= -180 ? 180 : degrees + 0.0;
}

// An angle in (-180, 180] turned by half a turn, in (-180, 180].
double HalfTurned(double degrees) {
  const double turned = degrees > 0 ? degrees - 180 : degrees + 180;
  return turned <= -180 ? 180 : turned;
}

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// A mixed-mode file's own element of `column` as a term: its magnitude in decibels (in DB the
// level written) and its angle (in MA and DB the angle written, normalised), its sign turned
// where the column is negative; failing where `zeroFails` and it is zero.
template <class Rows>
TermValue OwnElementTerm(Rows table, DataFormat format, const Pairing& pairing,
                         const TermColumn& column, bool zeroFails) {
  const Element element = column.elements[0];
  const bool negative = column.negative[0];
  const double a = table[element.row][element.column][1];
  const double b = table[element.row][element.column][2];
  if (zeroFails) {
    // The level as SDD21's table has always given it, and its failure on zero.
    const double db = MixedModeDb(table, format, pairing, element);
    if (format == DataFormat::kRealImaginary) {
      return {db, pairing.phase ? PhaseOf(negative ? Complex{-a, -b} : Complex{a, b}) : kNoValue};
    }
    const double angle = NormalisedDegrees(b);
    const bool turned = negative != (format == DataFormat::kMagnitudeAngle && a < 0);
    return {db, turned ? HalfTurned(angle) : angle};
  }
  switch (format) {
    case DataFormat::kDecibelAngle: {
      const double angle = NormalisedDegrees(b);
      return {a, negative ? HalfTurned(angle) : angle};
    }
    case DataFormat::kMagnitudeAngle: {
      if (a == 0) break;
      const double angle = NormalisedDegrees(b);
      return {Decibels(std::fabs(a)), negative != (a < 0) ? HalfTurned(angle) : angle};
    }
    case DataFormat::kRealImaginary: {
      if (a == 0 && b == 0) break;
      return {LevelOf({a, b}, pairing, column),
              pairing.phase ? PhaseOf(negative ? Complex{-a, -b} : Complex{a, b}) : kNoValue};
    }
    case DataFormat::kUnknown:
      break;
  }
  return {kNoValue, kNoValue};
}

template <class Rows>
double Sdd21DbOf(Rows table, DataFormat format, const Pairing& pairing) {
  // Every element must fail as the full conversion would, in row order, but only the elements
  // SDD21 reads reach the result: the others need no cos and sin, and no pow unless it could
  // overflow.
  const bool angles = format == DataFormat::kMagnitudeAngle || format == DataFormat::kDecibelAngle;
  if (angles && AnyMayFail(table, pairing, format)) FailOnFirstOverflow(table, pairing, format);
  if (pairing.mixedMode) return MixedModeDb(table, format, pairing, pairing.terms[0]);
  Complex t[4];
  const Element* const terms = pairing.terms;
  if (format == DataFormat::kRealImaginary) {
    for (int i = 0; i < 4; ++i) {
      const TableCell& pair = table[terms[i].row][terms[i].column];
      t[i] = {pair[1], pair[2]};
    }
  } else if (angles) {
    for (int i = 0; i < 4; ++i)
      t[i] = ToRealImaginary(table, pairing, terms[i].row, terms[i].column, format);
  }
  // Left to right, each step rounded to double: the sums are not reassociated.
  const double dr = (t[0].re - t[1].re - t[2].re + t[3].re) / 2;
  const double di = (t[0].im - t[1].im - t[2].im + t[3].im) / 2;
  if (!std::isfinite(dr) || !std::isfinite(di)) FailSumOverflow(pairing, terms);
  const double m = MagnitudeOf({dr, di});
  if (m == 0) FailSdd21Zero(pairing, t, terms, pairing.ports, format);
  return Decibels(m);
}

template <class Rows>
void ConvertElementsOf(Rows table, DataFormat format, const Pairing& pairing,
                       ElementValues& values) {
  const bool angles = format == DataFormat::kMagnitudeAngle || format == DataFormat::kDecibelAngle;
  if (angles && AnyMayFail(table, pairing, format)) FailOnFirstOverflow(table, pairing, format);
  if (pairing.mixedMode) return;
  for (int r = 1; r <= pairing.tablePorts; ++r) {
    for (int c = 1; c <= pairing.tablePorts; ++c) {
      if (ReadsElement(pairing, r, c))
        Rows::Value(values, r, c) = ElementValue(table, pairing, r, c, format);
    }
  }
}

template <class Rows>
TermValue TermOf(Rows table, const ElementValues& values, DataFormat format, const Pairing& pairing,
                 const TermColumn& column) {
  const bool zeroFails = ZeroFails(pairing, column);
  if (pairing.mixedMode) {
    TermValue own = OwnElementTerm(table, format, pairing, column, zeroFails);
    if (!pairing.phase) own.degrees = kNoValue;
    return own;
  }
  Complex t[4];
  for (int i = 0; i < 4; ++i)
    t[i] = Rows::Value(values, column.elements[i].row, column.elements[i].column);
  // Left to right, each step rounded to double: taking away an element and adding its negation
  // are the same operation, so SDD21 comes out as its own sum does.
  Complex sum = t[0];
  for (int i = 1; i < 4; ++i) {
    sum.re = column.negative[i] ? sum.re - t[i].re : sum.re + t[i].re;
    sum.im = column.negative[i] ? sum.im - t[i].im : sum.im + t[i].im;
  }
  const Complex value{sum.re / 2, sum.im / 2};
  if (!std::isfinite(value.re) || !std::isfinite(value.im)) {
    FailSumOverflow(pairing, column.elements);
  }
  // atan2 is a tenth of a wide row's time: only a phase asked for is computed.
  if (zeroFails) {
    // The first pairing's SDD21 as its table has always given it, and its failure on zero.
    const double m = MagnitudeOf(value);
    if (m == 0) FailSdd21Zero(pairing, t, column.elements, column.ports, format);
    return {Decibels(m), pairing.phase ? PhaseOf(value) : kNoValue};
  }
  if (IsZero(value)) return {kNoValue, kNoValue};
  return {LevelOf(value, pairing, column), pairing.phase ? PhaseOf(value) : kNoValue};
}

}  // namespace

double ComputeSdd21Db(const SParamTable& table, DataFormat format, const Pairing& pairing) {
  return table.wide.empty() ? Sdd21DbOf(HeldRows{table}, format, pairing)
                            : Sdd21DbOf(WideRows{table}, format, pairing);
}

void ConvertElements(const SParamTable& table, DataFormat format, const Pairing& pairing,
                     ElementValues& values) {
  if (table.wide.empty()) {
    ConvertElementsOf(HeldRows{table}, format, pairing, values);
  } else {
    ConvertElementsOf(WideRows{table}, format, pairing, values);
  }
}

TermValue ComputeTerm(const SParamTable& table, const ElementValues& values, DataFormat format,
                      const Pairing& pairing, const TermColumn& column) {
  return table.wide.empty() ? TermOf(HeldRows{table}, values, format, pairing, column)
                            : TermOf(WideRows{table}, values, format, pairing, column);
}

}  // namespace tarnwick
