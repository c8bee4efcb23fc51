// The 64-bit arithmetic of the number readers and writers, done in ways that stay cheap where
// the target has only 32-bit registers (the Windows program): a full 128-bit product, and
// counts of zero bits. Not an interface: number.h and write.h are.
#pragma once

#include <bit>
#include <cstdint>

#include "target/target.h"

namespace tarnwick::wide {

using target::kRegisters64;

// A 128-bit value.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

// a * b, exactly. Never fails.
constexpr Wide Multiply(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
  __extension__ const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  // Four 32 x 32 -> 64 products, each one instruction.
  const std::uint64_t aLow = static_cast<std::uint32_t>(a);
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = static_cast<std::uint32_t>(b);
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t middle =
      (lowLow >> 32) + static_cast<std::uint32_t>(lowHigh) + static_cast<std::uint32_t>(highLow);
  return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | static_cast<std::uint32_t>(lowLow)};
#endif
}

// The number of zero bits below the lowest one bit of `x`, which is not 0.
inline int TrailingZeros(std::uint64_t x) {
  if constexpr (kRegisters64) return std::countr_zero(x);
  const auto low = static_cast<std::uint32_t>(x);
  return low != 0 ? std::countr_zero(low)
                  : 32 + std::countr_zero(static_cast<std::uint32_t>(x >> 32));
}

// The place of the highest one bit of `x`, which is not 0: 0 for 1, 63 for 2^63.
inline int HighestBit(std::uint64_t x) {
  if constexpr (kRegisters64) return 63 - std::countl_zero(x);
  const auto high = static_cast<std::uint32_t>(x >> 32);
  return high != 0 ? 63 - std::countl_zero(high)
                   : 31 - std::countl_zero(static_cast<std::uint32_t>(x));
}

// x / 10^8 for any 64-bit x: the product with ceil(2^90 / 10^8), of which the bits from 90 up
// are the quotient. Its error, 875776 / 2^90 a unit, keeps it exact below 1.4e21.
inline std::uint64_t DivideByHundredMillion(std::uint64_t x) {
  if constexpr (kRegisters64) return x / 100000000;
  return Multiply(x, 12379400392853802749ULL).high >> 26;
}

}  // namespace tarnwick::wide
