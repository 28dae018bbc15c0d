// SCL's first two double steps, s * r / 10000, for finite operands in
// integers: on the soft-float targets the library's divide alone takes some
// 500 instructions for an inexact quotient.
#ifndef ZEK_INSTRUCTIONS_SCALE_SCALED_PRODUCT_H
#define ZEK_INSTRUCTIONS_SCALE_SCALED_PRODUCT_H

#include <stdint.h>

#include "../exact_operand.h"
#include "widened_sum.h"

// The double s * r / 10000 (the first two double steps) for finite
// operands, in integers, from their normalised forms (exact_operand.h).
//
// Both significands have at most 24 bits, so the product's 48 bits and its
// exponent (-344 .. 208) fit a double: s * r is exact, P * 2^E.  Dividing by
// 10000 = 625 * 2^4 is then one rounding of N / 625 * 2^(E - 4 - shift), N
// = P shifted to bit 63.  N / 625 lies in [2^53.7, 2^54.7): the quotient Q
// has 54 or 55 bits, so its bits past the 53rd and the remainder decide the
// rounding to nearest, ties to even, as the divide does.  The result lies far
// inside the normal range (above 2^-312, below 2^256): nothing underflows.
// A zero operand gives the zero s * r / 10000 has, signed by the operands.
//
// Returned unpacked, as the exact sum it is (widened_sum.h): the rounded
// significand in [2^52, 2^53) times 2 to `exponent`, the power of its last
// bit; a zero has significand 0 and the sign.  (The rounding never carries
// to 2^53: that needs N / 625 less than 2^(m - 54) below a power of two 2^m,
// m 54 or 55, so |N - 625 x 2^m| < 625 x 2 < 2^11, while both are multiples
// of 2^16: N / 625 would be 2^m exactly.)  SCL adds Offset
// to these parts without packing the double and reading it back, which gave
// the same parts: the double is normal, its field between 711 and 1279.
static inline ExactSum ScaledProductParts(const ExactOperand &source, const ExactOperand &rate)
{
    ExactSum parts;
    parts.negative = source.negative != rate.negative;
    const uint64_t product = static_cast<uint64_t>(source.significand) * rate.significand;
    parts.exact = 0;
    parts.exponent = 0;
    if (product == 0)
        return parts;
    // Significands in [2^23, 2^24): the product in [2^46, 2^48), moved by
    // a constant to its leading one at bit 63.
    int shift = 16;
    uint64_t n = product << 16;
    if ((n >> 63) == 0) {
        n <<= 1;
        shift = 17;
    }
    // Long division by 625 in 22- and 21-bit steps: with the remainder below
    // 2^10, every partial dividend stays below 2^32.
    const uint32_t high = static_cast<uint32_t>(n >> 42);
    const uint32_t middle = (high % 625u) << 21 | (static_cast<uint32_t>(n >> 21) & 0x1FFFFFu);
    const uint32_t low = (middle % 625u) << 21 | (static_cast<uint32_t>(n) & 0x1FFFFFu);
    const uint32_t remainder = low % 625u;
    const uint64_t quotient = static_cast<uint64_t>(high / 625u) << 42 |
                              static_cast<uint64_t>(middle / 625u) << 21 | low / 625u;
    const int dropped = quotient >> 54 != 0 ? 2 : 1;
    uint64_t significand = quotient >> dropped;
    const uint64_t half = uint64_t{1} << (dropped - 1);
    const uint64_t past = quotient & (2 * half - 1);
    if (past > half || (past == half && (remainder != 0 || (significand & 1u) != 0)))
        significand += 1; // never to 2^53 (see above)
    // The value is significand * 2^(E - 4 - shift + dropped).
    parts.exact = significand;
    parts.exponent = source.exponent + rate.exponent - 4 - shift + dropped;
    return parts;
}

// The parts as a double: the leading one at bit 52 adds itself to the
// exponent field, hence 1022.
static inline double DoubleOfScaledParts(const ExactSum &parts)
{
    const uint64_t sign = parts.negative ? kDoubleSignBit : 0u;
    if (parts.exact == 0)
        return DoubleFromBits(sign);
    return DoubleFromBits(sign | ((static_cast<uint64_t>(parts.exponent + 52 + 1022) << 52) + parts.exact));
}

static inline double ScaledProduct(const ExactOperand &source, const ExactOperand &rate)
{
    return DoubleOfScaledParts(ScaledProductParts(source, rate));
}

#endif
