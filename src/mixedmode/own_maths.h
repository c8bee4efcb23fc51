// The conversion's own cos, sin, 10^y and log, for the Windows program: inline, since on a
// 32-bit target every double that a call returns crosses the x87 stack and memory. Not an
// interface: maths.h is.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "target/target.h"

namespace tarnwick {

// The cosine and sine of one angle.
struct CosSine {
  double cos;
  double sin;
};

namespace own::kernel {

// Adding and then taking away 1.5 * 2^52 rounds a double of magnitude below 2^51 to the nearest
// integer, ties to even, in the double arithmetic itself.
constexpr double kRoundingShift = 6755399441055744.0;

inline double RoundToInteger(double x) { return (x + kRoundingShift) - kRoundingShift; }

// The rounding error of the product `product` = a * b: a * b - product exactly, by Dekker's
// splitting of each factor into halves of 26 bits, whose products are exact.
inline double ProductError(double a, double b, double product) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double aSplit = a * kSplitter;
  const double aHigh = aSplit - (aSplit - a);
  const double aLow = a - aHigh;
  const double bSplit = b * kSplitter;
  const double bHigh = bSplit - (bSplit - b);
  const double bLow = b - bHigh;
  return ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// 2^k for k from -1022 to 1023.
inline double PowerOfTwo(int k) {
#ifdef TARNWICK_SSE2
  // Built in a vector register: on a 32-bit target the bits would cross memory in two halves,
  // which the load of the whole double then waits for.
  return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_slli_epi64(_mm_cvtsi32_si128(k + 1023), 52)));
#else
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
#endif
}

// log2(10) and ln 2 as the nearest double and the rest.
constexpr double kLog2TenHigh = 3.321928094887362;
constexpr double kLog2TenLow = 1.661617516973592e-16;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kLn2Low = 2.3190468138462996e-17;

// e^s - 1 - s - s^2 / 2 for |s| up to 0.35: the Taylor terms to s^13, whose next term is
// below 2^-57 of e^s.
inline double ExpTail(double s) {
  constexpr double kInverseFactorials[] = {
      1.0 / 6,      1.0 / 24,      1.0 / 120,      1.0 / 720,       1.0 / 5040,        1.0 / 40320,
      1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800.0};
  // Even and odd terms in two chains of s^2, which the processor works on side by side.
  const double square = s * s;
  double even = kInverseFactorials[10];
  double odd = kInverseFactorials[9];
  for (int i = 8; i >= 0; i -= 2) {
    even = even * square + kInverseFactorials[i];
    if (i > 0) odd = odd * square + kInverseFactorials[i - 1];
  }
  return square * s * (even + s * odd);
}

// The parts of pi / 2: the first two of 33 bits, so that n times each is exact for |n| below
// 2^20, and the rest.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
constexpr double kTwoOverPi = 0.6366197723675814;

// sin r and cos r for |r| up to pi / 4 and a little more: Taylor terms to r^17 and r^16, whose
// next terms are below 2^-57 of the result.
inline CosSine CosSinNear(double r) {
  const double z = r * r;
  // 1/17!, -1/15!, ..., -1/3!
  constexpr double kSine[] = {
      1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0,
      1.0 / 362880.0,          -1.0 / 5040.0,          1.0 / 120.0,        -1.0 / 6.0};
  double s = kSine[0];
  for (int i = 1; i < 8; ++i) s = s * z + kSine[i];
  // 1/16!, -1/14!, ..., 1/4!
  constexpr double kCosine[] = {
      1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0,
      1.0 / 40320.0,          -1.0 / 720.0,         1.0 / 24.0};
  double c = kCosine[0];
  for (int i = 1; i < 7; ++i) c = c * z + kCosine[i];
  const double sine = r + r * z * s;
  // 1 - z / 2 with the error of its rounding carried into the small terms.
  const double half = 0.5 * z;
  const double w = 1.0 - half;
  const double cosine = w + (((1.0 - w) - half) + z * z * c);
  return {cosine, sine};
}

constexpr double kSqrt2 = 1.4142135623730951;
// ln 2 in two parts, the first of 42 bits, so that e times it is exact for any exponent e.
constexpr double kLn2High42 = 0.6931471805598903;
constexpr double kLn2Low42 = 5.497923018708371e-14;

}  // namespace own::kernel

