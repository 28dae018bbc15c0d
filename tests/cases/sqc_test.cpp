#include <stdio.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../support.h"
#include "controller_data.h"

namespace zektest {
namespace {

// Compared file: element i holds 0x1000 + i; reference file: 0x2000 + i.
constexpr uint32_t kFile = ModuleHost::kUserDataOffset + 0x400;
constexpr uint32_t kReferenceFile = ModuleHost::kUserDataOffset + 0x800;
constexpr int kFileElements = 257;
// The control element starts here, or one byte further on.
constexpr uint32_t kControlBase = ModuleHost::kUserDataOffset + 0x20;
constexpr uint32_t kSpareRecord = ModuleHost::kUserDataOffset + 0x60;

struct Control {
    uint16_t status;
    uint16_t length;
    uint16_t position;
};

struct SqcCall {
    int32_t enable;
    int32_t operandCount;
    Control after;
    std::optional<uint16_t> lengthBefore; // the program rewrites `length` first
};

SqcCall T(uint16_t status, uint16_t length, uint16_t position)
{
    return {1, 4, {status, length, position}, std::nullopt};
}

SqcCall F(uint16_t status, uint16_t length, uint16_t position)
{
    return {0, 4, {status, length, position}, std::nullopt};
}

SqcCall Call(int32_t enable, int32_t operandCount, Control after)
{
    return {enable, operandCount, after, std::nullopt};
}

SqcCall WithLength(uint16_t length, SqcCall call)
{
    call.lengthBefore = length;
    return call;
}

using ElementChanges = std::vector<std::pair<int, uint16_t>>;

struct SqcScenario {
    const char *name;
    const char *mnemonic;
    uint16_t mask;
    uint16_t reference; // SQCW's word; SQCF gets it too and must not use it
    Control start;
    std::vector<SqcCall> calls;
    ElementChanges fileChanges;
    ElementChanges referenceChanges;
};

const std::vector<SqcScenario> kScenarios = {
    {"TenCallRun", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0},
     {T(0x8000, 4, 1), T(0x8000, 4, 1), F(0x0000, 4, 1), T(0x8000, 4, 2), F(0x0000, 4, 2),
      T(0x8100, 4, 3), F(0x0000, 4, 3), T(0xA000, 4, 4), F(0x0000, 4, 4), T(0x8000, 4, 1)}},
    {"LengthZero", "SQCW", 0x00FF, 0x0003, {0x0000, 0, 0},
     {T(0x8000, 0, 1), F(0x0000, 0, 1), T(0x8000, 0, 1)}},
    {"LengthZeroFound", "SQCW", 0x00FF, 0x0001, {0x0000, 0, 0},
     {T(0x8100, 0, 1), F(0x0000, 0, 1), T(0x8100, 0, 1)}},
    {"LengthOne", "SQCW", 0x00FF, 0x0001, {0x0000, 1, 0},
     {T(0xA100, 1, 1), F(0x0000, 1, 1), T(0xA100, 1, 1)}},
    {"LastPosition", "SQCW", 0x00FF, 0x0003, {0x0000, 255, 254},
     {T(0xA000, 255, 255), F(0x0000, 255, 255), T(0x8000, 255, 1)}},
    {"LastPositionFound", "SQCW", 0x00FF, 0x00FF, {0x0000, 255, 254},
     {T(0xA100, 255, 255), F(0x0000, 255, 255), T(0x8000, 255, 1)}},
    {"Length256", "SQCW", 0x00FF, 0x0003, {0x0000, 256, 0},
     {T(0x0800, 256, 0), T(0x0800, 256, 0), F(0x0000, 256, 0)}},
    {"LengthMinusOne", "SQCW", 0x00FF, 0x0003, {0x0000, 0xFFFF, 0},
     {T(0x0800, 0xFFFF, 0), T(0x0800, 0xFFFF, 0), F(0x0000, 0xFFFF, 0)}},
    {"LengthMinusMost", "SQCW", 0x00FF, 0x0003, {0x0000, 0x8000, 0},
     {T(0x0800, 0x8000, 0), F(0x0000, 0x8000, 0)}},
    {"Position256", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 256},
     {T(0x0800, 4, 256), F(0x0000, 4, 256)}},
    {"PositionMinusOne", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0xFFFF},
     {T(0x0800, 4, 0xFFFF), F(0x0000, 4, 0xFFFF)}},
    {"PositionAboveLengthWraps", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 200}, {T(0x8000, 4, 1)}},
    {"PositionAtLengthWraps", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 4}, {T(0x8000, 4, 1)}},
    {"ErrorRepairedWhileTrue", "SQCW", 0x00FF, 0x0003, {0x0000, 300, 2},
     {T(0x0800, 300, 2), T(0x0800, 300, 2), WithLength(4, T(0x8900, 4, 3)), T(0x8900, 4, 3),
      T(0x8900, 4, 3), F(0x0000, 4, 3), T(0xA000, 4, 4)}},
    {"ErrorStateStepsWithDone", "SQCW", 0x00FF, 0x0001, {0x0800, 1, 0}, {T(0xA900, 1, 1)}},
    {"PresetOtherBits", "SQCW", 0x00FF, 0x0003, {0x7FFF, 4, 0}, {T(0xFFFF, 4, 1)}},
    {"PresetOtherBitsFound", "SQCW", 0x00FF, 0x0001, {0x7FFF, 4, 0}, {T(0xFFFF, 4, 1)}},
    {"StepKeepsUnrelatedBits", "SQCW", 0x00FF, 0x0003, {0x56FF, 4, 1}, {T(0xD6FF, 4, 2)}},
    // Element 2 would match: a holding call does not step or compare.
    {"HoldingChangesNothing", "SQCW", 0x00FF, 0x0002, {0x8000, 4, 1},
     {T(0x8000, 4, 1), T(0x8000, 4, 1)}},
    {"HoldingKeepsBits", "SQCW", 0x00FF, 0x0001, {0x80FF, 4, 4}, {T(0x80FF, 4, 4)}},
    {"HoldingOutOfRange", "SQCW", 0x00FF, 0x0003, {0xA100, 300, 1},
     {T(0x0800, 300, 1), F(0x0000, 300, 1)}},
    {"MaskZeroAlwaysFound", "SQCW", 0x0000, 0x1234, {0x0000, 4, 0},
     {T(0x8100, 4, 1), F(0x0000, 4, 1), T(0x8100, 4, 2)}},
    {"NegativeElementMatches", "SQCW", 0xFFFF, 0x8001, {0x0000, 4, 0}, {T(0x8100, 4, 1)},
     {{1, 0x8001}}},
    {"NegativeElementSignBitDiffers", "SQCW", 0x8000, 0x0000, {0x0000, 4, 0}, {T(0x8000, 4, 1)},
     {{1, 0x8001}}},
    {"ElementZeroNeverCompared", "SQCW", 0xFFFF, 0x0777, {0x0000, 2, 0},
     {T(0x8000, 2, 1), F(0x0000, 2, 1), T(0xA000, 2, 2), F(0x0000, 2, 2), T(0x8000, 2, 1)},
     {{0, 0x0777}}},
    {"FileLowBytesMatch", "SQCF", 0x00FF, 0xFFFF, {0x0000, 3, 0},
     {T(0x8100, 3, 1), F(0x0000, 3, 1), T(0x8100, 3, 2), F(0x0000, 3, 2), T(0xA100, 3, 3),
      F(0x0000, 3, 3), T(0x8100, 3, 1)}},
    {"FileFullMaskNeverMatches", "SQCF", 0xFFFF, 0x1001, {0x0000, 3, 0},
     {T(0x8000, 3, 1), F(0x0000, 3, 1), T(0x8000, 3, 2), F(0x0000, 3, 2), T(0xA000, 3, 3)}},
    {"FileComparesSameIndex", "SQCF", 0xFFFF, 0x1001, {0x0000, 3, 0},
     {T(0x8000, 3, 1), F(0x0000, 3, 1), T(0x8100, 3, 2), F(0x0000, 3, 2), T(0xA000, 3, 3)},
     {{0, 0x5555}},
     {{0, 0x5555}, {2, 0x1002}}},
    {"FileLengthOutOfRange", "SQCF", 0x00FF, 0x0003, {0x8100, 256, 1},
     {T(0x0800, 256, 1), F(0x0000, 256, 1)}},
    {"FalseWithFiveOperandsClears", "SQCW", 0x00FF, 0x0003, {0xA100, 4, 4},
     {Call(0, 5, {0x0000, 4, 4})}},
    {"FalseWithThreeOperandsIgnored", "SQCW", 0x00FF, 0x0003, {0xA100, 4, 4},
     {Call(0, 3, {0xA100, 4, 4}), Call(0, 0, {0xA100, 4, 4})}},
    {"FileFalseWithFiveOperandsClears", "SQCF", 0x00FF, 0x0003, {0x8900, 4, 3},
     {Call(0, 5, {0x0000, 4, 3})}},
    {"TrueWithWrongCountIgnored", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0},
     {Call(1, 3, {0x0000, 4, 0}), Call(1, 5, {0x0000, 4, 0}), T(0x8000, 4, 1)}},
    {"FalseKeepsOutOfRangeValues", "SQCW", 0x00FF, 0x0003, {0xA100, 0xFFFF, 0x1234},
     {F(0x0000, 0xFFFF, 0x1234)}},
    {"AnyNonzeroEnableIsTrue", "SQCW", 0x00FF, 0x0003, {0x0000, 4, 0},
     {Call(-1, 4, {0x8000, 4, 1}), F(0x0000, 4, 1), Call(0x100, 4, {0x8000, 4, 2})}},
};

