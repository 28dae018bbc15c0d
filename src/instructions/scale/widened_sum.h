// The sum of two widened operands of the scaling instructions, from their
// integer significands: the double addition's bits at a fraction of its work.
#ifndef ZEK_INSTRUCTIONS_SCALE_WIDENED_SUM_H
#define ZEK_INSTRUCTIONS_SCALE_WIDENED_SUM_H

#include <stdint.h>

#include "../number_forms.h"
#include "finite_operand.h"

// |a' 2^apart +- b'| for significands below 2^24 with the sign of a and b
// (`subtract`: opposite signs); `negative` is turned where b' wins.
static inline uint64_t ExactSumOfSignificands(uint64_t aligned, uint64_t small, bool subtract, bool *turned)
{
    *turned = false;
    if (!subtract)
        return aligned + small;
    if (aligned >= small)
        return aligned - small;
    *turned = true;
    return small - aligned;
}

// The double nearest to (-1)^negative x exact x 2^exponent, exact not zero,
// rounded to 53 bits (ties to even) from its leading one; the caller keeps
// the result inside the normal range.
static inline double DoubleOfExactSum(bool negative, int32_t exponent, uint64_t exact)
{
    const int shift = __builtin_clzll(exact);
    const uint64_t normal = exact << shift;
    uint64_t kept = normal >> 11;
    const uint32_t rest = static_cast<uint32_t>(normal) & 0x7FFu;
    if (rest > 0x400u || (rest == 0x400u && (kept & 1u) != 0))
        kept += 1; // a carry to 2^53 moves into the exponent field
    // The leading one at bit 52 adds one to the field, hence 1022.
    const int32_t field = exponent + 63 - shift + 1022;
    return DoubleFromBits((negative ? kDoubleSignBit : 0u) | ((static_cast<uint64_t>(field) << 52) + kept));
}

// The double a + b rounds to, for finite operands (FiniteOperand: at most
// 24 significant bits, exponents -149 .. 104); false where the operands lie
// more than 39 binary places apart, which is left to the general addition.
//
// With b's exponent the lower, a + b = (a' 2^d +- b') 2^(b's exponent) for
// the significands a', b' and d <= 39: the integer in brackets is below 2^64
// and exact, and the double nearest to it times the power of two is the
// double addition's result, since that too is the exact sum rounded once.
// For d <= 7 it is below 2^32 and the double holds it without rounding.
// The result lies between 2^-149 and 2^129: no subnormal, no overflow.
// Zeros as the double addition gives them: x + (-x) is +0, a zero sum of two
// zeros -0 only when both are -0, and x + 0 is x.
static inline bool SumOfWidened(FiniteOperand a, FiniteOperand b, double *sum)
{
    // a the nonzero operand of the higher exponent (or both zeros).
    if (a.significand == 0 || (b.significand != 0 && a.exponent < b.exponent)) {
        const FiniteOperand t = a;
        a = b;
        b = t;
    }
    bool negative = a.negative;
    bool turned = false;
    uint32_t exact32 = a.significand;
    int32_t exponent = a.exponent;
    if (b.significand != 0) {
        const uint32_t apart = static_cast<uint32_t>(a.exponent - b.exponent);
        exponent = b.exponent;
        if (apart > 7u) {
            if (apart > 39u)
                return false;
            const uint64_t exact = ExactSumOfSignificands(static_cast<uint64_t>(a.significand) << apart, b.significand,
                                                          a.negative != b.negative, &turned);
            // (Zero where a word cancels a single of the same value.)
            *sum = exact == 0 ? 0.0 : DoubleOfExactSum(negative != turned, exponent, exact);
            return true;
        }
        exact32 = static_cast<uint32_t>(ExactSumOfSignificands(a.significand << apart, b.significand,
                                                               a.negative != b.negative, &turned));
        if (exact32 == 0) {
            *sum = 0.0;
            return true;
        }
    } else if (a.significand == 0) {
        *sum = DoubleFromBits(a.negative && b.negative ? kDoubleSignBit : 0u);
        return true;
    }
    // Below 2^32: held exactly.
    const int shift32 = __builtin_clz(exact32);
    const uint32_t normal32 = exact32 << shift32;
    const uint32_t field32 = static_cast<uint32_t>(exponent + 31 - shift32 + 1022);
    const uint32_t high = (negative != turned ? kSingleSignBit : 0u) | ((field32 << 20) + (normal32 >> 11));
    *sum = DoubleFromWords(high, normal32 << 21);
    return true;
}

