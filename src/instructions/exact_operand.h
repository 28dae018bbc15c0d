// A number operand as an exact integer: sign, significand and exponent, the
// one operand model of MUL, DIV, ABS and SCL.
//
// Every finite operand, a 16-bit integer or a single, is an integer
// significand times a power of two, exactly as the double it widens to.  The
// significand is normalised into [2^23, 2^24) (an integer shifted up, a
// subnormal single shifted up with its exponent lowered), so products and
// quotients of two operands have one known form whatever the operands' kinds.
#ifndef ZEK_INSTRUCTIONS_EXACT_OPERAND_H
#define ZEK_INSTRUCTIONS_EXACT_OPERAND_H

#include <stdint.h>

#include "number_forms.h"

// sign x significand x 2^exponent; a zero has significand 0.
struct ExactOperand {
    uint32_t sign;        // 0 or kSingleSignBit
    uint32_t significand; // in [2^23, 2^24), or 0
    int32_t exponent;
};

// An infinity or a NaN: the double steps handle these.
static inline bool OperandIsInfinityOrNaN(const Operand *operand)
{
    return OperandIsFloat(operand) && (operand->value & kSingleInfinityBits) == kSingleInfinityBits;
}

// An operand that is not an infinity or a NaN.
[[gnu::always_inline]] static inline ExactOperand ExactOperandOf(const Operand *operand)
{
    ExactOperand exact;
    if (!OperandIsFloat(operand)) {
        const int32_t word = OperandWord(operand);
        const uint32_t magnitude = Magnitude(word);
        const int shift = __builtin_clz(magnitude | 1u) - 8; // 8 or more: |word| <= 2^15
        exact.sign = word < 0 ? kSingleSignBit : 0u;
        exact.significand = magnitude << shift;
        exact.exponent = -shift;
        return exact;
    }
    const uint32_t bits = operand->value;
    const uint32_t field = bits >> kSingleFieldShift & kSingleFieldMax;
    const uint32_t fraction = bits & kSingleFractionBits;
    exact.sign = bits & kSingleSignBit;
    if (__builtin_expect(field != 0, 1)) { // a subnormal is rare: no predicated path for it
        exact.significand = fraction | kSingleLeadingOne;
        exact.exponent = static_cast<int32_t>(field) - 150;
    } else {
        const int shift = __builtin_clz(fraction | 1u) - 8; // a subnormal: 2^-149 units
        exact.significand = fraction << shift;
        exact.exponent = -149 - shift;
    }
    return exact;
}

// An operand, or false for an infinity or a NaN.
static inline bool ReadExactOperand(const Operand *operand, ExactOperand *out)
{
    if (OperandIsInfinityOrNaN(operand))
        return false;
    *out = ExactOperandOf(operand);
    return true;
}

// rest x 2^exponent (rest below 2^24) truncated toward zero into 32 bits
// with the sign given, a magnitude of 2^31 or more at the nearest limit:
// TruncateToInt32 of that value, which the double holds exactly.
static inline int32_t TruncatedScaled(uint32_t sign, uint32_t rest, int exponent)
{
    if (rest == 0)
        return 0;
    uint32_t magnitude;
    if (exponent < 0) {
        magnitude = exponent <= -32 ? 0u : rest >> -exponent;
    } else {
        // rest << exponent stays below 2^31 for exponents up to 7 (rest < 2^24).
        if (exponent > 7 && (exponent > 31 || rest >> (31 - exponent) != 0))
            return sign != 0 ? INT32_MIN : INT32_MAX;
        magnitude = rest << exponent;
    }
    return static_cast<int32_t>(sign != 0 ? 0u - magnitude : magnitude);
}

#endif
