// The elementary functions of the SDD21 conversion. The Linux program takes them from the C
// library, whose digits its results are defined by. The Windows program is 32-bit, and there
// the C library's are several times slower (pow 118 ns against 14, cos and sin together 39
// against 14, log 32 against 5), so it uses the conversion's own (own_maths.h), which agree
// with glibc's to two units in the last place.
#pragma once

#include <cmath>

#include "mixedmode/own_maths.h"

namespace tarnwick {

// 10 ^ y. Never fails; overflows to infinity.
inline double TenToThe(double y) {
#ifdef _WIN32
  return own::TenToThe(y);
#else
  return std::pow(10.0, y);
#endif
}

// cos and sin of `theta` radians. Never fails.
inline CosSine CosSin(double theta) {
#ifdef _WIN32
  return own::CosSin(theta);
#else
  return {std::cos(theta), std::sin(theta)};
#endif
}

// The natural logarithm of `x`. Never fails: -infinity for 0, NaN below it.
inline double NaturalLog(double x) {
#ifdef _WIN32
  return own::NaturalLog(x);
#else
  return std::log(x);
#endif
}

}  // namespace tarnwick
