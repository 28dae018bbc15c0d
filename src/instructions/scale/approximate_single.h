// SCL into a single from an approximation of its exact value: the single the
// double steps give, decided without them wherever their roundings cannot
// move it.
#ifndef ZEK_INSTRUCTIONS_SCALE_APPROXIMATE_SINGLE_H
#define ZEK_INSTRUCTIONS_SCALE_APPROXIMATE_SINGLE_H

#include <stdint.h>

#include "../exact_operand.h"

// 2^45 / 10000 = 3518437208.8832, rounded up.
constexpr uint32_t kTenThousandthScaled = 3518437209u;

// The bound B below, in units of the sum's last bit.
constexpr int kApproximationBoundLog2 = 28;

// An operand in the normalised form (exact_operand.h), but a subnormal
// Offset in the raw one (its fraction at 2^-149; the approximation needs
// significands below 2^24, and its common path reads a single from its
// fields alone); false for an infinity or a NaN, and for a subnormal Source
// or Rate (`product`), whose product lies below 2^-126 x 2^-125: a result
// the approximation cannot decide unless Offset is far larger, so the exact
// steps take them before any arithmetic.
[[gnu::always_inline]] static inline bool ReadNormalOperand(const Operand *operand, ExactOperand *out,
                                                            bool product)
{
    if (!OperandIsFloat(operand)) {
        *out = NormalisedOperandOf(operand);
        return true;
    }
    const uint32_t bits = operand->value;
    const uint32_t field = bits >> kSingleFieldShift & kSingleFieldMax;
    out->negative = (bits & kSingleSignBit) != 0;
    if (field - 1u >= kSingleFieldMax - 1u) { // a zero, a subnormal, an infinity or a NaN
        out->significand = bits & kSingleFractionBits;
        out->exponent = -149;
        return field != kSingleFieldMax && (!product || out->significand == 0);
    }
    out->significand = (bits & kSingleFractionBits) | kSingleLeadingOne;
    out->exponent = static_cast<int32_t>(field) - 150;
    return true;
}

// The single the double steps give for s * r / 10000 + o, from finite
// operands as ReadNormalOperand gives them; false where the approximation
// cannot tell, and the exact steps decide.
//
// Why it is that single:
// - m = S x R, the product of the significands (below 2^48), is exact;
//   x = floor(m x C / 2^32) (C the constant above), summed exactly from m's
//   two words, differs from T = m x 2^13 / 10000 by less than one below and
//   m x 0.1168 / 2^32 < 7655 above.  s r / 10000 is T x 2^(es + er - 13).
// - x and o's significand are aligned on a common last bit 2^u: x moved up
//   15 places, or, where o's last bit lies more than 24 places above x's, o's
//   significand moved up 39; the other operand is moved up as well or shifted
//   down with its low bits dropped (below one unit).  Both stay below 2^63.
//   Their sum or difference A lies within 7655 x 2^15 + 1 units of the exact
//   value V = s r / 10000 + o.
// - The double steps round the quotient and the sum: their double D lies
//   within 2^-53 (|q| + |D|) <= 2^-52 (|s r / 10000| + |o|) (1 + 2^-50) of V,
//   below 2^12.01 units (both terms below 2^63 units).  In all,
//   |A - D| < B = 2^28 units.
// - A at least 2^53 (its leading one at L >= 53): the singles near A are
//   2^(L - 23) units apart, rounding boundaries at the odd multiples of
//   2^(L - 24) above 2^L, of 2^(L - 25) (or coarser, subnormals) below it.
//   The bits of A under the single's last, `rest`, lie more than B from the
//   half: then no boundary lies within B of A (the others of A's cell lie
//   farther, the one under 2^L at least 2^(L - 25) >= B below A), so D,
//   within B of A, rounds to the single A rounds to, and no tie arises.
// - D has A's sign.  A x 2^u at least 2^-126: that single is normal, or
//   below 2^128 the infinity its rounding carries into (the boundary
//   2^128 - 2^103 is the half of the last place under 2^128); from 2^128
//   on, D lies beyond that boundary too: an infinity.
// The test runs in 32 bits: A moved to its leading one at bit 63 (z places,
// z <= 10), rest's upper 32 bits against 2^31, the bound 2^(28 + z - 8).
static inline bool ApproximatedScaledSingle(const ExactOperand &source, const ExactOperand &rate,
                                            const ExactOperand &offset, uint32_t *bits)
{
    const uint64_t m = static_cast<uint64_t>(source.significand) * rate.significand;
    if (m == 0)
        return false;
    const uint64_t x = static_cast<uint64_t>(static_cast<uint32_t>(m >> 32)) * kTenThousandthScaled +
                       (static_cast<uint64_t>(static_cast<uint32_t>(m)) * kTenThousandthScaled >> 32);
    const int32_t xUnit = source.exponent + rate.exponent - 13; // the power of x's last bit
    const int32_t apart = offset.exponent - xUnit;              // o's last bit above x's
    uint64_t xa;
    uint64_t oa;
    int32_t unit;
    if (offset.significand == 0 || apart <= 24) {
        xa = x << 15;
        unit = xUnit - 15;
        const int32_t up = apart + 15;
        if (offset.significand == 0 || up <= -32)
            oa = 0;
        else
            oa = up >= 0 ? static_cast<uint64_t>(offset.significand) << up : offset.significand >> -up;
    } else {
        oa = static_cast<uint64_t>(offset.significand) << 39;
        unit = offset.exponent - 39;
        const int32_t up = 39 - apart; // 14 or less
        xa = up >= 0 ? x << up : (up > -64 ? x >> -up : 0);
    }
    bool negative = source.negative != rate.negative;
    uint64_t sum;
    if (negative == offset.negative) {
        sum = xa + oa;
    } else if (xa >= oa) {
        sum = xa - oa;
    } else {
        sum = oa - xa;
        negative = offset.negative;
    }
    if ((sum >> 53) == 0)
        return false; // cancelled too far, or zero
    const int z = __builtin_clzll(sum);
    const int32_t top = unit + 63 - z; // the power of the leading one
    if (static_cast<uint32_t>(top + 126) > 253u) {
        if (top < 128)
            return false; // below 2^-126: subnormal singles
        *bits = SingleSignOf(negative) | kSingleInfinityBits;
        return true;
    }
    const uint64_t normal = sum << z;
    const uint32_t high = static_cast<uint32_t>(normal >> 32);
    const uint32_t rest = high << 24 | static_cast<uint32_t>(normal) >> 8;
    const uint32_t centred = rest ^ 0x80000000u; // rest - 2^31 as two's complement
    const uint32_t distance = (centred >> 31) != 0 ? 0u - centred : centred;
    if (distance <= (1u << (kApproximationBoundLog2 - 8)) << z)
        return false;
    *bits = SingleSignOf(negative) | ((static_cast<uint32_t>(top + 126) << 23) + (high >> 8) + (rest >> 31));
    return true;
}

#endif
