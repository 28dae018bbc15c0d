// Number conversions done on bit patterns, so that they do not lean on the
// compiler's casts (which is what the module uses).
#include <stdlib.h>
#include <string.h>

#include "reference.h"

namespace zekref {

double DoubleOf(uint64_t bits)
{
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t BitsOf(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

double WidenSingle(uint32_t bits)
{
    const uint64_t sign = static_cast<uint64_t>(bits >> 31) << 63;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint64_t fraction = bits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        if (fraction == 0)
            return DoubleOf(sign | 0x7FF0000000000000ull);
        return DoubleOf(sign | 0x7FF8000000000000ull | (fraction << 29));
    }
    if (exponent == 0) {
        if (fraction == 0)
            return DoubleOf(sign);
        // Subnormal single: normalise into a normal double.
        int shift = 0;
        while ((fraction & 0x800000u) == 0) {
            fraction <<= 1;
            ++shift;
        }
        const uint64_t e = static_cast<uint64_t>(1 - 127 - shift + 1023);
        return DoubleOf(sign | e << 52 | (fraction & 0x7FFFFFu) << 29);
    }
    const uint64_t e = static_cast<uint64_t>(exponent) - 127 + 1023;
    return DoubleOf(sign | e << 52 | fraction << 29);
}

uint32_t NearestSingle(double value)
{
    const uint64_t bits = BitsOf(value);
    const uint32_t sign = static_cast<uint32_t>(bits >> 63) << 31;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (exponent == 0x7FF)
        return fraction != 0 ? 0x7FC00000u : (sign | 0x7F800000u);
    if (exponent == 0 && fraction == 0)
        return sign;

    // value = m * 2^e exactly.
    uint64_t m;
    int e;
    if (exponent == 0) {
        m = fraction;
        e = -1074;
    } else {
        m = fraction | (1ull << 52);
        e = exponent - 1075;
    }
    int top = 63 - __builtin_clzll(m); // index of the leading bit of m
    const int leading = top + e;       // value lies in [2^leading, 2^(leading+1))
    // The quantum of the single grid at this magnitude.
    const int quantum = leading >= -126 ? leading - 23 : -149;
    const int shift = quantum - e;
    uint64_t r;
    if (shift <= 0) {
        r = m << -shift; // exact (fewer than 24 significant bits)
    } else if (shift > 60) {
        r = 0; // below a quarter of the quantum
    } else {
        r = m >> shift;
        const uint64_t rest = m & ((1ull << shift) - 1);
        const uint64_t half = 1ull << (shift - 1);
        if (rest > half || (rest == half && (r & 1) != 0))
            ++r;
    }
    int q = quantum;
    if (r == (1ull << 24)) {
        r >>= 1;
        ++q;
    }
    if (r < (1ull << 23))
        return sign | static_cast<uint32_t>(r); // subnormal or zero
    const int field = q + 150;
    if (field >= 255)
        return sign | 0x7F800000u;
    return sign | static_cast<uint32_t>(field) << 23 | static_cast<uint32_t>(r - (1ull << 23));
}

int32_t Truncate32(double value)
{
    const uint64_t bits = BitsOf(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (exponent == 0x7FF && fraction != 0)
        return 0; // NaN
    const int power = exponent - 1023; // value in [2^power, 2^(power+1))
    if (power < 0)
        return 0;
    if (power >= 31)
        return negative ? INT32_MIN : INT32_MAX;
    const uint64_t whole = (fraction | (1ull << 52)) >> (52 - power);
    const int64_t signedWhole = negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
    return static_cast<int32_t>(signedWhole);
}

double SingleRangeLimit()
{
    static const double limit = strtod("3.4028237e38", nullptr);
    return limit;
}

} // namespace zekref