// An exact sum: (-1)^negative x exact x 2^exponent (exact 0: +0).
struct ExactSum {
    uint64_t exact;
    int32_t exponent;
    bool negative;
};

// x + w exactly, for a normal double x below 2^977 and a finite operand w;
// false where the two do not fit one 64-bit integer (the general addition's
// case).
//
// x is its 53-bit significand times 2^(field - 1075).  Where the lower of
// the two exponents of the operands' last bits lies at most 10 places under
// x's (x's significand moved up stays below 2^63) or at most 39 under w's
// (w's below 2^63), x +- w is that exponent's power of two times an exact
// integer below 2^64, which the double addition rounds once (DoubleOfSum).
// Nothing underflows (the sum is a multiple of that power of two, at least
// 2^-201 here) or overflows (below 2^978).  x + (+-0) is x; an exact
// cancellation gives +0.
static inline bool ExactSumWithWidened(double x, FiniteOperand w, ExactSum *sum)
{
    const uint64_t bits = BitsFromDouble(x);
    const uint32_t field = static_cast<uint32_t>(bits >> 52 & 0x7FFu);
    if (field - 1u >= 2000u)
        return false;
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1u)) | uint64_t{1} << 52;
    const int32_t low = static_cast<int32_t>(field) - 1075;
    const bool negative = (bits >> 63) != 0;
    const bool subtract = negative != w.negative;
    bool turned;
    if (w.significand == 0) {
        sum->exact = significand;
        sum->exponent = low;
        sum->negative = negative;
    } else if (low >= w.exponent) {
        if (low - w.exponent > 10)
            return false;
        sum->exact = ExactSumOfSignificands(significand << (low - w.exponent), w.significand, subtract, &turned);
        sum->exponent = w.exponent;
        sum->negative = negative != turned;
    } else {
        if (w.exponent - low > 39)
            return false;
        sum->exact = ExactSumOfSignificands(static_cast<uint64_t>(w.significand) << (w.exponent - low), significand,
                                            subtract, &turned);
        sum->exponent = low;
        sum->negative = w.negative != turned;
    }
    return true;
}

// The double an exact sum rounds to.
static inline double DoubleOfSum(const ExactSum &sum)
{
    return sum.exact == 0 ? 0.0 : DoubleOfExactSum(sum.negative, sum.exponent, sum.exact);
}

// The single the double of an exact sum rounds to: the same two roundings
// as SingleBitsNearest(DoubleOfSum(sum)) without packing and unpacking the
// double (the double is normal: its leading 32 bits and a sticky bit for
// the other 21 decide the single).
static inline uint32_t SingleOfSum(const ExactSum &sum)
{
    if (sum.exact == 0)
        return 0;
    const int shift = __builtin_clzll(sum.exact);
    const uint64_t normal = sum.exact << shift;
    uint64_t kept = normal >> 11;
    const uint32_t rest = static_cast<uint32_t>(normal) & 0x7FFu;
    if (rest > 0x400u || (rest == 0x400u && (kept & 1u) != 0))
        kept += 1;
    int exponent = sum.exponent + 63 - shift; // of the leading one
    if ((kept >> 53) != 0) { // carried to a power of two
        kept >>= 1;
        exponent += 1;
    }
    return SingleBitsOfParts(sum.negative ? kSingleSignBit : 0u, static_cast<uint32_t>(kept >> 21), exponent,
                             (static_cast<uint32_t>(kept) & 0x1FFFFFu) != 0);
}

// The double x + w rounds to; false as above.
static inline bool SumWithWidened(double x, FiniteOperand w, double *sum)
{
    ExactSum exact;
    if (!ExactSumWithWidened(x, w, &exact))
        return false;
    *sum = DoubleOfSum(exact);
    return true;
}

// The operand with its sign turned: b in a - b.
static inline FiniteOperand Negated(FiniteOperand operand)
{
    operand.negative = !operand.negative;
    return operand;
}

#endif
