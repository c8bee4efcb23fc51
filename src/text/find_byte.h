// Finding a byte in a block: the C library's memchr, except where that reads a byte at a time;
// there sixteen bytes are compared at once.
#pragma once

#include <bit>
#include <cstring>

#include "target/target.h"

namespace tarnwick {

// The first `byte` in [p, end), or nullptr. Never fails.
inline const char* FindByte(const char* p, const char* end, char byte) {
#ifdef TARNWICK_MEMCHR_BYTE_AT_A_TIME
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (found != 0) return p + std::countr_zero(found);
  }
  for (; p != end; ++p) {
    if (*p == byte) return p;
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(p, byte, static_cast<std::size_t>(end - p)));
#endif
}

}  // namespace tarnwick
