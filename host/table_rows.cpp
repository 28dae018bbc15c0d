// The module's definition table as the host reads it: the table's address,
// its rows decoded from either layout, and the handlers they name.
#include <stdio.h>
#include <string.h>

#include "host.h"

namespace zekhost {

// Gives the display name of an operand type code, or "unknown type" for any code outside the six
// known ones.
const char *TypeCodeName(uint16_t code)
{
    switch (code) {
    case kTypeWordIn: return "WordIn";
    case kTypeWordOut: return "WordOut";
    case kTypeNumberIn: return "NumberIn";
    case kTypeNumberOut: return "NumberOut";
    case kTypeWordFile: return "WordFile";
    case kTypeControl: return "Control";
    default: return "unknown type";
    }
}

// Builds one text line per row: the mnemonic padded to 5 columns and the description to 27, then
// the first operandCount operands. Each operand is written as label and type, with a count suffix
// when its maxElements is not 1. For example, operands A (WordIn, 1) and B (NumberOut, 4) give " A
// WordIn, B NumberOut[4]".
std::string DescribeRow(const TableRow &row)
{
    char line[128];
    snprintf(line, sizeof line, "%-5s %-27s", row.mnemonic.c_str(), row.description.c_str());
    std::string text = line;
    for (int index = 0; index < row.operandCount; ++index) {
        const OperandDescriptor &operand = row.operands[static_cast<size_t>(index)];
        text += index ? ", " : " ";
        text += operand.label + " " + TypeCodeName(operand.typeCode);
        if (operand.maxElements != 1)
            text.append("[").append(std::to_string(operand.maxElements)).append("]");
    }
    return text;
}

// Fetches the table address once and caches it in table_. Windows modules export it directly;
// other bindings ask the module through the table-query command.
const uint8_t *ModuleHost::Table()
{
    if (table_ == nullptr) {
        if (target_.binding == Binding::Windows) {
            table_ = static_cast<const uint8_t *>(module_.exportedTable);
        } else {
            void *address = nullptr;
            Command(kCommandTableQuery, &address);
            table_ = static_cast<const uint8_t *>(address);
        }
    }
    return table_;
}

// The stride between rows, which differs between the two layouts.
size_t ModuleHost::EntrySize() const
{
    return target_.binding == Binding::Windows ? sizeof(WindowsInstructionDef)
                                               : sizeof(LinuxInstructionDef);
}

namespace {

// Table text fields need not end in a terminator, so strnlen stops at the field's width. A fully
// used 8-byte field gives 8 characters.
std::string FieldText(const char *field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

} // namespace

// Rows are copied out with memcpy because the entry address is computed in bytes and may not be
// aligned for the struct. All operand slots are copied; operandCount tells how many of them are
// meaningful.
TableRow ModuleHost::Row(int index)
{
    TableRow row{};
    const uint8_t *entry = Table() + static_cast<size_t>(index) * EntrySize();
    if (target_.binding == Binding::Windows) {
        WindowsInstructionDef def;
        memcpy(&def, entry, sizeof def);
        row.mnemonic = FieldText(def.mnemonic, sizeof def.mnemonic);
        row.description = FieldText(def.description, sizeof def.description);
        memcpy(&row.handler, entry + offsetof(WindowsInstructionDef, handler), sizeof(void *));
        row.reserved = def.reserved;
        row.operandCount = def.operandCount;
        for (const WindowsOperandDef &op : def.operands)
            row.operands.push_back({FieldText(op.label, sizeof op.label), op.typeCode, op.maxElements});
    } else {
        LinuxInstructionDef def;
        memcpy(&def, entry, sizeof def);
        row.mnemonic = FieldText(def.mnemonic, sizeof def.mnemonic);
        row.description = FieldText(def.description, sizeof def.description);
        row.handler = reinterpret_cast<void *>(def.handler);
        row.reserved = def.reserved;
        row.operandCount = def.operandCount;
        for (const LinuxOperandDef &op : def.operands)
            row.operands.push_back({FieldText(op.label, sizeof op.label), op.typeCode, op.maxElements});
    }
    return row;
}

// Stops at the first row with an empty mnemonic, or after kTableEntries rows.
std::vector<TableRow> ModuleHost::Rows()
{
    std::vector<TableRow> rows;
    for (int index = 0; index < kTableEntries; ++index) {
        TableRow row = Row(index);
        if (row.mnemonic.empty())
            break;
        rows.push_back(row);
    }
    return rows;
}

// Decodes each row in turn and returns -1 when none of the first kTableEntries - 1 rows matches.
int ModuleHost::RowIndex(const std::string &mnemonic)
{
    for (int index = 0; index < kTableEntries - 1; ++index) {
        if (Row(index).mnemonic == mnemonic)
            return index;
    }
    return -1;
}

// Reads only the pointer-sized handler field at its layout's offset, without decoding the rest of
// the row.
void *ModuleHost::Handler(int row)
{
    const size_t field = target_.binding == Binding::Windows ? offsetof(WindowsInstructionDef, handler)
                                                             : offsetof(LinuxInstructionDef, handler);
    void *handler = nullptr;
    memcpy(&handler, Table() + static_cast<size_t>(row) * EntrySize() + field, sizeof handler);
    return handler;
}

int32_t ModuleHost::CallHandler(int row, int32_t enable, int32_t operandCount, Operand *operands)
{
    return CallHandlerDirect(Handler(row), enable, operandCount, operands);
}

// The operands vector is taken by value, so any changes the handler makes reach only this copy.
int32_t ModuleHost::CallHandler(const std::string &mnemonic, int32_t enable,
                                std::vector<Operand> operands)
{
    return CallHandler(RowIndex(mnemonic), enable, static_cast<int32_t>(operands.size()),
                       operands.data());
}

} // namespace zekhost
