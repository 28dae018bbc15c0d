#include "number_forms.h"

// Both conversions read the double's fields as integers: on the soft-float
// targets each floating-point comparison would be a library call.

namespace {

// The fraction's part and the leading one in a double's high word.
constexpr uint32_t kHighWordFraction = static_cast<uint32_t>(kDoubleFractionBits >> 32);
constexpr uint32_t kHighWordLeadingOne = static_cast<uint32_t>(kDoubleLeadingOne >> 32);

} // namespace

int32_t TruncateToInt32(double value)
{
    const uint64_t bits = BitsFromDouble(value);
    const uint32_t high = static_cast<uint32_t>(bits >> 32);
    const int exponent = static_cast<int>(high >> 20 & kDoubleFieldMax) - 1023;
    const bool negative = (bits & kDoubleSignBit) != 0;
    if (exponent < 0)
        return 0; // below 1 in magnitude, zeros and subnormals included
    if (exponent >= 31) {
        // 2^31 and beyond, infinities included; -2^31 itself and the values
        // that truncate to it land on the lower limit as well.
        const bool nan = exponent == 1024 && ((high & kHighWordFraction) | static_cast<uint32_t>(bits)) != 0;
        if (nan)
            return 0;
        return negative ? INT32_MIN : INT32_MAX;
    }
    // The leading 32 bits of the significand, its leading one at bit 31,
    // shifted down to the binary point.
    const uint32_t leading = ((high & kHighWordFraction) | kHighWordLeadingOne) << 11 | static_cast<uint32_t>(bits) >> 21;
    const uint32_t magnitude = leading >> (31 - exponent);
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

uint32_t SingleBitsNearest(double value)
{
    const uint64_t bits = BitsFromDouble(value);
    const uint32_t high = static_cast<uint32_t>(bits >> 32);
    const uint32_t sign = high & kSingleSignBit;
    const uint32_t field = high >> 20 & kDoubleFieldMax;
    if (field == kDoubleFieldMax)
        return (bits & ~kDoubleSignBit) > kDoubleInfinityBits ? kSingleDefaultNaN : sign | kSingleInfinityBits;
    if (field == 0)
        return sign; // a zero, or below 2^-1022: far below half the smallest subnormal single
    // The leading 32 bits of the significand; the other 21 only as sticky.
    const uint32_t leading = ((high & kHighWordFraction) | kHighWordLeadingOne) << 11 | static_cast<uint32_t>(bits) >> 21;
    const bool sticky = (static_cast<uint32_t>(bits) & 0x1FFFFFu) != 0;
    return SingleBitsOfParts(sign, leading, static_cast<int>(field) - 1023, sticky);
}

namespace {

// Sign, unbiased exponent and a 24-bit significand (leading one at bit 23, or
// bit 24 after a rounding carry, which the exponent field then absorbs).
uint32_t PackSingle(uint32_t sign, int exponent, uint32_t significand)
{
    return sign | ((static_cast<uint32_t>(exponent + 126) << 23) + significand);
}

} // namespace

uint32_t SingleBitsFromInteger(int32_t value)
{
    if (value == 0)
        return 0;
    const uint32_t sign = value < 0 ? kSingleSignBit : 0u;
    const uint32_t magnitude = Magnitude(value);
    const int top = 31 - __builtin_clz(magnitude);
    if (top <= 23)
        return PackSingle(sign, top, magnitude << (23 - top));
    const int dropped = top - 23;
    uint32_t significand = magnitude >> dropped;
    const uint32_t rest = magnitude & ((1u << dropped) - 1u);
    const uint32_t half = 1u << (dropped - 1);
    if (rest > half || (rest == half && (significand & 1u) != 0))
        significand += 1;
    return PackSingle(sign, top, significand);
}

uint32_t SingleBitsOfQuotient(int32_t dividend, int32_t divisor)
{
    const uint32_t sign = (dividend < 0) != (divisor < 0) ? kSingleSignBit : 0u;
    if (dividend == 0)
        return sign;
    // Scale one side by a power of two so that 1 <= numerator / denominator < 2;
    // both stay below 2^17.
    uint32_t numerator = Magnitude(dividend);
    uint32_t denominator = Magnitude(divisor);
    int exponent = __builtin_clz(denominator) - __builtin_clz(numerator);
    if (exponent >= 0)
        denominator <<= exponent;
    else
        numerator <<= -exponent;
    if (numerator < denominator) {
        numerator <<= 1;
        exponent -= 1;
    }
    // The fraction by long division, 15 bits then 9, each step below 2^31 so
    // that the signed division DIV and DDV already use serves here too: 23
    // bits to keep, a rounding bit, and whatever remains as the sticky part.
    const int32_t divisorBits = static_cast<int32_t>(denominator);
    int32_t remainder = static_cast<int32_t>(numerator - denominator);
    const int32_t high = (remainder << 15) / divisorBits;
    remainder = (remainder << 15) % divisorBits;
    const int32_t low = (remainder << 9) / divisorBits;
    remainder = (remainder << 9) % divisorBits;
    const uint32_t fraction = static_cast<uint32_t>(high << 9 | low);
    uint32_t significand = 1u << 23 | fraction >> 1;
    if ((fraction & 1u) != 0 && (remainder != 0 || (significand & 1u) != 0))
        significand += 1;
    return PackSingle(sign, exponent, significand);
}
