// Cases found by the sweeps, the fuzzers and the identity runs against the
// independent reference, kept so that they stay fixed.
#include <string.h>

#include "../support.h"

namespace zektest {
namespace {

constexpr uint32_t kDest = ModuleHost::kUserDataOffset + 0x20;

struct RegressionCase {
    const char *name;
    const char *mnemonic;
    std::vector<std::pair<uint32_t, uint32_t>> sources; // value, isFloat
    uint32_t destIsFloat;
    uint32_t stored;     // the 32 bits at Dest afterwards (a word store keeps the upper marker half)
    uint16_t flagsAfter; // flags word, from 0xFFFF before
};

std::ostream &operator<<(std::ostream &out, const RegressionCase &c)
{
    return out << c.name;
}

// A zero product or quotient of integer sources takes the sign IEEE double
// arithmetic gives it: 0 x -5 and 0 / -5 are -0.0 in double, and a single
// Dest receives -0.0 (with Z, since -0.0 equals 0).
const RegressionCase kCases[] = {
    {"MulZeroTimesNegativeIsNegativeZero", "MUL", {{0x0000, 0}, {0xFFFB, 0}}, 1, 0x80000000u, 0xFFF4},
    {"MulNegativeTimesZeroIsNegativeZero", "MUL", {{0x8000, 0}, {0x0000, 0}}, 1, 0x80000000u, 0xFFF4},
    {"MulZeroTimesPositiveIsPositiveZero", "MUL", {{0x0000, 0}, {0x0005, 0}}, 1, 0x00000000u, 0xFFF4},
    {"MulZeroTimesNegativeIntoWordIsZero", "MUL", {{0x0000, 0}, {0xFFFB, 0}}, 0, 0xA5A50000u, 0xFFF4},
    {"DivZeroByNegativeIsNegativeZero", "DIV", {{0x0000, 0}, {0xFFFB, 0}}, 1, 0x80000000u, 0xFFF4},
    {"DivZeroByPositiveIsPositiveZero", "DIV", {{0x0000, 0}, {0x0005, 0}}, 1, 0x00000000u, 0xFFF4},
    {"DivSingleZeroByNegativeIsNegativeZero", "DIV", {{0x00000000, 1}, {0xFFFB, 0}}, 1, 0x80000000u, 0xFFF4},
};

class Regression : public ModuleTest, public ::testing::WithParamInterface<RegressionCase> {};

TEST_P(Regression, MatchesTheReference)
{
    const RegressionCase &c = GetParam();
    StartRunning();
    host->SetStatusWord(0, 0xFFFF);
    host->SetBits32(kDest, 0xA5A5A5A5u);
    std::vector<Operand> operands;
    for (const auto &[value, isFloat] : c.sources)
        operands.push_back(ModuleHost::RawOperand(value, nullptr, isFloat));
    operands.push_back(ModuleHost::RawOperand(0, host->At(kDest), c.destIsFloat));
    EXPECT_EQ(host->CallHandler(c.mnemonic, 1, operands), 1);
    EXPECT_EQ(host->Bits32(kDest), c.stored);
    EXPECT_EQ(host->StatusWord(0), c.flagsAfter);
}

INSTANTIATE_TEST_SUITE_P(Found, Regression, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RegressionCase> &info) { return info.param.name; });

} // namespace
} // namespace zektest
