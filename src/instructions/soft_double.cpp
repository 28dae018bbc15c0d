#include "soft_double.h"

#include "double_quotient.h"

namespace soft_double {

uint64_t RoundAndPack(uint64_t sign, int32_t exponent, uint64_t significand)
{
    int32_t biased = exponent + 1023;
    if (biased >= 2047)
        return sign | kInfinity;
    if (biased <= 0) {
        // A subnormal: the value at the smallest exponent, the leading one
        // lower; 53 - (1 - biased) bits are kept, the rest is sticky.
        significand = ShiftRightSticky(significand, 1 - biased);
        biased = 1;
    }
    uint64_t kept = significand >> 11;
    const uint32_t rest = static_cast<uint32_t>(significand) & 0x7FFu; // a half is 0x400
    if (rest > 0x400u || (rest == 0x400u && (kept & 1u) != 0))
        kept += 1;
    // The leading one (bit 52) adds one to the field, hence biased - 1; a
    // carry to 2^53 moves into the exponent (2047: infinity), a subnormal
    // rounding up to 2^52 becomes the smallest normal.
    return sign | ((static_cast<uint64_t>(biased - 1) << 52) + kept);
}

namespace {

// The first NaN operand made quiet, as the SSE2 unit gives it.
uint64_t NaNResult(uint64_t a, uint64_t b)
{
    return Quiet(IsNaN(a) ? a : b);
}

// |a| >= |b|, neither a NaN, b's sign already that of the term added.
uint64_t SumOfOrdered(uint64_t a, uint64_t b)
{
    const uint64_t magnitudeA = a & ~kSign;
    const uint64_t magnitudeB = b & ~kSign;
    const bool opposite = ((a ^ b) & kSign) != 0;
    if (magnitudeA == kInfinity)
        return opposite && magnitudeB == kInfinity ? kDefaultNaN : a;
    if (magnitudeB == 0)
        return magnitudeA == 0 ? (a & b) : a; // -0 + -0 is -0, any other pair of zeros +0
    // Significands with the leading one (if normal) at bit 62: room for the
    // carry of a sum above, ten bits below the 53 for an exact alignment of
    // up to ten places.  A subnormal counts as exponent field 1 without the
    // leading one.
    const int32_t fieldA = static_cast<int32_t>(magnitudeA >> 52);
    const int32_t fieldB = static_cast<int32_t>(magnitudeB >> 52);
    const uint64_t significandA = ((magnitudeA & kFraction) | (fieldA != 0 ? kLeadingOne : 0u)) << 10;
    uint64_t significandB = ((magnitudeB & kFraction) | (fieldB != 0 ? kLeadingOne : 0u)) << 10;
    const int32_t exponentA = fieldA != 0 ? fieldA : 1;
    const int32_t exponentB = fieldB != 0 ? fieldB : 1;
    // Aligned to a, the bits shifted out kept as a sticky bit 0.  Shifts of
    // up to ten places are exact.  Beyond, a difference stays on the same
    // side of every rounding boundary as the exact one: its leading one is
    // at bit 61 or above, so the boundaries lie on multiples of 2^8, while
    // the computed difference is odd and the exact one lies strictly
    // between it and the next integer toward it.
    significandB = ShiftRightSticky(significandB, exponentA - exponentB);
    uint64_t result;
    if (opposite) {
        result = significandA - significandB; // not negative: |a| >= |b|
        if (result == 0)
            return 0; // x - x is +0 when rounding to nearest
    } else {
        result = significandA + significandB; // below 2^64
    }
    const int32_t shift = __builtin_clzll(result);
    // result x 2^(exponentA - 1085) is the value; normalised, its leading
    // one at bit 63.
    return RoundAndPack(a & kSign, exponentA - 1022 - shift, result << shift);
}

uint64_t SumOfSigned(uint64_t a, uint64_t b)
{
    if ((a & ~kSign) < (b & ~kSign))
        return SumOfOrdered(b, a);
    return SumOfOrdered(a, b);
}

// A nonzero finite magnitude as its significand, the leading one at bit 63,
// and the exponent of that one.
void Normalise(uint64_t magnitude, uint64_t *significand, int32_t *exponent)
{
    const int32_t field = static_cast<int32_t>(magnitude >> 52);
    if (field != 0) {
        *significand = ((magnitude & kFraction) | kLeadingOne) << 11;
        *exponent = field - 1023;
        return;
    }
    const int32_t shift = __builtin_clzll(magnitude); // 12 or more
    *significand = magnitude << shift;
    *exponent = -1074 + 63 - shift;
}

// The 128-bit product of two 64-bit numbers, from four 32 x 32-bit products.
void Multiply64(uint64_t x, uint64_t y, uint64_t *high, uint64_t *low)
{
    const uint32_t x0 = static_cast<uint32_t>(x);
    const uint32_t x1 = static_cast<uint32_t>(x >> 32);
    const uint32_t y0 = static_cast<uint32_t>(y);
    const uint32_t y1 = static_cast<uint32_t>(y >> 32);
    const uint64_t p00 = static_cast<uint64_t>(x0) * y0;
    const uint64_t p01 = static_cast<uint64_t>(x0) * y1;
    const uint64_t p10 = static_cast<uint64_t>(x1) * y0;
    const uint64_t p11 = static_cast<uint64_t>(x1) * y1;
    const uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
    *low = middle << 32 | static_cast<uint32_t>(p00);
    *high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

} // namespace

namespace {

// |a| >= |b|, both normal (fields 1..2046), b's sign that of the term added:
// the common case, without the general normalisation.  The same steps as
// SumOfOrdered (its comments hold), with the leading one's place known: a
// sum of magnitudes has it at bit 62 or 63, a difference with a shift of
// two or more at bit 61 or 62; only a difference of close operands needs
// the count of leading zeros.
[[gnu::always_inline]] inline uint64_t SumOfNormals(uint64_t a, int32_t fieldA, uint64_t b, int32_t fieldB)
{
    const uint64_t significandA = ((a & kFraction) | kLeadingOne) << 10;
    const uint64_t significandB = ShiftRightSticky(((b & kFraction) | kLeadingOne) << 10, fieldA - fieldB);
    uint64_t result;
    int32_t field = fieldA; // the result's, for a leading one at bit 62
    if (((a ^ b) & kSign) == 0) {
        result = significandA + significandB;
        if ((result >> 63) != 0)
            field += 1;
        else
            result <<= 1;
    } else {
        result = significandA - significandB;
        if (fieldA - fieldB >= 2) {
            if ((result >> 62) != 0) {
                result <<= 1;
            } else {
                result <<= 2;
                field -= 1;
            }
        } else {
            if (result == 0)
                return 0;
            const int32_t shift = __builtin_clzll(result);
            result <<= shift;
            field += 1 - shift;
        }
    }
    // result: the leading one at bit 63, its exponent field - 1023.
    if (static_cast<uint32_t>(field - 1) >= 2046u)
        return RoundAndPack(a & kSign, field - 1023, result);
    uint64_t kept = result >> 11;
    const uint32_t rest = static_cast<uint32_t>(result) & 0x7FFu;
    if (rest > 0x400u || (rest == 0x400u && (kept & 1u) != 0))
        kept += 1; // a carry to 2^53 moves into the exponent field (2047: infinity)
    return (a & kSign) | ((static_cast<uint64_t>(field - 1) << 52) + kept);
}

[[gnu::always_inline]] inline uint64_t SumOf(uint64_t a, uint64_t b)
{
    const int32_t fieldA = static_cast<int32_t>(a >> 52 & 0x7FFu);
    const int32_t fieldB = static_cast<int32_t>(b >> 52 & 0x7FFu);
    // Zeros, subnormals, infinities and NaNs take the general path.
    if (static_cast<uint32_t>(fieldA - 1) >= 2046u || static_cast<uint32_t>(fieldB - 1) >= 2046u) {
        if (IsNaN(a) || IsNaN(b))
            return NaNResult(a, b);
        return SumOfSigned(a, b);
    }
    if ((a & ~kSign) < (b & ~kSign))
        return SumOfNormals(b, fieldB, a, fieldA);
    return SumOfNormals(a, fieldA, b, fieldB);
}

} // namespace

uint64_t Sum(uint64_t a, uint64_t b)
{
    return SumOf(a, b);
}

uint64_t Difference(uint64_t a, uint64_t b)
{
    // A NaN keeps its sign: only numbers are negated.  The sum's body once,
    // reached by a tail call (one branch more than a second copy inline).
    return Sum(a, IsNaN(b) ? b : b ^ kSign);
}

uint64_t Product(uint64_t a, uint64_t b)
{
    if (IsNaN(a) || IsNaN(b))
        return NaNResult(a, b);
    const uint64_t sign = (a ^ b) & kSign;
    const uint64_t magnitudeA = a & ~kSign;
    const uint64_t magnitudeB = b & ~kSign;
    if (magnitudeA == kInfinity || magnitudeB == kInfinity)
        return magnitudeA == 0 || magnitudeB == 0 ? kDefaultNaN : sign | kInfinity;
    if (magnitudeA == 0 || magnitudeB == 0)
        return sign;
    uint64_t significandA, significandB;
    int32_t exponentA, exponentB;
    Normalise(magnitudeA, &significandA, &exponentA);
    Normalise(magnitudeB, &significandB, &exponentB);
    // The product lies in [2^126, 2^128) times 2^(exponentA + exponentB - 126).
    uint64_t high, low;
    Multiply64(significandA, significandB, &high, &low);
    int32_t exponent = exponentA + exponentB + 1;
    if ((high >> 63) == 0) {
        high = high << 1 | low >> 63;
        low <<= 1;
        exponent -= 1;
    }
    return RoundAndPack(sign, exponent, high | (low != 0 ? 1u : 0u));
}

uint64_t Quotient(uint64_t a, uint64_t b)
{
    if (IsNaN(a) || IsNaN(b))
        return NaNResult(a, b);
    const uint64_t sign = (a ^ b) & kSign;
    const uint64_t magnitudeA = a & ~kSign;
    const uint64_t magnitudeB = b & ~kSign;
    if (magnitudeA == kInfinity)
        return magnitudeB == kInfinity ? kDefaultNaN : sign | kInfinity;
    if (magnitudeB == kInfinity)
        return sign;
    if (magnitudeB == 0)
        return magnitudeA == 0 ? kDefaultNaN : sign | kInfinity;
    if (magnitudeA == 0)
        return sign;
    uint64_t significandA, significandB;
    int32_t exponentA, exponentB;
    Normalise(magnitudeA, &significandA, &exponentA);
    Normalise(magnitudeB, &significandB, &exponentB);
    // Both significands with the leading one at bit 52, the dividend in
    // [divisor, 2 divisor).
    uint64_t dividend = significandA >> 11;
    const uint64_t divisor = significandB >> 11;
    int32_t exponent = exponentA - exponentB;
    if (dividend < divisor) {
        dividend <<= 1;
        exponent -= 1;
    }
    uint64_t remainder;
    const uint64_t quotient = QuotientDigits(dividend, divisor, &remainder);
    return RoundAndPack(sign, exponent, quotient << 8 | (remainder != 0 ? 1u : 0u));
}

uint64_t OfSingle(uint32_t bits)
{
    const uint64_t sign = static_cast<uint64_t>(bits & 0x80000000u) << 32;
    const uint32_t field = bits >> 23 & 0xFFu;
    const uint32_t fraction = bits & 0x7FFFFFu;
    if (field == 0xFFu)
        return sign | kInfinity | (fraction != 0 ? kQuietBit : 0u) | static_cast<uint64_t>(fraction) << 29;
    if (field != 0)
        return sign | static_cast<uint64_t>(field + 1023u - 127u) << 52 | static_cast<uint64_t>(fraction) << 29;
    if (fraction == 0)
        return sign;
    // A subnormal single is a normal double: its leading one moves to bit 23
    // and away, the exponent down by as many places.
    const int32_t shift = __builtin_clz(fraction) - 8;
    const uint64_t field64 = static_cast<uint64_t>(1023 - 126 - shift);
    return sign | field64 << 52 | static_cast<uint64_t>((fraction << shift) & 0x7FFFFFu) << 29;
}

uint64_t OfInteger(int32_t value)
{
    if (value == 0)
        return 0;
    const uint64_t sign = value < 0 ? kSign : 0u;
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const int32_t leading = __builtin_clz(magnitude);
    // The leading one at bit 52 adds one to the field, hence 1022.
    return sign | ((static_cast<uint64_t>(31 - leading + 1022) << 52) +
                   (static_cast<uint64_t>(magnitude) << (leading + 21)));
}

} // namespace soft_double
