// Each arithmetic case through the reference model, twice with different math
// register contents: the register changes exactly when the row's
// writesMathRegister rule says a call writes it.  The rule is the simulator's
// (src/interface/instruction_rules.h); the reference is the independent model.
#include "arith_support.h"
#include "reference.h"
#include "src/interface/instruction_rules.h"

namespace zektest {
namespace arith {

namespace {

// Runs the case in the reference with the math register preset to `before`;
// whether the register changed, and whether the call overflowed.
bool ReferenceWrites(const std::string &mnemonic, const ArithCase &c, const zekref::Build &build,
                     uint32_t before, bool *overflow)
{
    zekref::StatusWords status{};
    status.select = c.select == kWrap ? kSelectWrapBit : 0;
    status.mr6 = static_cast<uint16_t>(before & 0xFFFFu);
    status.mr7 = static_cast<uint16_t>(before >> 16);
    uint32_t dest = 0;
    auto number = [&](size_t k) { return zekref::Number{c.sources[k].value, c.sources[k].isFloat}; };
    if (mnemonic == "MUL") {
        zekref::ComputeMUL(build, number(0), number(1), c.destIsFloat, &status, &dest);
    } else if (mnemonic == "DIV") {
        zekref::ComputeDIV(build, number(0), number(1), c.destIsFloat, &status, &dest);
    } else if (mnemonic == "ABS") {
        zekref::ComputeABS(build, number(0), c.destIsFloat, &status, &dest);
    } else if (mnemonic == "DDV") {
        uint16_t word = 0;
        zekref::ComputeDDV(c.sources[0].value, &status, &word);
    } else {
        ADD_FAILURE() << "no reference call for " << mnemonic;
    }
    *overflow = (status.flags & kFlagOverflow) != 0;
    return status.mr6 != (before & 0xFFFFu) || status.mr7 != (before >> 16);
}

} // namespace

void ExpectMathRegisterRule(const std::string &mnemonic, const ArithCase &c, bool isFloatLowByteOnly)
{
    const InstructionRules *rules = RulesOf(mnemonic.c_str());
    ASSERT_NE(rules, nullptr) << mnemonic;
    const zekref::Build build{isFloatLowByteOnly};
    bool overflow = false;
    // Two presets, so that a write of the preset's own value still shows.
    const bool writes = ReferenceWrites(mnemonic, c, build, 0x13572468u, &overflow) |
                        ReferenceWrites(mnemonic, c, build, 0xECA8DB97u, &overflow);
    const bool intoWord = !build.IsFloat(c.destIsFloat);
    bool ruled = false;
    switch (rules->writesMathRegister) {
    case MathRegisterWrite::Never:
        ruled = false;
        break;
    case MathRegisterWrite::Always:
        ruled = true;
        break;
    case MathRegisterWrite::IntoWord:
        ruled = intoWord;
        break;
    case MathRegisterWrite::IntoWordOnOverflow:
        ruled = intoWord && overflow;
        break;
    }
    EXPECT_EQ(writes, ruled) << mnemonic << " " << c.name << ": the reference "
                             << (writes ? "writes" : "does not write") << " the math register";
}

} // namespace arith
} // namespace zektest
