// ABS: Dest = |Source|; the integer -32768 sets the overflow flag and is
// stored unchanged.  No other flag, no math register, no fault bit.
#include "arith_support.h"

namespace zektest {
namespace arith {
namespace {

// The cases: tables/arith.cpp.
class AbsCases : public ArithTest, public ::testing::WithParamInterface<ArithCase> {};

TEST_P(AbsCases, StoresAndFlags)
{
    StartRunning();
    RunCase("ABS", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Abs, AbsCases, ::testing::ValuesIn(kAbsCases), CaseName);

TEST_F(ArithTest, AbsCallsThatWriteNothing)
{
    CheckCallsThatWriteNothing("ABS", {I(-5)});
}

// isFloat 0x100: zek.qrb.so takes the source's low half (5) and stores a
// word; the other builds take the single -3.0000012 and store its magnitude.
TEST_F(ArithTest, AbsIsFloatHighBitsCountExceptOnLowByteBuilds)
{
    StartRunning();
    const bool lowByteOnly = host->target().isFloatLowByteOnly;
    RunCase("ABS", {"IsFloat0x100", {Raw(0xC0400005u, 0x100)}, 0x100,
                    lowByteOnly ? Word(5) : SingleBits(0x40400005u), 0, kUnchanged});
}

} // namespace
} // namespace arith
} // namespace zektest
