// DIV: Dest = Src A / Src B, rounded to nearest (halves toward +infinity) for
// an integer Dest, with division by zero, the limits and the wrap.
#include "arith_support.h"

namespace zektest {
namespace arith {
namespace {

// The cases: tables/arith.cpp.
class DivCases : public ArithTest, public ::testing::WithParamInterface<ArithCase> {};

TEST_P(DivCases, StoresFlagsAndMathRegister)
{
    StartRunning();
    RunCase("DIV", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Div, DivCases, ::testing::ValuesIn(kDivCases), CaseName);

TEST_F(ArithTest, DivCallsThatWriteNothing)
{
    CheckCallsThatWriteNothing("DIV", {I(7), I(2)});
}

} // namespace
} // namespace arith
} // namespace zektest
