// The word an integer destination of the scaling instructions receives.
#ifndef ZEK_INSTRUCTIONS_SCALE_ROUND_TO_WORD_H
#define ZEK_INSTRUCTIONS_SCALE_ROUND_TO_WORD_H

#include <stdint.h>

#include "../number_forms.h"

// Halves away from zero, then the low 16 bits of the 32-bit truncation: no
// clamping into the word, a NaN gives 0, values beyond 32 bits their limit.
// The result is the two's complement bit pattern of the signed word.
uint16_t RoundToWord(double value);

// RoundToWord inlined, where the call's cost counts (SCL's double steps).
// The steps are v + 0.5 (v - 0.5 for a negative v), a double addition, then
// truncation to 32 bits.  Here the same word comes from the bits of v:
//
// For 2^-1 <= |v| < 2^31 the sum's truncation is floor(|v| + 1/2), though
// the sum itself may round.  Rounding could only change the truncation by
// landing on an integer N from just below, at N - d with 0 < d <= half a
// unit of the sum.  v, 1/2 and N are multiples of v's unit u (u <= 2^-22),
// so d >= u, while the sum's unit is at most 2u (the sum is below 4 |v|):
// d = u, the sum's unit is 2u, so the sum has reached 2^(e+1) = M, the
// power of two above |v| (an integer).  Then N - u >= M gives N >= M + 1
// and |v| = N - 1/2 - u >= M, a contradiction.  Below 2^-1 the sum lies in
// [1/2, 1) with unit 2^-53: it reaches 1 only from 1 - 2^-54, a tie rounded
// to the even 1.0, that is for |v| = 1/2 - 2^-54 alone.  From 2^31 on, and
// for infinities, the truncation takes its limit (2^31 - 1, or -2^31 for a
// negative v); a NaN truncates to 0.
[[gnu::always_inline]] static inline uint16_t RoundedWord(double value)
{
    const uint64_t bits = BitsFromDouble(value);
    const uint32_t high = static_cast<uint32_t>(bits >> 32);
    const int exponent = static_cast<int>(high >> 20 & 0x7FFu) - 1023;
    const bool negative = (high & kSingleSignBit) != 0;
    uint32_t magnitude;
    if (exponent < -1) {
        magnitude = (bits & ~kDoubleSignBit) == 0x3FDFFFFFFFFFFFFFull ? 1u : 0u;
    } else if (exponent < 31) {
        // 2 |v| truncated: the significand's leading 32 bits (the one at bit
        // 31) moved down to the half's place; the bits below do not reach it.
        const uint32_t leading = ((high & 0xFFFFFu) | 0x100000u) << 11 | static_cast<uint32_t>(bits) >> 21;
        const uint32_t twice = leading >> (30 - exponent);
        magnitude = (twice >> 1) + (twice & 1u); // up to 2^31, which the limit below takes
        if (magnitude > 0x7FFFFFFFu && !negative)
            return 0xFFFFu;
    } else {
        if ((bits & ~kDoubleSignBit) > kDoubleInfinityBits)
            return 0; // a NaN
        return negative ? 0u : 0xFFFFu; // the low words of -2^31 and 2^31 - 1
    }
    return static_cast<uint16_t>((negative ? 0u - magnitude : magnitude) & kWordBits);
}

#endif
