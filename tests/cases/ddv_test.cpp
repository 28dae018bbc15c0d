// DDV: Dest = math register / Source, in integers, rounded to nearest with
// halves away from zero; the math register is overwritten every time.
#include "arith_support.h"

namespace zektest {
namespace arith {
namespace {

// The cases: tables/arith.cpp.
class DdvCases : public ArithTest, public ::testing::WithParamInterface<ArithCase> {};

TEST_P(DdvCases, StoresFlagsAndMathRegister)
{
    StartRunning();
    RunCase("DDV", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ddv, DdvCases, ::testing::ValuesIn(kDdvCases), CaseName);

TEST_F(ArithTest, DdvCallsThatWriteNothing)
{
    CheckCallsThatWriteNothing("DDV", {I(7)});
}

// The calls of kMulDdvSequence (tables/arith.h) in a row.
TEST_F(ArithTest, DdvDividesWhatMulLeft)
{
    StartRunning();
    host->SetMathRegister(0);
    for (const Step &step : kMulDdvSequence) {
        SCOPED_TRACE(std::string(step.mnemonic) + " storing " + std::to_string(step.stored));
        host->SetStatusWord(words::kFlags, 0);
        host->SetStatusWord(words::kSelect, step.select == kWrap ? bits::kSelectWrap : 0);
        host->SetWord(kDest, 0xA5A5);
        EXPECT_EQ(host->CallHandler(step.mnemonic, 1, Operands(step.sources, kToWord)), results::kHandlerDone);
        EXPECT_EQ(host->Word(kDest), static_cast<uint16_t>(step.stored));
        EXPECT_EQ(host->StatusWord(words::kFlags), step.flags);
        EXPECT_EQ(host->MathRegister(), step.mathRegister);
    }
}

} // namespace
} // namespace arith
} // namespace zektest
