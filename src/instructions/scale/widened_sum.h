// The sum of two widened operands of the scaling instructions, from their
// integer significands: the double addition's bits at a fraction of its work.
#ifndef ZEK_INSTRUCTIONS_SCALE_WIDENED_SUM_H
#define ZEK_INSTRUCTIONS_SCALE_WIDENED_SUM_H

#include <stdint.h>

#include "../number_forms.h"
#include "../exact_operand.h"
#include "widened_operand.h"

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

// The sum of a dominant significand, moved to bit 62, and a far smaller one
// shifted right by `shift` (1 or more) places with a sticky bit: `big` in
// [2^62, 2^63), the other below 2^52 once aligned.  The result has its
// leading one at bit 61, 62 or 63, so the double's rounding boundaries (the
// halves of its last place) are even integers in it.  Where bits were lost
// the aligned operand is odd and its exact value lies strictly between it
// and an even neighbour, so the computed and the exact sum lie on the same
// side of every boundary and round alike.
static inline uint64_t FarSum(uint64_t big, uint64_t small, int32_t shift, bool subtract)
{
    const uint64_t aligned = soft_double::ShiftRightSticky(small, shift);
    return subtract ? big - aligned : big + aligned;
}

// The double a + b rounds to, for finite operands (raw ExactOperands: at
// most 24 significant bits, exponents -149 .. 104).
//
// With b's exponent the lower, a + b = (a' 2^d +- b') 2^(b's exponent) for
// the significands a', b' and the distance d.  While a' 2^d stays below
// 2^63 the integer in brackets is below 2^64 and exact, and the double
// nearest to it times the power of two is the double addition's result,
// since that too is the exact sum rounded once.  For d <= 7 it is below
// 2^32 and the double holds it without rounding.  Beyond, a is at least
// 2^39 times b: a' moves to bit 62 and b' is aligned with a sticky bit
// (FarSum).  The result lies between 2^-149 and 2^129: no subnormal, no
// overflow.  Zeros as the double addition gives them: x + (-x) is +0, a zero
// sum of two zeros -0 only when both are -0, and x + 0 is x.
[[gnu::always_inline]] static inline double SumOfWidened(ExactOperand a, ExactOperand b)
{
    // a the nonzero operand of the higher exponent (or both zeros).
    if (a.significand == 0 || (b.significand != 0 && a.exponent < b.exponent)) {
        const ExactOperand t = a;
        a = b;
        b = t;
    }
    bool negative = a.negative;
    bool turned = false;
    uint32_t exact32 = a.significand;
    int32_t exponent = a.exponent;
    if (b.significand != 0) {
        const uint32_t apart = static_cast<uint32_t>(a.exponent - b.exponent);
        const bool subtract = a.negative != b.negative;
        exponent = b.exponent;
        if (apart > 7u) {
            // a' 2^d below 2^63 for d <= 39 (a' < 2^24) and beyond while a'
            // is short; past that b' < 2^24 lies 39 places or more below a's
            // leading one.
            const int32_t top = 31 - __builtin_clz(a.significand); // a's leading one
            if (apart > 39u && static_cast<int32_t>(apart) + top > 62) {
                const int32_t shift = static_cast<int32_t>(apart) + top - 62;
                const uint64_t far =
                    FarSum(static_cast<uint64_t>(a.significand) << (62 - top), b.significand, shift, subtract);
                return DoubleOfExactSum(negative, b.exponent + shift, far);
            }
            const uint64_t exact =
                ExactSumOfSignificands(static_cast<uint64_t>(a.significand) << apart, b.significand, subtract, &turned);
            // (Zero where a word cancels a single of the same value.)
            return exact == 0 ? 0.0 : DoubleOfExactSum(negative != turned, exponent, exact);
        }
        exact32 = static_cast<uint32_t>(ExactSumOfSignificands(a.significand << apart, b.significand, subtract, &turned));
        if (exact32 == 0)
            return 0.0;
    } else if (a.significand == 0) {
        return DoubleFromBits(a.negative && b.negative ? kDoubleSignBit : 0u);
    }
    // Below 2^32: held exactly.
    const int shift32 = __builtin_clz(exact32);
    const uint32_t normal32 = exact32 << shift32;
    const uint32_t field32 = static_cast<uint32_t>(exponent + 31 - shift32 + 1022);
    const uint32_t high = (negative != turned ? kSingleSignBit : 0u) | ((field32 << 20) + (normal32 >> 11));
    return DoubleFromWords(high, normal32 << 21);
}

// A sum to round: (-1)^negative x exact x 2^exponent (exact 0: +0).
// Either exact, or (FarSum) with its leading one at bit 61 or above and a
// sticky bit 0 standing for lower bits, which rounds to double as the
// exact sum does.
struct ExactSum {
    uint64_t exact;
    int32_t exponent;
    bool negative;
};

