// What the program knows of the machine and the libraries it is built for, in one place: every
// part that takes another way for one target asks here. The Linux program is 64-bit and links
// glibc; the Windows program is 32-bit x86 with SSE2 (-msse2) and links msvcrt.
#pragma once

// SSE2's vector registers: on every x86-64 target, and in the Windows program. Where they are
// missing, the parts that use them take portable code of the same results.
#ifdef __SSE2__
#define TARNWICK_SSE2
#include <emmintrin.h>
#endif

// msvcrt's memchr, which the Windows program links (as Wine ships it, and older Windows), reads
// a byte at a time.
#if defined(_WIN32) && defined(TARNWICK_SSE2)
#define TARNWICK_MEMCHR_BYTE_AT_A_TIME
#endif

// mingw-w64's from_chars for a 32-bit target (the Windows program's) computes on the x87 unit,
// at the precision its control word sets.
#if defined(__MINGW32__) && defined(__i386__)
#define TARNWICK_FROM_CHARS_ON_X87
#endif

namespace tarnwick::target {

// Whether 64-bit integers are the target's own registers: not in the 32-bit Windows program,
// where a 64-bit product or division is several 32-bit ones.
inline constexpr bool kRegisters64 = sizeof(void*) >= 8;

// Whether the C library is glibc, whose cos, sin, pow and log define the results' digits.
#ifdef __GLIBC__
inline constexpr bool kGlibc = true;
#else
inline constexpr bool kGlibc = false;
#endif

}  // namespace tarnwick::target
