// The host-side rules of each row (src/interface/instruction_rules.h) held
// against what the row's handler does: a row whose rules say it uses the math
// status block stores nothing while no block is held, and every other row
// stores.  The operands come from the row's descriptors alone, so a row added
// to the table is checked without a line here.
#include <string.h>

#include "../support.h"
#include "src/interface/instruction_rules.h"

namespace zektest {
namespace {

constexpr uint32_t kArea = ModuleHost::kUserDataOffset;
constexpr uint32_t kFileBytes = 2 * (kControlLastPosition + 1);

// Operands for a call that computes: numbers and words 1, 2, 3... by
// position (so that no range is empty and no divisor zero), outputs and files
// at their own places, a control element of length 1 about to step.
std::vector<Operand> CallingOperands(ModuleHost *host, const zekhost::TableRow &row)
{
    std::vector<Operand> operands;
    uint32_t place = kArea;
    for (int op = 0; op < row.operandCount; ++op) {
        const uint16_t type = row.operands[static_cast<size_t>(op)].typeCode;
        const auto number = static_cast<int16_t>(op + 1);
        switch (type) {
        case kTypeNumberIn:
        case kTypeWordIn:
            operands.push_back(ModuleHost::IntegerOperand(number));
            break;
        case kTypeWordFile:
            for (uint32_t k = 0; k < kFileBytes; k += 2)
                host->SetWord(place + k, static_cast<uint16_t>(0x1200 + k));
            operands.push_back(host->AddressOperand(place));
            place += kFileBytes;
            break;
        case kTypeControl:
            host->SetWord(place + 2 * kControlStatusWord, 0);
            host->SetWord(place + 2 * kControlLengthWord, 1);
            host->SetWord(place + 2 * kControlPositionWord, 0);
            operands.push_back(host->AddressOperand(place));
            place += 6;
            break;
        default: // the outputs
            operands.push_back(host->WordDest(place));
            place += 4;
            break;
        }
    }
    return operands;
}

// Whether a call of the row with the module holding no block stores anything.
bool StoresWithoutBlock(ModuleHost *host, int index)
{
    const zekhost::TableRow row = host->Row(index);
    memset(host->Data(), 0xA5, ModuleHost::kDataSize);
    std::vector<Operand> operands = CallingOperands(host, row);
    std::vector<uint8_t> before(host->Data(), host->Data() + ModuleHost::kDataSize);
    EXPECT_EQ(host->CallHandler(index, 1, row.operandCount, operands.data()), kHandlerDone);
    return memcmp(before.data(), host->Data(), ModuleHost::kDataSize) != 0;
}

class RulesTest : public ModuleTest {};

TEST_F(RulesTest, WithoutABlockOnlyTheRowsThatUseItStoreNothing)
{
    host->Start(0); // Idle, auto-acquire off: the gate finds no block
    const std::vector<zekhost::TableRow> rows = host->Rows();
    ASSERT_FALSE(rows.empty());
    for (size_t index = 0; index < rows.size(); ++index) {
        const InstructionRules *rules = RulesOf(rows[index].mnemonic.c_str());
        ASSERT_NE(rules, nullptr) << rows[index].mnemonic;
        EXPECT_EQ(StoresWithoutBlock(host.get(), static_cast<int>(index)), !rules->usesMathStatus)
            << rows[index].mnemonic << ": usesMathStatus is " << rules->usesMathStatus;
    }
    EXPECT_EQ(host->StatusRequests(), 0u);
}

// The same calls with the block held all store, so that the test above is
// not vacuous.
TEST_F(RulesTest, WithTheBlockHeldEveryRowStores)
{
    StartRunning();
    const std::vector<zekhost::TableRow> rows = host->Rows();
    for (size_t index = 0; index < rows.size(); ++index) {
        memset(host->Data(), 0xA5, ModuleHost::kDataSize);
        std::vector<Operand> operands = CallingOperands(host.get(), rows[index]);
        std::vector<uint8_t> before(host->Data(), host->Data() + ModuleHost::kDataSize);
        host->CallHandler(static_cast<int>(index), 1, rows[index].operandCount, operands.data());
        EXPECT_NE(memcmp(before.data(), host->Data(), ModuleHost::kDataSize), 0) << rows[index].mnemonic;
    }
}

} // namespace
} // namespace zektest
