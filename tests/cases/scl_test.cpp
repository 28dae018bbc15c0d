#include <math.h>

#include <vector>

#include "../support.h"
#include "controller_data.h"
#include "tables/scaling.h"

namespace zektest {
namespace {

constexpr uint32_t kSclDest = ModuleHost::kUserDataOffset + 0x20;

// The cases: tables/scaling.cpp.
class SclCases : public ModuleTest, public ::testing::WithParamInterface<SclCase> {};

TEST_P(SclCases, StoresDestOnly)
{
    const SclCase &c = GetParam();
    StartRunning();
    FillDataPattern(*host);
    DataImage expected(*host);
    if (c.singleDest)
        expected.SetBits32(kSclDest, c.expected);
    else
        expected.SetWord(kSclDest, static_cast<uint16_t>(c.expected));

    const Operand dest = c.singleDest ? host->SingleDest(kSclDest) : host->WordDest(kSclDest);
    const std::vector<Operand> operands = {ToOperand(c.source), ToOperand(c.rate),
                                           ToOperand(c.offset), dest};
    EXPECT_EQ(host->CallHandler("SCL", 1, operands), results::kHandlerDone);
    // The status block lies in the compared area: SCL leaves it as it is.
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(Scl, SclCases, ::testing::ValuesIn(kSclCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Calls that must leave everything alone, and calls with an unusual but true
// input condition that compute.

class SclCalls : public ModuleTest, public ::testing::WithParamInterface<SclCall> {};

TEST_P(SclCalls, StoreOnlyWhenEnabledWithFourOperands)
{
    const SclCall &c = GetParam();
    StartRunning();
    FillDataPattern(*host);
    DataImage expected(*host);
    if (c.stores)
        expected.SetWord(kSclDest, 53);

    // Five records are always there; the count says how many the host passed.
    Operand operands[5] = {ToOperand(Int(100)), ToOperand(Int(5000)), ToOperand(Int(3)),
                           host->WordDest(kSclDest), host->WordDest(kSclDest + 8)};
    EXPECT_EQ(host->CallHandler(host->RowIndex("SCL"), c.enable, c.operandCount, operands), results::kHandlerDone);
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(Scl, SclCalls, ::testing::ValuesIn(kSclCalls),
                         [](const auto &info) { return std::string(info.param.name); });

class SclTest : public ModuleTest {};

// With no status block held, and the auto-acquire option set so that a gated
// instruction would fetch one, SCL computes and never asks for the block.
TEST_F(SclTest, RunsWithoutStatusBlock)
{
    host->Start(1);
    host->ClearRecords();
    FillDataPattern(*host);
    DataImage expected(*host);
    expected.SetWord(kSclDest, 53);
    EXPECT_EQ(host->CallHandler("SCL", 1,
                                {ToOperand(Int(100)), ToOperand(Int(5000)), ToOperand(Int(3)),
                                 host->WordDest(kSclDest)}),
              1);
    EXPECT_TRUE(DataEquals(*host, expected));
    EXPECT_EQ(host->StatusRequests(), 0u);
    EXPECT_TRUE(host->messages.empty());
}

} // namespace
} // namespace zektest
