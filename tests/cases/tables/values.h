// Operands and stored patterns as the case tables write them.  Plain data,
// no test framework: the suite runs these tables and the fuzzers' seed
// writer encodes the same rows as seed inputs.
#ifndef ZEK_TESTS_CASES_TABLES_VALUES_H
#define ZEK_TESTS_CASES_TABLES_VALUES_H

#include <stdint.h>

#include <bit>
#include <limits>

namespace zektest {

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInfinity = std::numeric_limits<float>::infinity();

// A word destination's expected contents, as its bit pattern.
constexpr uint32_t W(int value)
{
    return static_cast<uint16_t>(value);
}

// A 16-bit or single operand as the host passes it: `value` and `isFloat`.
struct NumberArg {
    uint32_t value;
    uint32_t isFloat;
};

inline NumberArg Int(int16_t word)
{
    return {static_cast<uint16_t>(word), 0};
}

inline NumberArg Flt(float single)
{
    return {std::bit_cast<uint32_t>(single), 1};
}

// An integer operand with its upper half set to something the handler must ignore.
inline NumberArg RawInt(uint32_t value)
{
    return {value, 0};
}

} // namespace zektest

#endif
