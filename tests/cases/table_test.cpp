// The definition table as the host reads it, byte for byte.
#include <string.h>

#include "../support.h"

namespace zektest {
namespace {

// One operand descriptor as the table holds it: its label text, type code and maximum element
// count.
struct ExpectedOperand {
    const char *label;
    uint16_t typeCode;
    uint16_t maxElements;
};

struct ExpectedRow {
    const char *mnemonic;
    const char *description;
    std::vector<ExpectedOperand> operands;
};

// The order is the table's order. Tests index rows by position, and rows 8 and 9 are SQCW and
// SQCF. These eleven rows and a terminating entry make the twelve entries.
const std::vector<ExpectedRow> kExpectedRows = {
    {"ABS", "ZEK Absolute Value", {{"Source:", 0x0D, 1}, {"Dest:", 0x0E, 1}}},
    {"DCD", "ZEK Decode 4 to 1 of 16", {{"Source:", 0x05, 1}, {"Dest:", 0x06, 1}}},
    {"DDV", "ZEK Double Divide", {{"Source:", 0x05, 1}, {"Dest:", 0x06, 1}}},
    {"DIV", "ZEK Divide", {{"Src A:", 0x0D, 1}, {"Src B:", 0x0D, 1}, {"Dest:", 0x0E, 1}}},
    {"MUL", "ZEK Multiply", {{"Src A:", 0x0D, 1}, {"Src B:", 0x0D, 1}, {"Dest:", 0x0E, 1}}},
    {"ENC", "ZEK Encode 1 of 16 to 4", {{"Source:", 0x05, 1}, {"Dest:", 0x06, 1}}},
    {"SCP",
     "ZEK Scale with Parameters",
     {{"Input", 0x0D, 1},
      {"InputMin", 0x0D, 1},
      {"InputMax", 0x0D, 1},
      {"ScaleMin", 0x0D, 1},
      {"ScaleMax", 0x0D, 1},
      {"Output", 0x0E, 1}}},
    {"SCL",
     "ZEK Scale Data",
     {{"Source", 0x0D, 1}, {"Rate*10K", 0x0D, 1}, {"Offset", 0x0D, 1}, {"Dest", 0x0E, 1}}},
    {"SQCW",
     "ZEK Sequencer Compare Word",
     {{"File:", 0x16, 256}, {"Mask:", 0x05, 1}, {"Source:", 0x05, 1}, {"Control:", 0x82, 1}}},
    {"SQCF",
     "ZEK Sequencer Compare File",
     {{"File:", 0x16, 256}, {"Mask:", 0x05, 1}, {"Source:", 0x16, 256}, {"Control:", 0x82, 1}}},
    {"SWP", "ZEK Swap Low/High Bytes", {{"Source:", 0x16, 128}, {"Length:", 0x05, 1}}},
};

// Byte positions of each field in this binding's layout.
struct Layout {
    // The entry size, the byte offsets inside an entry of the handler pointer, operand count and
    // descriptor array, the widths of the handler and count, the descriptor size, the label width,
    // and the offsets of the type and max fields inside a descriptor.
    size_t entry, handler, handlerSize, count, countSize, operands, descriptor, label, type, max;
};

Layout LayoutOf(bool windows)
{
    // Windows uses a 4-byte handler at 48, two reserved bytes, a one-byte count at 54, and 13-byte
    // descriptors from 55.
    if (windows)
        return {172, 48, 4, 54, 1, 55, 13, 9, 9, 11};
    const size_t pointer = sizeof(void *);
    // On Linux the count follows the pointer and the two reserved bytes, so with 8-byte pointers
    // it sits at 58 and the descriptors start at 60.
    const size_t count = 48 + pointer + 2;
    return {sizeof(LinuxInstructionDef), 48, pointer, count, 2, count + 2, 16, 12, 12, 14};
}

// Checks that a text field holds the text and is NUL-padded to its width.
void ExpectText(const uint8_t *field, size_t width, const std::string &text, const std::string &what)
{
    // The text must be shorter than the field, so at least one NUL follows it.
    ASSERT_LT(text.size(), width) << what;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(field), text.size()), text) << what;
    for (size_t i = text.size(); i < width; ++i)
        EXPECT_EQ(field[i], 0) << what << " byte " << i;
}

