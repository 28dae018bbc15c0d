// The number forms shared by the instructions: how operands are read as
// integers or doubles and how results are stored.
//
// Integer operands are the low 16 bits of `value`, two's complement.  Single
// operands are IEEE 754 singles, widened to double exactly.  A double becomes
// an integer only through TruncateToInt32, never through a bare cast.
#ifndef ZEK_INSTRUCTIONS_NUMBER_FORMS_H
#define ZEK_INSTRUCTIONS_NUMBER_FORMS_H

#include <stdint.h>

#include "../table/operand.h"
#include "number_bits.h"
#include "soft_double.h"

// The low and high 16 bits of a 32-bit integer, through unsigned arithmetic.
static inline uint16_t LowWord(int32_t value)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & kWordBits);
}

static inline uint16_t HighWord(int32_t value)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16);
}

// Outside -32768..32767: a 16-bit word cannot hold it.
static inline bool BeyondWordRange(int32_t value)
{
    return value < kWordMin || value > kWordMax;
}

// The low 16 bits of `value` as a bit pattern.
static inline uint16_t OperandBits16(const Operand *operand)
{
    return static_cast<uint16_t>(operand->value & kWordBits);
}

// The low 16 bits of `value` as a signed integer.
static inline int16_t OperandWord(const Operand *operand)
{
    return static_cast<int16_t>(OperandBits16(operand));
}

// |value| as an unsigned number, exact for -2^31 as well.
static inline uint32_t Magnitude(int32_t value)
{
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

static inline float SingleFromBits(uint32_t bits)
{
    return __builtin_bit_cast(float, bits);
}

static inline uint32_t BitsFromSingle(float single)
{
    return __builtin_bit_cast(uint32_t, single);
}

static inline uint64_t BitsFromDouble(double value)
{
    return __builtin_bit_cast(uint64_t, value);
}

static inline double DoubleFromBits(uint64_t bits)
{
    return __builtin_bit_cast(double, bits);
}

// A number operand widened to double: its single, or its signed 16-bit
// integer, exactly (soft_double.h).
static inline double OperandNumber(const Operand *operand)
{
    if (OperandIsFloat(operand))
        return DoubleFromBits(soft_double::OfSingle(operand->value));
    return DoubleFromBits(soft_double::OfInteger(OperandWord(operand)));
}

static inline double DoubleOfInteger(int32_t value)
{
    return DoubleFromBits(soft_double::OfInteger(value));
}

// The double operations of the instructions' steps, each rounded once to
// nearest (soft_double.h): never the toolchain's floating-point library.
static inline double DoubleSum(double a, double b)
{
    return DoubleFromBits(soft_double::Sum(BitsFromDouble(a), BitsFromDouble(b)));
}

static inline double DoubleDifference(double a, double b)
{
    return DoubleFromBits(soft_double::Difference(BitsFromDouble(a), BitsFromDouble(b)));
}

static inline double DoubleProduct(double a, double b)
{
    return DoubleFromBits(soft_double::Product(BitsFromDouble(a), BitsFromDouble(b)));
}

// value == 0.0 and value < 0.0 as IEEE comparisons (a NaN is neither), read
// from the bits: on the soft-float targets a comparison is a library call.
static inline bool DoubleIsZero(double value)
{
    return (BitsFromDouble(value) & ~kDoubleSignBit) == 0;
}

static inline bool DoubleIsNegative(double value)
{
    const uint64_t bits = BitsFromDouble(value);
    return (bits & kDoubleSignBit) != 0 && (bits & ~kDoubleSignBit) - 1 < kDoubleInfinityBits;
}

// Beyond the single-range limit of MUL and DIV (kSingleRangeLimitBits): such
// a result sets the overflow flag; 2^128 itself does not, though it stores as
// an infinity.  Compared as magnitude bits, which order like the values; a
// NaN is beyond the infinities there and compares false, as in IEEE.
static inline bool BeyondSingleRange(double value)
{
    const uint64_t magnitude = BitsFromDouble(value) & ~kDoubleSignBit;
    return magnitude > kSingleRangeLimitBits && magnitude <= kDoubleInfinityBits;
}

// Truncation toward zero into 32 bits: NaN gives 0, values beyond the range
// the nearest limit.
int32_t TruncateToInt32(double value);

// The single nearest to a double (ties to even, beyond the single range an
// infinity).  Every NaN becomes the one quiet NaN kSingleDefaultNaN.
uint32_t SingleBitsNearest(double value);

// The single nearest to a 32-bit integer (ties to even), by integer
// arithmetic alone: the same bits as widening the integer to double and
// rounding that to single, without the floating-point library.
uint32_t SingleBitsFromInteger(int32_t value);

// The single nearest to dividend / divisor for 16-bit integers, divisor not 0,
// by integer arithmetic alone.  Rounding the double quotient to single gives
// the same bits: a double keeps more than twice a single's precision, so its
// own rounding never moves a quotient across a single rounding boundary.
// A zero dividend gives the zero the double quotient has (-0.0 for a negative
// divisor).
uint32_t SingleBitsOfQuotient(int32_t dividend, int32_t divisor);

// The single nearest to (-1)^sign x significand x 2^(exponent - 31), ties to
// even, for a significand with its leading one at bit 31; `sticky` says that
// the value lies a little above that (nonzero bits below the significand), so
// that a dropped half counts as more than a half.  Beyond the single range an
// infinity, below half the smallest subnormal a zero, in between the rounding
// of a subnormal at its own (coarser) position.  `sign` is 0 or the sign bit.
[[gnu::always_inline]] static inline uint32_t SingleBitsOfParts(uint32_t sign, uint32_t significand,
                                                                int exponent, bool sticky)
{
    if (exponent >= 128)
        return sign | kSingleInfinityBits;
    if (exponent < -150)
        return sign;
    if (exponent == -150) // at or above half the smallest subnormal: a tie only at the half itself
        return sign | (significand > kSingleSignBit || sticky ? 1u : 0u);
    // Normal: 24 bits kept; subnormal: one fewer for every step below -126.
    const int dropped = exponent >= -126 ? 8 : -118 - exponent;
    uint32_t kept = significand >> dropped;
    const uint32_t rest = significand << (32 - dropped); // the dropped bits, a half at bit 31
    if (rest > kSingleSignBit || (rest == kSingleSignBit && (sticky || (kept & 1u) != 0)))
        kept += 1; // a carry out of the significand moves into the exponent field
    const uint32_t field = exponent >= -126 ? static_cast<uint32_t>(exponent + 126) << 23 : 0u;
    return sign | (field + kept);
}

// Stores one 16-bit word at the operand's address.
static inline void StoreWord(const Operand *operand, uint16_t word)
{
    *static_cast<uint16_t *>(operand->address) = word;
}

// Stores the single nearest to `value` at the operand's address.
static inline void StoreSingle(const Operand *operand, double value)
{
    *static_cast<uint32_t *>(operand->address) = SingleBitsNearest(value);
}

// Stores a single, given as its bits, at the operand's address.
static inline void StoreSingleBits(const Operand *operand, uint32_t bits)
{
    *static_cast<uint32_t *>(operand->address) = bits;
}

#endif