std::string ControlText(ModuleHost &host, uint32_t control)
{
    char text[64];
    snprintf(text, sizeof text, "control 0x%04X/%d/%d", host.Word(control),
             static_cast<int16_t>(host.Word(control + 2)),
             static_cast<int16_t>(host.Word(control + 4)));
    return text;
}

void SetControl(DataImage &image, uint32_t control, const Control &words)
{
    image.SetWord(control, words.status);
    image.SetWord(control + 2, words.length);
    image.SetWord(control + 4, words.position);
}

// Each scenario runs with the control element at an even and at an odd address.
class SqcScenarios : public ModuleTest,
                     public ::testing::WithParamInterface<std::tuple<SqcScenario, uint32_t>> {};

TEST_P(SqcScenarios, ControlElementFollowsCalls)
{
    const SqcScenario &s = std::get<0>(GetParam());
    const uint32_t control = kControlBase + std::get<1>(GetParam());
    const bool compareFile = std::string(s.mnemonic) == "SQCF";

    StartRunning();
    FillDataPattern(*host);
    for (int index = 0; index < kFileElements; ++index) {
        host->SetWord(kFile + 2 * index, static_cast<uint16_t>(0x1000 + index));
        host->SetWord(kReferenceFile + 2 * index, static_cast<uint16_t>(0x2000 + index));
    }
    for (const auto &[index, word] : s.fileChanges)
        host->SetWord(kFile + 2 * index, word);
    for (const auto &[index, word] : s.referenceChanges)
        host->SetWord(kReferenceFile + 2 * index, word);
    host->SetWord(control, s.start.status);
    host->SetWord(control + 2, s.start.length);
    host->SetWord(control + 4, s.start.position);
    DataImage expected(*host);

    Operand operands[5] = {
        host->AddressOperand(kFile),
        ModuleHost::RawOperand(s.mask, nullptr, 0),
        ModuleHost::RawOperand(s.reference, compareFile ? host->At(kReferenceFile) : nullptr, 0),
        host->AddressOperand(control),
        host->AddressOperand(kSpareRecord),
    };
    const int row = host->RowIndex(s.mnemonic);
    for (size_t step = 0; step < s.calls.size(); ++step) {
        const SqcCall &call = s.calls[step];
        if (call.lengthBefore) {
            host->SetWord(control + 2, *call.lengthBefore);
            expected.SetWord(control + 2, *call.lengthBefore);
        }
        EXPECT_EQ(host->CallHandler(row, call.enable, call.operandCount, operands), results::kHandlerDone);
        SetControl(expected, control, call.after);
        // Only status and position may change; files, neighbours and the
        // status block lie in the compared area.
        EXPECT_TRUE(DataEquals(*host, expected))
            << "call " << step + 1 << ": " << ControlText(*host, control);
    }
}

