/*
 * Tests the SCP handler, which maps Input from the InputMin..InputMax range onto
 * ScaleMin..ScaleMax. Each test fills the data area with a pattern, snapshots it as the expected
 * image, and then compares the whole area after the call, so a write anywhere but the output
 * fails. The cases come from tables/scaling.cpp. The call variants change the enable and the
 * operand count around one fixed computation. The last test shows SCP computes with no status
 * block held and never asks for one.
 */
#include <vector>

#include "../support.h"
#include "controller_data.h"
#include "tables/scaling.h"

namespace zektest {
namespace {

constexpr uint32_t kOutput = ModuleHost::kUserDataOffset + 0x20;

// The cases: tables/scaling.cpp.
class ScpCases : public ModuleTest, public ::testing::WithParamInterface<ScpCase> {};

TEST_P(ScpCases, StoresOutputOnly)
{
    const ScpCase &c = GetParam();
    StartRunning();
    FillDataPattern(*host);
    DataImage expected(*host);
    if (c.singleOutput)
        expected.SetBits32(kOutput, c.expected);
    else
        expected.SetWord(kOutput, static_cast<uint16_t>(c.expected));

    // The output record and the expected image use the same width, so a word case checks two bytes
    // and a single case checks four.
    const Operand output = c.singleOutput ? host->SingleDest(kOutput) : host->WordDest(kOutput);
    EXPECT_EQ(host->CallHandler("SCP", 1,
                                {ToOperand(c.input), ToOperand(c.inputMin), ToOperand(c.inputMax),
                                 ToOperand(c.scaleMin), ToOperand(c.scaleMax), output}),
              1);
    // The status block lies in the compared area, so this also shows that SCP leaves the flags and
    // the math register alone.
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(Scp, ScpCases, ::testing::ValuesIn(kScpCases),
                         [](const auto &info) { return std::string(info.param.name); });

class ScpCalls : public ModuleTest, public ::testing::WithParamInterface<ScpCall> {};

TEST_P(ScpCalls, StoreOnlyWhenEnabledWithSixOperands)
{
    const ScpCall &c = GetParam();
    StartRunning();
    FillDataPattern(*host);
    DataImage expected(*host);
    if (c.stores)
        expected.SetWord(kOutput, 500);

    // 50 in 0..100 mapped onto 0..1000 gives 500. The seventh record is a second word Dest at
    // kOutput + 8 in the compared area, so any use of it with a count of seven shows up as a
    // changed word.
    Operand operands[7] = {ToOperand(Int(50)), ToOperand(Int(0)),   ToOperand(Int(100)),
                           ToOperand(Int(0)),  ToOperand(Int(1000)), host->WordDest(kOutput),
                           host->WordDest(kOutput + 8)};
    // Only the first c.operandCount records are declared to the handler, so a count of five leaves
    // the output record out.
    EXPECT_EQ(host->CallHandler(host->RowIndex("SCP"), c.enable, c.operandCount, operands), results::kHandlerDone);
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(Scp, ScpCalls, ::testing::ValuesIn(kScpCalls),
                         [](const auto &info) { return std::string(info.param.name); });

class ScpTest : public ModuleTest {};

TEST_F(ScpTest, RunsWithoutStatusBlock)
{
    // Start(1) sets auto-acquire without acquiring a block, and ClearRecords makes StatusRequests
    // and messages count only what this call does.
    host->Start(1);
    host->ClearRecords();
    FillDataPattern(*host);
    DataImage expected(*host);
    expected.SetWord(kOutput, 500);
    EXPECT_EQ(host->CallHandler("SCP", 1,
                                {ToOperand(Int(50)), ToOperand(Int(0)), ToOperand(Int(100)),
                                 ToOperand(Int(0)), ToOperand(Int(1000)), host->WordDest(kOutput)}),
              1);
    EXPECT_TRUE(DataEquals(*host, expected));
    EXPECT_EQ(host->StatusRequests(), 0u);
    EXPECT_TRUE(host->messages.empty());
}

} // namespace
} // namespace zektest
