// The instruction definition table: the rows come from the instruction list
// (interface/instruction_list.h) and are laid out at compile time in this
// build's byte layout.  The table is constant-
// initialised data (no code runs to build it) and stays writable, as the host
// expects.
#include "handlers.h"
#include "definition_table.h"

// Not constexpr and never defined: reaching it stops the constant evaluation,
// so an overlong text is a compile error.
void TextDoesNotFitItsField();

namespace {

struct OperandRow {
    const char *label;
    uint16_t typeCode;
    uint16_t maxElements;
};

struct InstructionRow {
    const char *mnemonic;
    const char *description;
    InstructionHandler handler;
    uint8_t operandCount;
    OperandRow operands[kMaxOperands];
};

// A row of the list, laid out as the table's source row.
#define ZEK_TABLE_ROW(mnemonic, description, operandList, descriptors, rules) \
    {#mnemonic, description, Handle##mnemonic, operandList::kCount, {ZEK_FIELDS descriptors}},

// The listed rows, then the empty entry that ends the table.
constexpr InstructionRow kRows[] = {ZEK_INSTRUCTIONS(ZEK_TABLE_ROW){"", "", nullptr, 0, {}}};
#undef ZEK_TABLE_ROW
static_assert(sizeof kRows / sizeof kRows[0] == kTableEntries,
              "the host reads exactly kTableEntries entries: one per listed instruction and the end");

// Each row's operand count, taken from its handler's operand list, agrees
// with the operand descriptors written for it: a descriptor for each operand
// below the count, none above it.
constexpr bool CountsMatchDescriptors()
{
    for (const InstructionRow &row : kRows) {
        for (int op = 0; op < kMaxOperands; ++op) {
            if ((op < row.operandCount) != (row.operands[op].label != nullptr))
                return false;
        }
    }
    return true;
}
static_assert(CountsMatchDescriptors(), "an operand count differs from its row's descriptors");

// Copies a text into a fixed field, NUL-padded to its full width.
template <int N> constexpr void CopyText(char (&field)[N], const char *text)
{
    int i = 0;
    for (; text[i] != '\0'; ++i) {
        if (i >= N - 1)
            TextDoesNotFitItsField();
        field[i] = text[i];
    }
    for (; i < N; ++i)
        field[i] = '\0';
}

} // namespace

struct Table {
    InstructionDef entries[kTableEntries];
};

namespace {

constexpr Table BuildTable()
{
    Table table{};
    for (int row = 0; row < kTableEntries; ++row) {
        const InstructionRow &source = kRows[row];
        InstructionDef &entry = table.entries[row];
        CopyText(entry.mnemonic, source.mnemonic);
        CopyText(entry.description, source.description);
        entry.handler = source.handler;
        entry.reserved = 0;
        entry.operandCount = source.operandCount;
        for (int op = 0; op < kMaxOperands; ++op) {
            const OperandRow &operand = source.operands[op];
            OperandDef &def = entry.operands[op];
            CopyText(def.label, operand.label != nullptr ? operand.label : "");
            def.typeCode = operand.typeCode;
            def.maxElements = operand.maxElements;
        }
    }
    return table;
}

} // namespace

extern "C" {
ZEK_TABLE_PLACEMENT constinit Table ZekDefinitionTable = BuildTable();
}

void *DefinitionTableAddress()
{
    return &ZekDefinitionTable;
}
