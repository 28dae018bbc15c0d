// Cases found by the sweeps, the fuzzers and the identity runs against the
// independent reference, kept so that they stay fixed, and bad input the
// other tables of cases do not reach: subnormal singles in the arithmetic and
// scaling instructions, and a service table withdrawn by handing over null.
#include <optional>

#include "../support.h"

namespace zektest {
namespace {

constexpr uint32_t kRegressionDest = ModuleHost::kUserDataOffset + 0x20;
constexpr int32_t kMathRegisterMarker = 0x13572468;

struct SingleCallCase {
    const char *name;
    const char *mnemonic;
    std::vector<std::pair<uint32_t, uint32_t>> sources; // value, isFloat
    uint32_t destIsFloat;
    uint32_t stored;                   // the 32 bits at Dest (marker 0xA5A5A5A5 before)
    uint16_t flagsAfter;               // from 0xFFFF before
    std::optional<int32_t> mathRegister; // nullopt: unchanged
    bool fault;
};

std::ostream &operator<<(std::ostream &out, const SingleCallCase &c)
{
    return out << c.name;
}

// A zero product or quotient of integer sources takes the sign IEEE double
// arithmetic gives it: 0 x -5 and 0 / -5 are -0.0 in double, and a single
// Dest receives -0.0 (with Z, since -0.0 equals 0).
const SingleCallCase kFoundCases[] = {
    {"MulZeroTimesNegativeIsNegativeZero", "MUL", {{0x0000, 0}, {0xFFFB, 0}}, 1, 0x80000000u, 0xFFF4, std::nullopt, false},
    {"MulNegativeTimesZeroIsNegativeZero", "MUL", {{0x8000, 0}, {0x0000, 0}}, 1, 0x80000000u, 0xFFF4, std::nullopt, false},
    {"MulZeroTimesPositiveIsPositiveZero", "MUL", {{0x0000, 0}, {0x0005, 0}}, 1, 0x00000000u, 0xFFF4, std::nullopt, false},
    {"MulZeroTimesNegativeIntoWordIsZero", "MUL", {{0x0000, 0}, {0xFFFB, 0}}, 0, 0xA5A50000u, 0xFFF4, std::nullopt, false},
    {"DivZeroByNegativeIsNegativeZero", "DIV", {{0x0000, 0}, {0xFFFB, 0}}, 1, 0x80000000u, 0xFFF4, std::nullopt, false},
    {"DivZeroByPositiveIsPositiveZero", "DIV", {{0x0000, 0}, {0x0005, 0}}, 1, 0x00000000u, 0xFFF4, std::nullopt, false},
    {"DivSingleZeroByNegativeIsNegativeZero", "DIV", {{0x00000000, 1}, {0xFFFB, 0}}, 1, 0x80000000u, 0xFFF4, std::nullopt, false},
};

constexpr uint32_t kOne = 0x3F800000u, kTwo = 0x40000000u, kHalf = 0x3F000000u;

// Subnormal singles widen exactly; results that fall below the smallest
// subnormal round to a zero of their sign, and a quotient by a subnormal
// leaves the single range (1 / 2^-149: the truncated quotient saturates and
// 1 - 2147483647 x 2^-149 rounds back to a remainder of 1).
const SingleCallCase kSubnormalCases[] = {
    {"MulSubnormalTimesTwoStaysSubnormal", "MUL", {{0x00000001, 1}, {kTwo, 1}}, 1, 0x00000002u, 0xFFF0, std::nullopt, false},
    {"MulSubnormalHalvedTiesToEven", "MUL", {{0x00000003, 1}, {kHalf, 1}}, 1, 0x00000002u, 0xFFF0, std::nullopt, false},
    {"MulNegativeSubnormalHalvedIsMinusZeroWithS", "MUL", {{0x80000001, 1}, {kHalf, 1}}, 1, 0x80000000u, 0xFFF8, std::nullopt, false},
    {"MulSubnormalIntoWordIsZero", "MUL", {{0x007FFFFF, 1}, {0x7FFF, 0}}, 0, 0xA5A50000u, 0xFFF4, std::nullopt, false},
    {"DivSubnormalByTwoIntoWordIsZero", "DIV", {{0x00000001, 1}, {kTwo, 1}}, 0, 0xA5A50000u, 0xFFF4, 0, false},
    {"DivByASubnormalIntoWordClamps", "DIV", {{kOne, 1}, {0x00000001, 1}}, 0, 0xA5A57FFFu, 0xFFF2, 0x7FFF0001, true},
    {"DivByASubnormalIntoSingleOverflows", "DIV", {{kOne, 1}, {0x00000001, 1}}, 1, 0x7F800000u, 0xFFF2, std::nullopt, true},
    {"DivByNegativeSubnormalIsNoDivisionByZero", "DIV", {{0x00000000, 1}, {0x80000001, 1}}, 1, 0x80000000u, 0xFFF4, std::nullopt, false},
    {"AbsNegativeSubnormalIntoWordIsZero", "ABS", {{0x80000001, 1}}, 0, 0xA5A50000u, 0xFFF0, std::nullopt, false},
    {"SclSubnormalSourceScalesExactly", "SCL", {{0x00000001, 1}, {10000, 0}, {0, 0}}, 1, 0x00000001u, 0xFFFF, std::nullopt, false},
    {"ScpSubnormalScaleMinIsTheResultOfADegenerateRange", "SCP", {{7, 0}, {5, 0}, {5, 0}, {0x80000001, 1}, {9, 0}}, 1, 0x80000001u, 0xFFFF, std::nullopt, false},
};

// One call with a word or single Dest, from a known status block.
void ExpectSingleCall(ModuleHost &host, const SingleCallCase &c)
{
    host.SetStatusWord(words::kFlags, 0xFFFF);
    host.SetStatusWord(words::kFault, 0x0000);
    host.SetMathRegister(kMathRegisterMarker);
    host.SetBits32(kRegressionDest, 0xA5A5A5A5u);
    std::vector<Operand> operands;
    for (const auto &[value, isFloat] : c.sources)
        operands.push_back(ModuleHost::RawOperand(value, nullptr, isFloat));
    operands.push_back(ModuleHost::RawOperand(0, host.At(kRegressionDest), c.destIsFloat));
    EXPECT_EQ(host.CallHandler(c.mnemonic, 1, operands), results::kHandlerDone);
    EXPECT_EQ(host.Bits32(kRegressionDest), c.stored);
    EXPECT_EQ(host.StatusWord(words::kFlags), c.flagsAfter);
    EXPECT_EQ(host.MathRegister(), c.mathRegister.value_or(kMathRegisterMarker));
    EXPECT_EQ(host.StatusWord(words::kFault), c.fault ? bits::kFaultOverflow : 0x0000);
}

class BadInput : public ModuleTest, public ::testing::WithParamInterface<SingleCallCase> {};

TEST_P(BadInput, StoresWhatTheReferenceDoes)
{
    StartRunning();
    ExpectSingleCall(*host, GetParam());
}

class Regression : public ModuleTest, public ::testing::WithParamInterface<SingleCallCase> {};

TEST_P(Regression, MatchesTheReference)
{
    StartRunning();
    ExpectSingleCall(*host, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Found, Regression, ::testing::ValuesIn(kFoundCases),
                         [](const ::testing::TestParamInfo<SingleCallCase> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Subnormals, BadInput, ::testing::ValuesIn(kSubnormalCases),
                         [](const ::testing::TestParamInfo<SingleCallCase> &info) { return info.param.name; });

// Command -2 with a null pointer withdraws the service table: from then on
// messages are dropped and a fetch fails without calling anything, until a
// table is handed over again.
TEST_F(ModuleTest, LinuxHandOverOfNullWithdrawsTheServices)
{
    if (IsWindows())
        GTEST_SKIP() << "Linux binding only";
    host->Start(0);
    host->ClearRecords();
    void *none = nullptr;
    EXPECT_EQ(host->Command(commands::kHandOver, &none), results::kUnrecognised);
    EXPECT_EQ(host->Init(1), 0);
    EXPECT_EQ(host->SetMode(modes::kRun), results::kNoStatusBlock);
    EXPECT_TRUE(host->serviceCalls.empty());
    host->SetWord(kRegressionDest, 0xBEEF);
    host->CallHandler("ENC", 1, {ModuleHost::IntegerOperand(2), host->WordDest(kRegressionDest)});
    EXPECT_EQ(host->Word(kRegressionDest), 0xBEEF) << "auto-acquire cannot fetch without services";
    EXPECT_TRUE(host->serviceCalls.empty());

    EXPECT_EQ(host->HandOver(), results::kUnrecognised);
    EXPECT_EQ(host->SetMode(modes::kProgram), 0);
    EXPECT_EQ(host->SetMode(modes::kRun), 0);
    EXPECT_EQ(host->StatusRequests(), 1u);
    EXPECT_EQ(host->messages.size(), 2u);
}

} // namespace
} // namespace zektest
