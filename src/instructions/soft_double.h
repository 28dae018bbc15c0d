// Double arithmetic in integers: every double operation the instructions
// perform, each correctly rounded to nearest with ties to even, with the IEEE
// results for signed zeros, subnormals, infinities and NaNs.
//
// All builds run this code: on the soft-float targets no routine of the
// toolchain's floating-point library decides a result (docs/choices.md says
// why), and natively the same code can be compared with the processor.
// NaNs come out as the x86 SSE2 unit gives them: the first NaN operand made
// quiet, or the default NaN (kDoubleDefaultNaN) for an invalid operation.
#ifndef ZEK_INSTRUCTIONS_SOFT_DOUBLE_H
#define ZEK_INSTRUCTIONS_SOFT_DOUBLE_H

#include <stdint.h>

#include "number_bits.h"

namespace soft_double {

// The double's patterns, from number_bits.h.
constexpr uint64_t kSign = kDoubleSignBit;
constexpr uint64_t kInfinity = kDoubleInfinityBits;
constexpr uint64_t kQuietBit = kDoubleQuietBit;
constexpr uint64_t kDefaultNaN = kDoubleDefaultNaN;
constexpr uint64_t kFraction = kDoubleFractionBits;
constexpr uint64_t kLeadingOne = kDoubleLeadingOne;

// The double nearest to (-1)^sign x significand x 2^(exponent - 63) for a
// significand with its leading one at bit 63 whose bit 0 also stands for
// any nonzero bits below it (a value a little above).  Beyond the range an
// infinity, below it a subnormal or zero rounded at its own position.
uint64_t RoundAndPack(uint64_t sign, int32_t exponent, uint64_t significand);

// a + b and a - b.
uint64_t Sum(uint64_t a, uint64_t b);
uint64_t Difference(uint64_t a, uint64_t b);
// a x b.
uint64_t Product(uint64_t a, uint64_t b);
// a / b, for any operands (the common case of two normal operands and a
// normal quotient is scale/double_quotient.h's, which calls this for the rest).
uint64_t Quotient(uint64_t a, uint64_t b);

// A single widened to double (exact; a NaN made quiet, its payload kept).
uint64_t OfSingle(uint32_t bits);
// A 32-bit integer as a double (exact).
uint64_t OfInteger(int32_t value);

// value >> shift with a 1 in bit 0 when any bit shifted out was set (a
// sticky bit); shift may be 64 or more.
static inline uint64_t ShiftRightSticky(uint64_t value, int32_t shift)
{
    if (shift <= 0)
        return value;
    if (shift >= 64)
        return value != 0 ? 1u : 0u;
    return value >> shift | ((value << (64 - shift)) != 0 ? 1u : 0u);
}

// A NaN, made quiet.
static inline uint64_t Quiet(uint64_t nan)
{
    return nan | kQuietBit;
}

static inline bool IsNaN(uint64_t bits)
{
    return (bits & ~kSign) > kInfinity;
}

} // namespace soft_double

#endif
