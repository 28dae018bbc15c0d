/*
 * Tests the SWP handler, which exchanges the low and high byte of each of the first Length
 * elements of a word file. A 130-element file gets distinct per-index values, and a snapshot of
 * the data area, with the expected swaps applied, is compared whole. This shows that elements past
 * the length, the neighbours and the status block stay unchanged. The table cases from
 * tables/words.cpp vary length, enable and operand count. The other tests cover a double swap that
 * restores the data, three concrete values, and a run without a status block.
 */
#include <vector>

#include "../support.h"
#include "controller_data.h"
#include "tables/words.h"

namespace zektest {
namespace {

constexpr uint32_t kSwpFile = ModuleHost::kUserDataOffset + 0x40;
// Two elements more than the longest swap, to see that nothing past it moves.
constexpr int kSwpFileElements = 130;

// Index 0 gives 0x0110, 1 gives 0x0211 and 2 gives 0x0312. The high byte is 1 + i and the low byte
// is 0x10 + i, so the two bytes always differ and every swap changes the word.
uint16_t ElementValue(int index)
{
    return static_cast<uint16_t>(0x0110 + 0x0101 * index);
}

uint16_t Swapped(uint16_t word)
{
    // For example, 0x0211 becomes 0x1102.
    return static_cast<uint16_t>((word << 8) | (word >> 8));
}

// The cases: tables/words.cpp.
class SwpCases : public ModuleTest, public ::testing::WithParamInterface<SwpCase> {};

TEST_P(SwpCases, SwapsLeadingElementsOnce)
{
    const SwpCase &c = GetParam();
    StartRunning();
    FillDataPattern(*host);
    for (int index = 0; index < kSwpFileElements; ++index)
        host->SetWord(kSwpFile + 2 * index, ElementValue(index));
    DataImage expected(*host);
    for (int index = 0; index < c.swappedElements; ++index)
        expected.SetWord(kSwpFile + 2 * index, Swapped(ElementValue(index)));

    // The third record lies 0x200 bytes (256 elements) past the file start, beyond the 130
    // elements filled here. A count of three must leave it alone.
    Operand operands[3] = {host->AddressOperand(kSwpFile),
                           ModuleHost::RawOperand(c.lengthValue, nullptr, 0),
                           host->AddressOperand(kSwpFile + 0x200)};
    EXPECT_EQ(host->CallHandler(host->RowIndex("SWP"), c.enable, c.operandCount, operands), results::kHandlerDone);
    // Swapping twice would restore an element, so this also shows each one
    // was swapped exactly once; the status block lies in the compared area.
    EXPECT_TRUE(DataEquals(*host, expected));
}

INSTANTIATE_TEST_SUITE_P(Swp, SwpCases, ::testing::ValuesIn(kSwpCases),
                         [](const auto &info) { return std::string(info.param.name); });

class SwpTest : public ModuleTest {};

TEST_F(SwpTest, TwiceRestoresFile)
{
    StartRunning();
    FillDataPattern(*host);
    DataImage original(*host);
    // Swapping 128 elements of the pattern twice must give back the snapshot exactly.
    for (int pass = 0; pass < 2; ++pass)
        host->CallHandler("SWP", 1, {host->AddressOperand(kSwpFile), ModuleHost::IntegerOperand(128)});
    EXPECT_TRUE(DataEquals(*host, original));
}

TEST_F(SwpTest, FirstElementExamples)
{
    StartRunning();
    for (int index = 0; index < 3; ++index)
        host->SetWord(kSwpFile + 2 * index, ElementValue(index));
    // A length of 2 turns 0x0110 into 0x1001 and 0x0211 into 0x1102, and leaves element 2 at
    // 0x0312.
    host->CallHandler("SWP", 1, {host->AddressOperand(kSwpFile), ModuleHost::IntegerOperand(2)});
    EXPECT_EQ(host->Word(kSwpFile), 0x1001);
    EXPECT_EQ(host->Word(kSwpFile + 2), 0x1102);
    EXPECT_EQ(host->Word(kSwpFile + 4), 0x0312);
}

TEST_F(SwpTest, RunsWithoutStatusBlock)
{
    host->Start(1);
    host->ClearRecords();
    FillDataPattern(*host);
    host->SetWord(kSwpFile, 0x1234);
    DataImage expected(*host);
    expected.SetWord(kSwpFile, 0x3412);
    const std::vector<Operand> operands = {host->AddressOperand(kSwpFile),
                                           ModuleHost::IntegerOperand(1)};
    EXPECT_EQ(host->CallHandler("SWP", 1, operands), results::kHandlerDone);
    EXPECT_TRUE(DataEquals(*host, expected));
    EXPECT_EQ(host->StatusRequests(), 0u);
    EXPECT_TRUE(host->messages.empty());
}

} // namespace
} // namespace zektest