// x + w exactly, for a normal double x below 2^977 and a finite operand w;
// false where the two do not fit one 64-bit integer (ApartSumWithWidened's
// case, or the general addition's).
//
// x is its 53-bit significand times 2^(field - 1075).  Where the lower of
// the two exponents of the operands' last bits lies at most 10 places under
// x's (x's significand moved up stays below 2^63) or at most 39 under w's
// (w's below 2^63), x +- w is that exponent's power of two times an exact
// integer below 2^64, which the double addition rounds once (DoubleOfSum).
// Nothing underflows (the sum is a multiple of that power of two, at least
// 2^-201 here) or overflows (below 2^978).  x + (+-0) is x; an exact
// cancellation gives +0.
//
// ExactSumOfParts takes x as parts: significand in [2^52, 2^53] (2^53 a
// rounding's carry, not yet moved into the exponent), low the power of its
// last bit, x normal and below 2^977 as above.  The argument holds as it
// stands with the carry: x's significand moved up 10 places stays below
// 2^64 - 2^24, and w's moved up 39 places plus x's below 2^63 + 2^53.
static inline bool ExactSumOfParts(uint64_t significand, int32_t low, bool negative,
                                   ExactOperand w, ExactSum *sum)
{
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

static inline bool ExactSumWithWidened(double x, ExactOperand w, ExactSum *sum)
{
    const uint64_t bits = BitsFromDouble(x);
    const uint32_t field = static_cast<uint32_t>(bits >> 52 & 0x7FFu);
    if (field - 1u >= 2000u)
        return false;
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1u)) | uint64_t{1} << 52;
    return ExactSumOfParts(significand, static_cast<int32_t>(field) - 1075, (bits >> 63) != 0, w, sum);
}

// x + w where ExactSumWithWidened declines for the distance (x normal below
// 2^977, w not a zero); false for any other x.  Apart from the case where
// w's significand moved up to x's last bit still stays below 2^63 (exact as
// above), one operand is far the larger: w's bits all lie 11 or more places
// under x's last (x is at least 2^39 times w), or w's leading one lies 63 or
// more places above x's last bit (w at least 2^10 times x).  The larger
// moves to bit 62 and the smaller is aligned with a sticky bit (FarSum).
// Nothing underflows (an exact sum is a nonzero multiple of 2^-211 or more,
// a far one within 2^-9 of an operand of at least 2^-149) or overflows.
//
// ApartSumOfParts takes x as parts, as ExactSumOfParts does (no carry here:
// significand in [2^52, 2^53)), and a w that is not a zero.
[[gnu::always_inline]] static inline bool ApartSumOfParts(uint64_t significand, int32_t low, bool negative, ExactOperand w, ExactSum *sum)
{
    const bool subtract = negative != w.negative;
    if (low >= w.exponent) {
        sum->exact = FarSum(significand << 10, w.significand, low - w.exponent - 10, subtract);
        sum->exponent = low - 10;
        sum->negative = negative;
        return true;
    }
    const int32_t above = w.exponent - low;
    const int32_t top = 31 - __builtin_clz(w.significand); // w's leading one
    if (above + top <= 62) {
        bool turned;
        sum->exact = ExactSumOfSignificands(static_cast<uint64_t>(w.significand) << above, significand, subtract,
                                            &turned);
        sum->exponent = low;
        sum->negative = w.negative != turned;
        return true;
    }
    const int32_t shift = above + top - 62;
    sum->exact = FarSum(static_cast<uint64_t>(w.significand) << (62 - top), significand, shift, subtract);
    sum->exponent = low + shift;
    sum->negative = w.negative;
    return true;
}

static inline bool ApartSumWithWidened(double x, ExactOperand w, ExactSum *sum)
{
    const uint64_t bits = BitsFromDouble(x);
    const uint32_t field = static_cast<uint32_t>(bits >> 52 & 0x7FFu);
    if (field - 1u >= 2000u || w.significand == 0)
        return false;
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1u)) | uint64_t{1} << 52;
    return ApartSumOfParts(significand, static_cast<int32_t>(field) - 1075, (bits >> 63) != 0, w, sum);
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

// The double x + w rounds to, from ExactSumWithWidened or beyond it
// ApartSumWithWidened; false for an x they do not take.
[[gnu::always_inline]] static inline bool SumWithWidened(double x, ExactOperand w, double *sum)
{
    ExactSum exact;
    if (!ExactSumWithWidened(x, w, &exact) && !ApartSumWithWidened(x, w, &exact))
        return false;
    *sum = DoubleOfSum(exact);
    return true;
}

// The operand with its sign turned: b in a - b.
static inline ExactOperand Negated(ExactOperand operand)
{
    operand.negative = !operand.negative;
    return operand;
}

#endif
