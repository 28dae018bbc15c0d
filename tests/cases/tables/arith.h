// The case tables of the arithmetic instructions (MUL, DIV, DDV, ABS).
//
// A case gives the source operands, the destination's isFloat word, the
// overflow-select bit and the math register before the call, and what the
// call must leave: the stored bits, the V/Z/S flags, the fault bit and the math
// register.
#ifndef ZEK_TESTS_CASES_TABLES_ARITH_H
#define ZEK_TESTS_CASES_TABLES_ARITH_H

#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "../../interface_values.h"
#include "values.h"

namespace zektest {
namespace arith {

// A source operand as the host passes it.
using Src = NumberArg;

inline Src I(int16_t value)
{
    return {static_cast<uint16_t>(value), 0};
}

inline Src F(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return {bits, 1};
}

inline Src FBits(uint32_t bits)
{
    return {bits, 1};
}

inline Src Raw(uint32_t value, uint32_t isFloat)
{
    return {value, isFloat};
}

// The destination's isFloat word.
constexpr uint32_t kToWord = 0;
constexpr uint32_t kToSingle = 1;

// What the call stores: one 16-bit word or one 32-bit single.
struct Stored {
    bool single;
    uint32_t bits;
};

inline Stored Word(int32_t value)
{
    return {false, static_cast<uint32_t>(value) & 0xFFFFu};
}

inline Stored Single(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return {true, bits};
}

inline Stored SingleBits(uint32_t bits)
{
    return {true, bits};
}

// Outcome bits: the arithmetic flags as they sit in the flags word, and the
// fault bit on a bit of its own.
enum : uint32_t { V = bits::kOverflow, Z = bits::kZero, S = bits::kSign, FAULT = 0x10000 };

// The math register as word 7 : word 6.
inline int32_t MR(uint16_t word7, uint16_t word6)
{
    return static_cast<int32_t>(static_cast<uint32_t>(word7) << 16 | word6);
}

constexpr std::nullopt_t kUnchanged = std::nullopt;

enum Select { kClamp, kWrap };

struct ArithCase {
    std::string name;
    std::vector<Src> sources;
    uint32_t destIsFloat;
    Stored stored;
    uint32_t outcome;                         // V | Z | S | FAULT
    std::optional<int32_t> mathRegisterAfter; // kUnchanged: as before
    Select select = kClamp;
    std::optional<int32_t> mathRegisterBefore = std::nullopt; // nullopt: a marker
};

// The math register a case without its own starts from.
constexpr int32_t kMathRegisterMarker = 0x13572468;

// Presets of the words an instruction must leave alone apart from its bits:
// every case runs under each.
struct Preset {
    const char *name;
    uint16_t flags;
    uint16_t fault;
    uint16_t selectOthers; // the select word's bits other than 14
};

constexpr Preset kPresets[] = {
    {"all clear", 0x0000, 0x0000, 0x0000},
    {"all set", 0xFFFF, 0xBFFF, 0xBFFF},
};

extern const std::vector<ArithCase> kAbsCases;
extern const std::vector<ArithCase> kDdvCases;
extern const std::vector<ArithCase> kDivCases;
extern const std::vector<ArithCase> kMulCases;

// MUL leaves an overflowing product in the math register, a product that
// fits leaves it alone, and DDV divides whatever is there, leaving its own
// quotient and remainder for the next DDV: calls in a row from a math
// register of zero, each into a word.
struct Step {
    const char *mnemonic;
    std::vector<Src> sources;
    Select select;
    int32_t stored;
    uint16_t flags;
    int32_t mathRegister;
};

extern const std::vector<Step> kMulDdvSequence;

} // namespace arith
} // namespace zektest

#endif
