// MUL: Dest = Src A x Src B, with the 16-bit range enforced by clamping or
// wrapping and the single range checked against its limit.
#include "arith_support.h"

namespace zektest {
namespace arith {
namespace {

// The cases: tables/arith.cpp.
class MulCases : public ArithTest, public ::testing::WithParamInterface<ArithCase> {};

TEST_P(MulCases, StoresFlagsAndMathRegister)
{
    StartRunning();
    RunCase("MUL", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Mul, MulCases, ::testing::ValuesIn(kMulCases), CaseName);

TEST_F(ArithTest, MulCallsThatWriteNothing)
{
    CheckCallsThatWriteNothing("MUL", {I(3), I(4)});
}

// isFloat 0x100: only zek.qrb.so reads it as an integer, on both the source
// (low half 4) and the Dest (a 16-bit store).
TEST_F(ArithTest, MulIsFloatHighBitsCountExceptOnLowByteBuilds)
{
    StartRunning();
    const bool lowByteOnly = host->target().isFloatLowByteOnly;
    RunCase("MUL", {"IsFloat0x100", {Raw(0x40400004u, 0x100), I(2)}, 0x100,
                    lowByteOnly ? Word(8) : SingleBits(0x40C00004u), 0, kUnchanged});
}

} // namespace
} // namespace arith
} // namespace zektest