INSTANTIATE_TEST_SUITE_P(Sqc, SqcScenarios,
                         ::testing::Combine(::testing::ValuesIn(kScenarios),
                                            ::testing::Values(0u, 1u)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_OddControl" : "_EvenControl");
                         });

class SqcTest : public ModuleTest {};

TEST_F(SqcTest, RunsWithoutStatusBlock)
{
    host->Start(1);
    host->ClearRecords();
    FillDataPattern(*host);
    const uint32_t control = kControlBase + 1;
    host->SetWord(kFile + 2, 0x1001);
    host->SetWord(kReferenceFile + 2, 0x1001);
    host->SetWord(control, 0);
    host->SetWord(control + 2, 4);
    host->SetWord(control + 4, 0);
    DataImage expected(*host);
    SetControl(expected, control, {0x8100, 4, 1});

    const std::vector<Operand> wordOperands = {
        host->AddressOperand(kFile), ModuleHost::IntegerOperand(-1),
        ModuleHost::IntegerOperand(0x1001), host->AddressOperand(control)};
    const std::vector<Operand> fileOperands = {
        host->AddressOperand(kFile), ModuleHost::IntegerOperand(-1),
        host->AddressOperand(kReferenceFile), host->AddressOperand(control)};
    EXPECT_EQ(host->CallHandler("SQCW", 1, wordOperands), results::kHandlerDone);
    EXPECT_EQ(host->CallHandler("SQCF", 0, fileOperands), results::kHandlerDone);
    SetControl(expected, control, {0x0000, 4, 1});
    EXPECT_EQ(host->CallHandler("SQCF", 1, fileOperands), results::kHandlerDone);
    // Element 2 of the two files differ: not found.
    SetControl(expected, control, {0x8000, 4, 2});
    EXPECT_TRUE(DataEquals(*host, expected)) << ControlText(*host, control);
    EXPECT_EQ(host->StatusRequests(), 0u);
    EXPECT_TRUE(host->messages.empty());
}

} // namespace
} // namespace zektest