namespace own {

// 10 ^ y to within two units in the last place for |y| up to 300; beyond that, and for NaN,
// std::pow(10, y) itself, so that overflow gives infinity exactly where the C library's does.
inline double TenToThe(double y) {
  using namespace kernel;
  if (!(y >= -300 && y <= 300)) return std::pow(10.0, y);
  // y log2(10) = k + r with k an integer; 10^y = 2^k e^(r ln 2). Both products are carried to
  // twice the precision: an error in them is an error in the exponent.
  const double t = y * kLog2TenHigh;
  const double tLow = ProductError(y, kLog2TenHigh, t) + y * kLog2TenLow;
  const double k = RoundToInteger(t);
  const double r = (t - k) + tLow;
  const double s = r * kLn2;
  const double sLow = ProductError(r, kLn2, s) + r * kLn2Low;
  const double e = 1.0 + (s + (0.5 * s * s + ExpTail(s)));
  const double scale = PowerOfTwo(static_cast<int>(k));
  return (e + e * sLow) * scale;
}

// cos and sin of `theta` radians to within two units in the last place for |theta| up to 2^20;
// beyond that, and for NaN or infinity, std::cos and std::sin themselves.
inline CosSine CosSin(double theta) {
  using namespace kernel;
  if (!(theta >= -0x1p20 && theta <= 0x1p20)) return {std::cos(theta), std::sin(theta)};
  // Zero keeps its sign, which the sum in the polynomial would lose.
  if (theta == 0) return {1, theta};
  const double n = RoundToInteger(theta * kTwoOverPi);
  // theta - n * kHalfPi1 is exact: both are near n pi / 2.
  const double r = ((theta - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
  const CosSine near = CosSinNear(r);
  switch (static_cast<std::int32_t>(n) & 3) {
    case 0:
      return near;
    case 1:
      return {-near.sin, near.cos};
    case 2:
      return {-near.cos, -near.sin};
    default:
      return {near.sin, -near.cos};
  }
}

// The natural logarithm of `x` to within two units in the last place for normal positive `x`;
// for zero, subnormal, negative, infinite and NaN `x`, std::log(x) itself.
inline double NaturalLog(double x) {
  using namespace kernel;
  // x = 2^e f with f between sqrt(1/2) and sqrt(2); ln f = ln(1 + g) from s = g / (2 + g),
  // ln(1 + g) = g - (g^2 / 2 - s (g^2 / 2 + R)), where R = 2 s^2 / 3 + 2 s^4 / 5 + ...
  if (!(x >= 0x1p-1022 && x <= 0x1.fffffffffffffp1023)) return std::log(x);
#ifdef TARNWICK_SSE2
  // In the vector registers: on a 32-bit target a double's bits in integer registers would
  // cross memory twice.
  const __m128i bits = _mm_castpd_si128(_mm_set_sd(x));
  int e = _mm_cvtsi128_si32(_mm_srli_epi64(bits, 52)) - 1023;
  double f = _mm_cvtsd_f64(
      _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, _mm_set_epi32(0, 0, 0x000FFFFF, -1)),
                                    _mm_set_epi32(0, 0, 0x3FF00000, 0))));
#else
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  int e = static_cast<int>(bits >> 52) - 1023;
  double f = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFF) | 0x3FF0000000000000);
#endif
  if (f > kSqrt2) {
    f *= 0.5;
    ++e;
  }
  const double g = f - 1.0;
  const double s = g / (2.0 + g);
  const double z = s * s;
  // 2 / 23, 2 / 21, ..., 2 / 3: the terms to s^22, whose next is below 2^-60 of the result.
  // Two chains of z^2, which the processor works on side by side.
  const double w = z * z;
  double odd = 2.0 / 23;
  double even = 2.0 / 21;
  for (int k = 19; k >= 7; k -= 4) {
    odd = odd * w + 2.0 / k;
    even = even * w + 2.0 / (k - 2);
  }
  odd = odd * w + 2.0 / 3;
  const double rest = z * (odd + z * even);
  const double halfSquare = 0.5 * g * g;
  const double ed = e;
  return ed * kLn2High42 + (g - (halfSquare - (s * (halfSquare + rest) + ed * kLn2Low42)));
}

}  // namespace own
}  // namespace tarnwick
