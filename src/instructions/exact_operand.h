// A number operand as an exact integer: sign, significand and exponent, the
// one operand model of MUL, DIV, ABS, SCL and SCP.
//
// Every finite operand, a 16-bit integer or a single, is an integer
// significand times a power of two, exactly as the double it widens to.  Two
// readers fill the one struct, for the two kinds of code that use it:
// - normalised (NormalisedOperandOf, ReadNormalisedOperand): the significand
//   in [2^23, 2^24) (an integer shifted up, a subnormal single shifted up with
//   its exponent lowered), so products and quotients of two operands have one
//   known form whatever the operands' kinds;
// - raw (ReadRawOperand): the significand as the operand holds it, an
//   integer's magnitude with exponent 0, a single's 24 bits with its field's
//   exponent, a subnormal's fraction at -149; sums from the significands
//   need no shift for an integer and see how short it is.
#ifndef ZEK_INSTRUCTIONS_EXACT_OPERAND_H
#define ZEK_INSTRUCTIONS_EXACT_OPERAND_H

#include <stdint.h>

#include "number_forms.h"

// (-1)^negative x significand x 2^exponent; a zero has significand 0 and
// keeps its sign (a single's -0.0).
struct ExactOperand {
    uint32_t significand; // below 2^24; normalised: in [2^23, 2^24), or 0
    int32_t exponent;
    bool negative;
};

// A single's sign bit for a sign given as negative or not.
static inline uint32_t SingleSignOf(bool negative)
{
    return static_cast<uint32_t>(negative) << 31;
}

// An infinity or a NaN: the double steps handle these.
static inline bool OperandIsInfinityOrNaN(const Operand *operand)
{
    return OperandIsFloat(operand) && (operand->value & kSingleInfinityBits) == kSingleInfinityBits;
}

// Normalised: the significand in [2^23, 2^24), or 0 for a zero; for an
// operand that is not an infinity or a NaN.
[[gnu::always_inline]] static inline ExactOperand NormalisedOperandOf(const Operand *operand)
{
    ExactOperand exact;
    if (!OperandIsFloat(operand)) {
        const int32_t word = OperandWord(operand);
        const uint32_t magnitude = Magnitude(word);
        const int shift = __builtin_clz(magnitude | 1u) - 8; // 8 or more: |word| <= 2^15
        exact.negative = word < 0;
        exact.significand = magnitude << shift;
        exact.exponent = -shift;
        return exact;
    }
    const uint32_t bits = operand->value;
    const uint32_t field = bits >> kSingleFieldShift & kSingleFieldMax;
    const uint32_t fraction = bits & kSingleFractionBits;
    exact.negative = (bits & kSingleSignBit) != 0;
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

// Normalised as above, or false for an infinity or a NaN.
static inline bool ReadNormalisedOperand(const Operand *operand, ExactOperand *out)
{
    if (OperandIsInfinityOrNaN(operand))
        return false;
    *out = NormalisedOperandOf(operand);
    return true;
}

// Raw: a 16-bit integer as its magnitude (below 2^16) with exponent 0; a
// finite single as its 24-bit significand with its field's exponent, a
// subnormal's or a zero's fraction at -149; false for an infinity or a NaN.
static inline bool ReadRawOperand(const Operand *operand, ExactOperand *out)
{
    if (!OperandIsFloat(operand)) {
        const int32_t word = OperandWord(operand);
        out->significand = Magnitude(word);
        out->exponent = 0;
        out->negative = word < 0;
        return true;
    }
    const uint32_t bits = operand->value;
    const uint32_t field = bits >> kSingleFieldShift & kSingleFieldMax;
    if (field == kSingleFieldMax)
        return false;
    out->negative = (bits & kSingleSignBit) != 0;
    out->significand = bits & kSingleFractionBits;
    out->exponent = -149; // subnormals and zeros
    if (field != 0) {
        out->significand |= kSingleLeadingOne;
        out->exponent = static_cast<int32_t>(field) - 150;
    }
    return true;
}

// rest x 2^exponent (rest below 2^24) truncated toward zero into 32 bits
// with the sign given (negative or not), a magnitude of 2^31 or more at the nearest limit:
// TruncateToInt32 of that value, which the double holds exactly.
static inline int32_t TruncatedScaled(bool negative, uint32_t rest, int exponent)
{
    if (rest == 0)
        return 0;
    uint32_t magnitude;
    if (exponent < 0) {
        magnitude = exponent <= -32 ? 0u : rest >> -exponent;
    } else {
        // rest << exponent stays below 2^31 for exponents up to 7 (rest < 2^24).
        if (exponent > 7 && (exponent > 31 || rest >> (31 - exponent) != 0))
            return negative ? INT32_MIN : INT32_MAX;
        magnitude = rest << exponent;
    }
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

#endif