uint32_t Little(const uint8_t *bytes, size_t size)
{
    uint32_t value = 0;
    // Reads from the last byte back, so the bytes {0x0D, 0x00} give 0x000D whatever the host's
    // byte order.
    for (size_t i = size; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

TEST_F(ModuleTest, TableHasItsTwelveEntriesByteForByte)
{
    // The table is read only after the handover.
    host->HandOver();
    const Layout layout = LayoutOf(IsWindows());
    ASSERT_EQ(host->EntrySize(), layout.entry);
    if (sizeof(void *) == 4)
        EXPECT_EQ(host->TableSize(), IsWindows() ? 2064u : 2400u);
    const uint8_t *table = host->Table();
    ASSERT_NE(table, nullptr);

    for (size_t row = 0; row < kExpectedRows.size(); ++row) {
        const ExpectedRow &expected = kExpectedRows[row];
        const uint8_t *entry = table + row * layout.entry;
        const std::string where = std::string("row ") + expected.mnemonic;
        ExpectText(entry, 16, expected.mnemonic, where + " mnemonic");
        ExpectText(entry + 16, 32, expected.description, where + " description");
        void *handler = nullptr;
        // Copies only the handler's own width into a pointer that starts null, so a zero field
        // fails the next check.
        memcpy(&handler, entry + layout.handler, layout.handlerSize);
        EXPECT_NE(handler, nullptr) << where;
        // The two bytes after the handler pointer must be zero.
        EXPECT_EQ(Little(entry + layout.handler + layout.handlerSize, 2), 0u) << where << " reserved";
        EXPECT_EQ(Little(entry + layout.count, layout.countSize), expected.operands.size()) << where;
        for (size_t op = 0; op < tables::kMaxOperands; ++op) {
            const uint8_t *descriptor = entry + layout.operands + op * layout.descriptor;
            const std::string what = where + " operand " + std::to_string(op);
            if (op < expected.operands.size()) {
                const ExpectedOperand &operand = expected.operands[op];
                ExpectText(descriptor, layout.label, operand.label, what);
                EXPECT_EQ(Little(descriptor + layout.type, 2), operand.typeCode) << what;
                EXPECT_EQ(Little(descriptor + layout.max, 2), operand.maxElements) << what;
            } else {
                // Descriptor slots past the row's operand count must be entirely zero.
                for (size_t i = 0; i < layout.descriptor; ++i)
                    EXPECT_EQ(descriptor[i], 0) << what << " byte " << i;
            }
        }
        // Whatever padding the layout has is zero.
        for (size_t i = layout.operands + tables::kMaxOperands * layout.descriptor; i < layout.entry; ++i)
            EXPECT_EQ(entry[i], 0) << where << " padding byte " << i;
        for (size_t i = 48 + layout.handlerSize; i < 52; ++i)
            EXPECT_EQ(entry[i], 0) << where << " padding byte " << i;
    }

    // The last of tables::kEntries entries is the all-zero terminator.
    const uint8_t *last = table + (tables::kEntries - 1) * layout.entry;
    for (size_t i = 0; i < layout.entry; ++i)
        EXPECT_EQ(last[i], 0) << "terminating entry byte " << i;
}

TEST_F(ModuleTest, TableRowsDecodeToTheirHandlers)
{
    host->HandOver();
    for (size_t row = 0; row < kExpectedRows.size(); ++row) {
        const zekhost::TableRow decoded = host->Row(static_cast<int>(row));
        EXPECT_EQ(decoded.mnemonic, kExpectedRows[row].mnemonic);
        EXPECT_EQ(host->RowIndex(kExpectedRows[row].mnemonic), static_cast<int>(row));
        // A pairwise check, so two rows routed to one handler fail.
        for (size_t other = 0; other < row; ++other)
            EXPECT_NE(decoded.handler, host->Row(static_cast<int>(other)).handler)
                << "rows " << other << " and " << row << " share a handler";
    }
}

// Every handler returns 1 and writes nothing when its input is false (the
// sequencers excepted) or its operand count is not the table's.
TEST_F(ModuleTest, EveryHandlerReturns1AndIgnoresAWrongOperandCount)
{
    StartRunning();
    for (size_t row = 0; row < kExpectedRows.size(); ++row) {
        const int count = static_cast<int>(kExpectedRows[row].operands.size());
        for (int32_t enable : {0, 1}) {
            for (int wrong : {count - 1, count + 1}) {
                // Rows 8 and 9 (the sequencers) are skipped only for a false call with one extra
                // record, where the control record is present.
                if (enable == 0 && wrong == count + 1 && row >= 8 && row <= 9)
                    continue; // a false sequencer call with its control record present resets it
                std::vector<Operand> operands;
                // Nine records that each point at their own 16-byte slot in the user area, so a
                // handler that writes through any pointer changes the compared data.
                for (int op = 0; op < 9; ++op)
                    operands.push_back(host->RawOperand(
                        0x00060001u, host->At(ModuleHost::kUserDataOffset + 16 * static_cast<uint32_t>(op)), 0));
                // The varied byte pattern and status words (5, 0x1116, ...) make any write of a
                // constant or a copied value visible.
                for (uint32_t i = 0; i < 256; ++i)
                    host->Data()[ModuleHost::kUserDataOffset + i] = static_cast<uint8_t>(i * 7 + 3);
                for (int i = 0; i < 16; ++i)
                    host->SetStatusWord(i, static_cast<uint16_t>(0x1111 * i + 5));
                std::vector<uint8_t> before(host->Data(), host->Data() + ModuleHost::kDataSize);
                EXPECT_EQ(host->CallHandler(static_cast<int>(row), enable, wrong, operands.data()), results::kHandlerDone);
                EXPECT_TRUE(std::equal(before.begin(), before.end(), host->Data()))
                    << kExpectedRows[row].mnemonic << " enable " << enable << " count " << wrong;
                // A false call with the right count must also write nothing, except on the
                // sequencers, which reset their control on a false input.
                if (enable == 0 && row != 8 && row != 9) {
                    EXPECT_EQ(host->CallHandler(static_cast<int>(row), 0, count, operands.data()), results::kHandlerDone);
                    EXPECT_TRUE(std::equal(before.begin(), before.end(), host->Data()))
                        << kExpectedRows[row].mnemonic << " disabled";
                }
            }
        }
    }
    // None of these calls may post a message.
    EXPECT_TRUE(host->messages.empty());
}

} // namespace
} // namespace zektest
