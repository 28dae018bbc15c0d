// The double quotient a / b by integer long division, eleven bits a step.
#ifndef ZEK_INSTRUCTIONS_DOUBLE_QUOTIENT_H
#define ZEK_INSTRUCTIONS_DOUBLE_QUOTIENT_H

#include <stdint.h>

#include "number_forms.h"
#include "soft_double.h"

// 2^31 / top for top in 2^15 + 1 .. 2^16, at most one below its floor and
// never above it (checked for every top by the sweep): a linear first guess
// within 1/17, then two Newton steps.  No division: on these targets a
// division is a library loop.
static inline uint32_t InverseOfTop(uint32_t top)
{
    uint32_t inverse = 92521u - ((top * 61681u) >> 16);
    for (int i = 0; i < 2; ++i) {
        const int64_t error = (int64_t{1} << 31) - static_cast<int64_t>(static_cast<uint64_t>(top) * inverse);
        inverse = static_cast<uint32_t>(inverse + ((static_cast<int64_t>(inverse) * error) >> 31));
    }
    return inverse;
}

// The quotient of two significands with the leading one at bit 52, dividend
// in [divisor, 2 divisor): 56 bits, the leading one at bit 55, and the last
// remainder, below the divisor (0 exactly when the quotient is exact).  Five
// steps of 11 quotient bits.
//
// Each digit (below 2^11) is estimated from the top 16 bits of the
// remainder and of the divisor, rounded up: every truncation makes the
// estimate smaller, never larger than the digit, and all of them together
// cost less than 3 (2^11 * 2^-15 + 2^17 / 2^20 + 2^11 / 2^15 + 1), so
// that at most two subtractions correct it.  A zero remainder ends the
// division early: the quotient is exact.
static inline uint64_t QuotientDigits(uint64_t dividend, uint64_t divisor, uint64_t *remainderOut)
{
    uint64_t quotient = 1;
    uint64_t remainder = dividend - divisor; // below the divisor: dividend < 2 divisor
    int step = 0;
    if (remainder != 0) {
        const uint32_t inverse = InverseOfTop(static_cast<uint32_t>(divisor >> 37) + 1u);
        for (; step < 5 && remainder != 0; ++step) {
            remainder <<= 11; // below 2^64
            uint32_t digit = (static_cast<uint32_t>(remainder >> 48) * inverse) >> 20;
            remainder -= static_cast<uint64_t>(digit) * divisor;
            while (remainder >= divisor) {
                remainder -= divisor;
                digit += 1;
            }
            quotient = quotient << 11 | digit;
        }
    }
    *remainderOut = remainder;
    return quotient << (11 * (5 - step));
}

// a / b, rounded to nearest with ties to even.  A division is correctly
// rounded, so any exact method gives the double divide's bits: here both
// significands (53 bits, 1 <= a' / b' < 2 after aligning) are divided by
// QuotientDigits, whose 56-bit quotient and last remainder decide the
// rounding.  Zeros, subnormals, infinities and NaNs as operands, and
// quotients outside the normal range, take soft_double::Quotient, the same
// division with the general rounding.
static inline double QuotientOfDoubles(double a, double b)
{
    const uint64_t bitsA = BitsFromDouble(a);
    const uint64_t bitsB = BitsFromDouble(b);
    const int32_t fieldA = static_cast<int32_t>(bitsA >> 52 & 0x7FFu);
    const int32_t fieldB = static_cast<int32_t>(bitsB >> 52 & 0x7FFu);
    constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1u;
    constexpr uint64_t kLeading = uint64_t{1} << 52;
    uint64_t dividend = (bitsA & kFraction) | kLeading;
    const uint64_t divisor = (bitsB & kFraction) | kLeading;
    int32_t exponent = fieldA - fieldB; // of the quotient's leading bit
    if (dividend < divisor) {
        dividend <<= 1;
        exponent -= 1;
    }
    if (fieldA == 0 || fieldA == 0x7FF || fieldB == 0 || fieldB == 0x7FF || exponent + 1023 < 1 ||
        exponent + 1023 > 2046)
        return DoubleFromBits(soft_double::Quotient(bitsA, bitsB));
    const uint64_t sign = (bitsA ^ bitsB) & kDoubleSignBit;
    if (divisor == kLeading) // a power of two: a itself, moved by its exponent
        return DoubleFromBits(sign | static_cast<uint64_t>(exponent + 1023) << 52 | (dividend & kFraction));

    uint64_t remainder;
    const uint64_t quotient = QuotientDigits(dividend, divisor, &remainder);
    // quotient: 56 bits, the leading one at bit 55; keep 53.
    uint64_t significand = quotient >> 3;
    const uint32_t past = static_cast<uint32_t>(quotient) & 7u;
    // (An exact tie cannot happen: a 54-bit quotient times a divisor needs
    // more than the dividend's 53 bits.)
    if (past > 4u || (past == 4u && (remainder != 0 || (significand & 1u) != 0)))
        significand += 1; // a carry to 2^53 moves into the exponent field (2047: infinity)
    return DoubleFromBits(sign | ((static_cast<uint64_t>(exponent + 1022) << 52) + significand));
}

#endif
