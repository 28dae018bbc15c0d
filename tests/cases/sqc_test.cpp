/*
 * Tests the SQCW and SQCF sequencer handlers through multi-call scenarios from tables/words.cpp. A
 * 257-element compared file and a reference file get distinct values, and each scenario patches
 * them. The control element (status, length, position) is set, and the snapshot is taken after
 * that. Before each call, the expected image receives that call's control words, and the whole
 * area is compared. The scenario's calls share state only through the control element in data
 * memory. Every scenario runs with the control element at an even and at an odd address. A last
 * test runs both mnemonics with no status block.
 */
#include <stdio.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../support.h"
#include "controller_data.h"
#include "tables/words.h"

namespace zektest {
namespace {

// Compared file: element i holds 0x1000 + i; reference file: 0x2000 + i.
constexpr uint32_t kSqcFile = ModuleHost::kUserDataOffset + 0x400;
// 257 elements take 514 bytes (0x202), so the compared file at +0x400 ends well before the
// reference file at +0x800.
constexpr uint32_t kReferenceFile = ModuleHost::kUserDataOffset + 0x800;
constexpr int kSqcFileElements = 257;
// The control element starts here, or one byte further on.
constexpr uint32_t kControlBase = ModuleHost::kUserDataOffset + 0x20;
// A fifth record that lies past the four operands the table declares, placed in the compared area
// so a call with count five that wrote through it would fail.
constexpr uint32_t kSpareRecord = ModuleHost::kUserDataOffset + 0x60;

// Length and position are shown signed, so a negative position written by the handler reads as
// such in the failure message.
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

// The scenarios (tables/words.cpp): each runs with the control element at an
// even and at an odd address.
class SqcScenarios : public ModuleTest,
                     public ::testing::WithParamInterface<std::tuple<SqcScenario, uint32_t>> {};

TEST_P(SqcScenarios, ControlElementFollowsCalls)
{
    const SqcScenario &s = std::get<0>(GetParam());
    const uint32_t control = kControlBase + std::get<1>(GetParam());
    // Only SQCF reads Source as a file; SQCW gets the reference as a raw word with no pointer.
    const bool compareFile = std::string(s.mnemonic) == "SQCF";

    StartRunning();
    FillDataPattern(*host);
    // Values 0x1000 + i and 0x2000 + i never equal each other, so a match happens only where a
    // scenario's changes make one.
    for (int index = 0; index < kSqcFileElements; ++index) {
        host->SetWord(kSqcFile + 2 * index, static_cast<uint16_t>(0x1000 + index));
        host->SetWord(kReferenceFile + 2 * index, static_cast<uint16_t>(0x2000 + index));
    }
    for (const auto &[index, word] : s.fileChanges)
        host->SetWord(kSqcFile + 2 * index, word);
    for (const auto &[index, word] : s.referenceChanges)
        host->SetWord(kReferenceFile + 2 * index, word);
    // The start control is written before the snapshot, so expected begins with it and only the
    // per-call after-states replace it.
    host->SetWord(control, s.start.status);
    host->SetWord(control + 2, s.start.length);
    host->SetWord(control + 4, s.start.position);
    DataImage expected(*host);

    Operand operands[5] = {
        host->AddressOperand(kSqcFile),
        ModuleHost::RawOperand(s.mask, nullptr, 0),
        ModuleHost::RawOperand(s.reference, compareFile ? host->At(kReferenceFile) : nullptr, 0),
        host->AddressOperand(control),
        host->AddressOperand(kSpareRecord),
    };
    const int row = host->RowIndex(s.mnemonic);
    for (size_t step = 0; step < s.calls.size(); ++step) {
        const SqcCall &call = s.calls[step];
        // A length changed between calls goes into both the host and the expected image, so the
        // change itself is not reported as a difference.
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

// Each scenario is paired with offsets 0 and 1, and the suffix keeps the two test names apart.
INSTANTIATE_TEST_SUITE_P(Sqc, SqcScenarios,
                         ::testing::Combine(::testing::ValuesIn(kSqcScenarios),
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
    // The odd control address also runs here. Element 1 of both files holds 0x1001, so the SQCW
    // call with a mask of -1 and a reference of 0x1001 moves from position 0 to 1 and finds a
    // match.
    const uint32_t control = kControlBase + 1;
    host->SetWord(kSqcFile + 2, 0x1001);
    host->SetWord(kReferenceFile + 2, 0x1001);
    host->SetWord(control, 0);
    host->SetWord(control + 2, 4);
    host->SetWord(control + 4, 0);
    DataImage expected(*host);
    SetControl(expected, control, {0x8100, 4, 1});

    const std::vector<Operand> wordOperands = {
        host->AddressOperand(kSqcFile), ModuleHost::IntegerOperand(-1),
        ModuleHost::IntegerOperand(0x1001), host->AddressOperand(control)};
    const std::vector<Operand> fileOperands = {
        host->AddressOperand(kSqcFile), ModuleHost::IntegerOperand(-1),
        host->AddressOperand(kReferenceFile), host->AddressOperand(control)};
    // Only the state after all three calls is compared at the end; the SetControl calls before it
    // record the intermediate states.
    EXPECT_EQ(host->CallHandler("SQCW", 1, wordOperands), results::kHandlerDone);
    // A false SQCF call clears the status to 0 but keeps position 1, so the next true call
    // continues from there.
    EXPECT_EQ(host->CallHandler("SQCF", 0, fileOperands), results::kHandlerDone);
    SetControl(expected, control, {0x0000, 4, 1});
    EXPECT_EQ(host->CallHandler("SQCF", 1, fileOperands), results::kHandlerDone);
    // Element 2 of the two files differ: not found.
    SetControl(expected, control, {0x8000, 4, 2});
    EXPECT_TRUE(DataEquals(*host, expected)) << ControlText(*host, control);
    // Auto-acquire is on, yet no sequencer call fetches a block.
    EXPECT_EQ(host->StatusRequests(), 0u);
    EXPECT_TRUE(host->messages.empty());
}

} // namespace
} // namespace zektest
