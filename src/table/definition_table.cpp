// The instruction definition table: the rows are written once, below, and laid
// out at compile time in this build's byte layout.  The table is constant-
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

constexpr InstructionRow kRows[kTableEntries] = {
    {"ABS", "ZEK Absolute Value", HandleABS, AbsOperands::kCount,
     {{"Source:", kTypeNumberIn, 1}, {"Dest:", kTypeNumberOut, 1}}},
    {"DCD", "ZEK Decode 4 to 1 of 16", HandleDCD, DecodeOperands::kCount,
     {{"Source:", kTypeWordIn, 1}, {"Dest:", kTypeWordOut, 1}}},
    {"DDV", "ZEK Double Divide", HandleDDV, DdvOperands::kCount,
     {{"Source:", kTypeWordIn, 1}, {"Dest:", kTypeWordOut, 1}}},
    {"DIV", "ZEK Divide", HandleDIV, DivOperands::kCount,
     {{"Src A:", kTypeNumberIn, 1}, {"Src B:", kTypeNumberIn, 1}, {"Dest:", kTypeNumberOut, 1}}},
    {"MUL", "ZEK Multiply", HandleMUL, MulOperands::kCount,
     {{"Src A:", kTypeNumberIn, 1}, {"Src B:", kTypeNumberIn, 1}, {"Dest:", kTypeNumberOut, 1}}},
    {"ENC", "ZEK Encode 1 of 16 to 4", HandleENC, DecodeOperands::kCount,
     {{"Source:", kTypeWordIn, 1}, {"Dest:", kTypeWordOut, 1}}},
    {"SCP", "ZEK Scale with Parameters", HandleSCP, ScpOperands::kCount,
     {{"Input", kTypeNumberIn, 1},
      {"InputMin", kTypeNumberIn, 1},
      {"InputMax", kTypeNumberIn, 1},
      {"ScaleMin", kTypeNumberIn, 1},
      {"ScaleMax", kTypeNumberIn, 1},
      {"Output", kTypeNumberOut, 1}}},
    {"SCL", "ZEK Scale Data", HandleSCL, SclOperands::kCount,
     {{"Source", kTypeNumberIn, 1},
      {"Rate*10K", kTypeNumberIn, 1},
      {"Offset", kTypeNumberIn, 1},
      {"Dest", kTypeNumberOut, 1}}},
    {"SQCW", "ZEK Sequencer Compare Word", HandleSQCW, SequencerOperands::kCount,
     {{"File:", kTypeWordFile, 256},
      {"Mask:", kTypeWordIn, 1},
      {"Source:", kTypeWordIn, 1},
      {"Control:", kTypeControl, 1}}},
    {"SQCF", "ZEK Sequencer Compare File", HandleSQCF, SequencerOperands::kCount,
     {{"File:", kTypeWordFile, 256},
      {"Mask:", kTypeWordIn, 1},
      {"Source:", kTypeWordFile, 256},
      {"Control:", kTypeControl, 1}}},
    {"SWP", "ZEK Swap Low/High Bytes", HandleSWP, SwapOperands::kCount,
     {{"Source:", kTypeWordFile, 128}, {"Length:", kTypeWordIn, 1}}},
    {"", "", nullptr, 0, {}},
};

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
