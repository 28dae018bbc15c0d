/*
 * Checks DCD and ENC against the whole controller data area. Each case lays the pattern over the
 * area, writes into a DataImage copy only the bytes the call should change, calls the handler and
 * compares the whole area, so any stray store fails. DCD is checked for every bit number and for
 * running without any status-block request. IgnoredCalls covers enable and operand-count calls of
 * both instructions that must write nothing. ENC runs each table case under two flag presets, and
 * further tests cover the gate: no block fetched, block released, and a fetch through
 * auto-acquire.
 */
#include <vector>

#include "../support.h"
#include "controller_data.h"
#include "tables/words.h"

namespace zektest {
namespace {

// The destination word, 0x20 into user data; IgnoredCalls also offers kCodeDest + 8 as a third
// operand, which must stay untouched as well.
constexpr uint32_t kCodeDest = ModuleHost::kUserDataOffset + 0x20;
// ENC's expected image writes the flags word at this offset, so the flags word is taken to sit at
// the start of the status block.
constexpr uint32_t kFlagsOffset = ModuleHost::kStatusBlockOffset;

// --- DCD ---------------------------------------------------------------------

// The cases: tables/words.cpp.
class DcdCases : public ModuleTest, public ::testing::WithParamInterface<DcdCase> {};

TEST_P(DcdCases, StoresOneBit)
{
    const DcdCase &c = GetParam();
    StartRunning();
    FillDataPattern(*host);
    DataImage expected(*host);
    expected.SetWord(kCodeDest, c.expected);
    EXPECT_EQ(host->CallHandler("DCD", 1,
                                {ModuleHost::RawOperand(c.sourceValue, nullptr, c.sourceIsFloat),
                                 host->WordDest(kCodeDest)}),
              1);
    // The flags word and the rest of the status block are in the compared area.
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(Dcd, DcdCases, ::testing::ValuesIn(kDcdCases),
                         [](const auto &info) { return std::string(info.param.name); });

class DcdTest : public ModuleTest {};

TEST_F(DcdTest, EveryNumberGivesItsBit)
{
    StartRunning();
    // Source 0x0120 | number keeps bits above the low four set, so only those four pick the bit:
    // number 5 gives source 0x0125 and must store 0x0020.
    for (uint16_t number = 0; number < 16; ++number) {
        // Cleared before each call, so a bit left by the previous number cannot make a later check
        // pass.
        host->SetWord(kCodeDest, 0);
        host->CallHandler("DCD", 1,
                          {ModuleHost::IntegerOperand(static_cast<int16_t>(0x0120 | number)),
                           host->WordDest(kCodeDest)});
        EXPECT_EQ(host->Word(kCodeDest), static_cast<uint16_t>(1u << number)) << "number " << number;
    }
}

TEST_F(DcdTest, RunsWithoutStatusBlock)
{
    // Auto-acquire is on and no mode was set. DCD must still store, and the request count must
    // stay 0, so DCD does not pass through the gate's fetch.
    host->Start(1);
    // Clears the records so that StatusRequests and messages count only this call.
    host->ClearRecords();
    FillDataPattern(*host);
    DataImage expected(*host);
    expected.SetWord(kCodeDest, 0x0080);
    EXPECT_EQ(host->CallHandler("DCD", 1, {ModuleHost::IntegerOperand(7), host->WordDest(kCodeDest)}),
              1);
    EXPECT_TRUE(DataEquals(*host, expected));
    EXPECT_EQ(host->StatusRequests(), 0u);
    EXPECT_TRUE(host->messages.empty());
}

// --- Calls that change nothing, for both instructions --------------------------

class IgnoredCalls : public ModuleTest, public ::testing::WithParamInterface<IgnoredCall> {};

TEST_P(IgnoredCalls, ChangeNothing)
{
    const IgnoredCall &c = GetParam();
    StartRunning();
    FillDataPattern(*host);
    // All flag bits set, so a call that wrongly clears any flag shows in the comparison.
    host->SetStatusWord(words::kFlags, 0xFFFF);
    DataImage expected(*host);
    // c.operandCount picks how many of these three the handler sees; a count of 3 adds the second
    // destination.
    Operand operands[3] = {ModuleHost::IntegerOperand(0x0006), host->WordDest(kCodeDest),
                           host->WordDest(kCodeDest + 8)};
    EXPECT_EQ(host->CallHandler(host->RowIndex(c.mnemonic), c.enable, c.operandCount, operands), results::kHandlerDone);
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(DcdEnc, IgnoredCalls, ::testing::ValuesIn(kIgnoredCalls),
                         [](const auto &info) { return std::string(info.param.name); });

// --- ENC -----------------------------------------------------------------------

int32_t CallEnc(ModuleHost &host, uint16_t source)
{
    return host.CallHandler("ENC", 1, {ModuleHost::RawOperand(source, nullptr, 0),
                                       host.WordDest(kCodeDest)});
}

// Every case runs with the flags word cleared and with it all ones: the call
// clears the four arithmetic flags and sets only its own, bits 4-15 stay.
struct EncRun {
    EncCase encCase;
    uint16_t flagsBefore;
};

std::vector<EncRun> EncRuns()
{
    std::vector<EncRun> runs;
    for (const EncCase &c : kEncCases) {
        // Each table case becomes two runs; the instantiation below tells them apart by the
        // _FlagsClear and _FlagsSet suffixes.
        runs.push_back({c, 0x0000});
        runs.push_back({c, 0xFFFF});
    }
    return runs;
}

class EncCases : public ModuleTest, public ::testing::WithParamInterface<EncRun> {};

TEST_P(EncCases, StoresLowestBitAndFlags)
{
    const EncCase &c = GetParam().encCase;
    const uint16_t flagsBefore = GetParam().flagsBefore;
    StartRunning();
    FillDataPattern(*host);
    host->SetStatusWord(words::kFlags, flagsBefore);
    DataImage expected(*host);
    expected.SetWord(kCodeDest, c.expected);
    // Bits 4-15 of the preset survive, the low four are replaced by the case's flags: preset
    // 0xFFFF with flagsSet 0x0002 gives 0xFFF2.
    expected.SetWord(kFlagsOffset, static_cast<uint16_t>((flagsBefore & 0xFFF0) | c.flagsSet));

    EXPECT_EQ(CallEnc(*host, c.source), results::kHandlerDone);
    // Overflow-select, math register and fault word are in the compared area.
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(Enc, EncCases, ::testing::ValuesIn(EncRuns()), [](const auto &info) {
    return std::string(info.param.encCase.name) +
           (info.param.flagsBefore == 0 ? "_FlagsClear" : "_FlagsSet");
});

class EncTest : public ModuleTest {};

TEST_F(EncTest, PresetFlagsExamples)
{
    StartRunning();
    const struct {
        uint16_t source;
        uint16_t flagsAfter;
    } examples[] = {{0x0006, 0xFFF2}, {0x0000, 0xFFF4}, {0x8000, 0xFFF0}};
    for (const auto &example : examples) {
        host->SetStatusWord(words::kFlags, 0xFFFF);
        CallEnc(*host, example.source);
        EXPECT_EQ(host->StatusWord(words::kFlags), example.flagsAfter) << "source " << example.source;
    }
}

// The gate refuses: no block was ever fetched and auto-acquire is off, or the
// block was released by a change into a program mode.
TEST_F(EncTest, SkippedByGateWritesNothing)
{
    // Auto-acquire off and no mode change, so no block is held; the zero request count shows the
    // gate did not even try to fetch.
    host->Start(0);
    host->ClearRecords();
    FillDataPattern(*host);
    DataImage expected(*host);
    EXPECT_EQ(CallEnc(*host, 0x0006), results::kHandlerDone);
    EXPECT_TRUE(DataEquals(*host, expected));
    EXPECT_EQ(host->StatusRequests(), 0u);
}

TEST_F(EncTest, SkippedAfterReleaseWritesNothing)
{
    StartRunning(1);
    // The change into program mode releases the block, so the following call must leave the area
    // as it was.
    ASSERT_EQ(host->SetMode(modes::kProgram), 0);
    host->ClearRecords();
    FillDataPattern(*host);
    DataImage expected(*host);
    EXPECT_EQ(CallEnc(*host, 0x0006), results::kHandlerDone);
    EXPECT_TRUE(DataEquals(*host, expected));
}

TEST_F(EncTest, FetchesBlockWithAutoAcquire)
{
    host->Start(1);
    host->ClearRecords();
    host->SetStatusWord(words::kFlags, 0xFFFF);
    host->SetWord(kCodeDest, 0xA5A5);
    // With auto-acquire on, this first gated call fetches the block once. Source 0x0100 stores 8,
    // and flags 0xFFFF become 0xFFF0.
    EXPECT_EQ(CallEnc(*host, 0x0100), results::kHandlerDone);
    EXPECT_EQ(host->StatusRequests(), 1u);
    EXPECT_EQ(host->Word(kCodeDest), 8);
    EXPECT_EQ(host->StatusWord(words::kFlags), 0xFFF0);
}

} // namespace
} // namespace zektest
