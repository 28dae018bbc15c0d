// The single a double result rounds to, decided from the exact value it
// approximates: for SCL and SCP with integer operands into a single
// destination, without the floating-point library.
#ifndef ZEK_INSTRUCTIONS_SCALE_SINGLE_OF_FRACTION_H
#define ZEK_INSTRUCTIONS_SCALE_SINGLE_OF_FRACTION_H

#include <stdint.h>

// The bits of the single nearest to magnitude / denominator (positive, ties
// to even), provided that a double v with |v - value| * denominator * 2^53 <
// errorBound rounds to the same single; false where that is not certain.
//
// magnitude 1 .. 2^36 - 1, denominator 1 .. 2^17 - 1 and the value at least
// 2^-17; errorBound below 2^39, 0 when v is the value itself.  Inlined, so a
// constant denominator divides by a multiplication.
//
// The value is worked out to 25 significant bits q (the single's 24 and the
// rounding bit) and what lies past them, `past` out of `unit`.  The
// boundaries between singles are the odd values of q: the value lies
// `past` above one when q is odd, `unit - past` below one when q is even, and
// for q = 2^24 also half a unit above the boundary under the power of two.
// v rounds as the value does when it cannot reach or cross the nearest
// boundary, that is when the distance, in units of 2^-53 / denominator,
// reaches errorBound.
static inline bool SingleBitsOfFraction(uint64_t magnitude, uint32_t denominator, uint64_t errorBound,
                                        uint32_t *bits)
{
    // The bound in units of 2^-45 / denominator, rounded up: at most 2^31,
    // one register to keep over the divisions below.
    const uint32_t coarseBound = static_cast<uint32_t>((errorBound + 0xFFu) >> 8);
    // Long division in 15-bit steps: every partial dividend stays below 2^32.
    const uint32_t high = static_cast<uint32_t>(magnitude >> 15);
    uint32_t remainder = high % denominator;
    const uint32_t low = remainder << 15 | static_cast<uint32_t>(magnitude & 0x7FFFu);
    remainder = low % denominator;
    uint64_t scaled = static_cast<uint64_t>(high / denominator) << 15 | low / denominator;
    int fractionBits = 0;
    while (scaled < (uint64_t{1} << 24)) { // at most three times, for a value of 2^-17
        const uint32_t next = remainder << 15;
        scaled = scaled << 15 | next / denominator;
        remainder = next % denominator;
        fractionBits += 15;
    }
    // scaled < 2^39, so at most 14 bits drop and unit stays below 2^31.
    const int excess = 64 - __builtin_clzll(scaled) - 25;
    const uint32_t q = static_cast<uint32_t>(scaled >> excess);
    const uint32_t dropped = static_cast<uint32_t>(scaled) & ((1u << excess) - 1u);
    const uint32_t unit = denominator << excess;
    const uint32_t past = dropped * denominator + remainder;

    uint32_t distance = (q & 1u) != 0 ? past : unit - past;
    if (q == (1u << 24) && past + unit / 2 < distance)
        distance = past + unit / 2;
    // distance * 2^(53 - fractionBits) >= errorBound: divided by 2^8, an
    // integer on the left (fractionBits <= 45) reaches errorBound / 2^8 just
    // when it reaches it rounded up, so distance * 2^(45 - fractionBits) >=
    // coarseBound is the same test: distance at least coarseBound /
    // 2^(45 - fractionBits) rounded up.  With no fraction bits the left side
    // is 0 or at least 2^45 > coarseBound; otherwise the shift is 0, 15 or
    // 30 and the rounded-up sum below 2^32.
    if (fractionBits == 0) {
        if (distance == 0 && coarseBound != 0)
            return false;
    } else {
        const int shift = 45 - fractionBits;
        if (distance < (coarseBound + (1u << shift) - 1u) >> shift)
            return false;
    }

    uint32_t significand = q >> 1;
    if ((q & 1u) != 0 && (past != 0 || (significand & 1u) != 0))
        significand += 1; // a carry to 2^24 moves into the exponent field
    const int exponent = 24 + excess - fractionBits; // of the leading bit of q
    *bits = (static_cast<uint32_t>(exponent + 126) << 23) + significand;
    return true;
}

#endif
