// Operands of the scaling instructions widened to double, built from their
// bits or from their exact parts (exact_operand.h): on the soft-float targets
// this spares the library's conversions and comparisons.
#ifndef ZEK_INSTRUCTIONS_SCALE_WIDENED_OPERAND_H
#define ZEK_INSTRUCTIONS_SCALE_WIDENED_OPERAND_H

#include <stdint.h>

#include "../exact_operand.h"
#include "../number_forms.h"

// The operand widened to double, from its parts: exact (at most 24
// significant bits, exponents well inside the double's range); a zero keeps
// its sign, as a single's -0.0 widens to -0.0.
static inline double WidenedOfExact(ExactOperand operand)
{
    const uint64_t sign = operand.negative ? kDoubleSignBit : 0u;
    if (operand.significand == 0)
        return DoubleFromBits(sign);
    const int shift = __builtin_clz(operand.significand); // the leading one to bit 31
    const uint64_t normal = static_cast<uint64_t>(operand.significand << shift) << 21; // and to bit 52
    // The leading one adds one to the exponent field, hence 1022.
    const int32_t field = operand.exponent + 31 - shift + 1022;
    return DoubleFromBits(sign | ((static_cast<uint64_t>(field) << 52) + normal));
}

// A double from its high and low 32-bit words.
static inline double DoubleFromWords(uint32_t high, uint32_t low)
{
    return DoubleFromBits(static_cast<uint64_t>(high) << 32 | low);
}

// A number operand widened to double, as OperandNumber gives it, built from
// the bits: an integer's 16 bits and a single's 24 fit a double's
// significand, their exponents its range.  Subnormal singles, infinities and
// NaNs take the general widening.
static inline double WidenedOperand(const Operand *operand)
{
    if (!OperandIsFloat(operand)) {
        const int32_t word = OperandWord(operand);
        if (word == 0)
            return 0.0;
        const uint32_t magnitude = Magnitude(word);
        const int top = 31 - __builtin_clz(magnitude); // the leading one's place, below 16
        // The leading one at bit 20 of the high word adds one to the
        // exponent field, hence 1022.
        const uint32_t high = (static_cast<uint32_t>(top + 1022) << 20) + (magnitude << (20 - top));
        return DoubleFromWords((static_cast<uint32_t>(word) & kSingleSignBit) | high, 0);
    }
    const uint32_t bits = operand->value;
    const uint32_t field = bits >> kSingleFieldShift & kSingleFieldMax;
    if ((bits & ~kSingleSignBit) == 0)
        return DoubleFromWords(bits, 0);
    if (field == 0 || field == kSingleFieldMax)
        return DoubleFromBits(soft_double::OfSingle(bits));
    // Sign and significand move up by 3 bits past the exponent's widening
    // from 8 to 11 bits; the bias grows by 1023 - 127.
    const uint32_t high = (bits & kSingleSignBit) | ((field + 1023u - 127u) << 20) | (bits & kSingleFractionBits) >> 3;
    return DoubleFromWords(high, bits << 29);
}

#endif
