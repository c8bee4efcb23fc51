// The elementary functions of the SDD21 conversion. The Linux program takes them from the C
// library, whose digits its results are defined by. The Windows program is 32-bit, and there
// the C library's are several times slower (measured in doc/internals.md, "The Windows
// program"), so it uses the conversion's own (own_maths.h), which agree with glibc's to two
// units in the last place.
#pragma once

#include <cmath>

#include "mixedmode/own_maths.h"
#include "target/target.h"

namespace tarnwick {

// Whether the C library's functions are used: glibc's, whose digits define the results. The
// 32-bit Windows program's library is the slow one.
inline constexpr bool kLibraryMaths = target::kGlibc;

// 10 ^ y. Never fails; overflows to infinity.
inline double TenToThe(double y) {
  if constexpr (kLibraryMaths) return std::pow(10.0, y);
  return own::TenToThe(y);
}

// cos and sin of `theta` radians. Never fails.
inline CosSine CosSin(double theta) {
  if constexpr (kLibraryMaths) return {std::cos(theta), std::sin(theta)};
  return own::CosSin(theta);
}

// The natural logarithm of `x`. Never fails: -infinity for 0, NaN below it.
inline double NaturalLog(double x) {
  if constexpr (kLibraryMaths) return std::log(x);
  return own::NaturalLog(x);
}

}  // namespace tarnwick
