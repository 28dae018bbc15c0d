// SCL's first two double steps, s * r / 10000, for finite operands in
// integers: on the soft-float targets the library's divide alone takes some
// 500 instructions for an inexact quotient.
#ifndef ZEK_INSTRUCTIONS_SCALE_SCALED_PRODUCT_H
#define ZEK_INSTRUCTIONS_SCALE_SCALED_PRODUCT_H

#include <stdint.h>

#include "finite_operand.h"

// The double s * r / 10000 (the first two double steps) for finite
// operands, in integers.
//
// Both significands have at most 24 bits, so the product's 48 bits and its
// exponent (-344 .. 208) fit a double: s * r is exact, P * 2^E.  Dividing by
// 10000 = 625 * 2^4 is then one rounding of N / 625 * 2^(E - 4 - shift), N
// = P shifted to bit 63.  N / 625 lies in [2^53.7, 2^54.7): the quotient Q
// has 54 or 55 bits, so its bits past the 53rd and the remainder decide the
// rounding to nearest, ties to even, as the divide does.  The result lies far
// inside the normal range (above 2^-312, below 2^256): nothing underflows.
// A zero operand gives the zero s * r / 10000 has, signed by the operands.
static inline double ScaledProduct(const ExactOperand &source, const ExactOperand &rate)
{
    const uint64_t sign = static_cast<uint64_t>(source.sign ^ rate.sign) << 32;
    const uint64_t product = static_cast<uint64_t>(source.significand) * rate.significand;
    if (product == 0)
        return DoubleFromBits(sign);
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
        significand += 1; // a carry to 2^53 moves into the exponent field
    // The value is significand * 2^(E - 4 - shift + dropped), the leading one
    // at bit 52; packing adds it to the exponent field.
    const int32_t exponent = source.exponent + rate.exponent - 4 - shift + dropped + 52;
    return DoubleFromBits(sign | ((static_cast<uint64_t>(exponent + 1022) << 52) + significand));
}

#endif
