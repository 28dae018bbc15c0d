// The bit patterns of the number forms, each written once here: the word's
// range, the fields of the single and the double, their default NaNs and the
// single-range limit.  (reference/ keeps its own: it is the oracle the module
// is checked against.)
#ifndef ZEK_INSTRUCTIONS_NUMBER_BITS_H
#define ZEK_INSTRUCTIONS_NUMBER_BITS_H

#include <stdint.h>

// The signed 16-bit word: its range, its 16 bits and its sign bit.
constexpr int32_t kWordMax = 32767;
constexpr int32_t kWordMin = -32768;
constexpr uint32_t kWordBits = 0xFFFFu;
constexpr uint16_t kWordSignBit = 0x8000u;

// The single: a sign bit, an 8-bit exponent field from bit 23 (biased by
// 127; all ones for the infinities and NaNs) and a 23-bit fraction.
constexpr uint32_t kSingleSignBit = 0x80000000u;
constexpr uint32_t kSingleInfinityBits = 0x7F800000u;
constexpr uint32_t kSingleFractionBits = 0x007FFFFFu;
constexpr uint32_t kSingleLeadingOne = 0x00800000u;
constexpr int kSingleFieldShift = 23;
constexpr uint32_t kSingleFieldMax = 0xFFu;
// The one quiet NaN that every NaN result is stored as, so that all builds
// store the same bits whatever their processor's NaN propagation.
constexpr uint32_t kSingleDefaultNaN = 0x7FC00000u;

// The double: a sign bit, an 11-bit exponent field from bit 52 (biased by
// 1023) and a 52-bit fraction.
constexpr uint64_t kDoubleSignBit = 0x8000000000000000ull;
constexpr uint64_t kDoubleInfinityBits = 0x7FF0000000000000ull;
constexpr uint64_t kDoubleFractionBits = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t kDoubleLeadingOne = 0x0010000000000000ull;
constexpr uint64_t kDoubleQuietBit = 0x0008000000000000ull;
constexpr uint32_t kDoubleFieldMax = 0x7FFu;
// The NaN of an invalid double operation, as the x86 SSE2 unit gives it.
constexpr uint64_t kDoubleDefaultNaN = 0xFFF8000000000000ull;

// The single-range limit of MUL and DIV: the double nearest to 3.4028237e38,
// a little above 2^128 and so above the largest single (2^128 - 2^104).
constexpr uint64_t kSingleRangeLimitBits = 0x47F00000026DCFC0ull;
static_assert(kSingleRangeLimitBits >> 52 == 1023 + 128, "the limit lies in [2^128, 2^129)");

#endif
