#include "host.h"

#include <stdio.h>
#include <string.h>

namespace zekhost {

ModuleHost *ModuleHost::current = nullptr;

bool TargetNamed(const std::string &name, Target *target)
{
    static const Target kTargets[] = {
        {"native", Binding::Linux, false},
        {"arm-eabi4", Binding::Linux, false},
        {"arm-eabi5", Binding::Linux, true},
        {"windows", Binding::Windows, false},
    };
    for (const Target &known : kTargets) {
        if (known.name == name) {
            *target = known;
            return true;
        }
    }
    return false;
}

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

std::string FormatMessage(const char *format, va_list arguments)
{
    char text[512];
    vsnprintf(text, sizeof text, format, arguments);
    return text;
}

ModuleHost::ModuleHost(const Target &target) : target_(target)
{
    memset(data_, 0, sizeof data_);
    current = this;
}

ModuleHost::~ModuleHost()
{
    Unload();
    if (current == this)
        current = nullptr;
}

bool ModuleHost::Load(const std::string &path, std::string *error)
{
    Unload();
    current = this;
    return LoadModule(path, &module_, error);
}

void ModuleHost::Unload()
{
    if (module_.handle != nullptr)
        UnloadModule(&module_);
    module_ = LoadedModule{};
    table_ = nullptr;
}

int32_t ModuleHost::Command(int32_t command, void **pointer, int32_t newMode, int32_t options)
{
    CommandRecord record{};
    record.command = command;
    record.pointer = pointer != nullptr ? *pointer : nullptr;
    record.newMode = newMode;
    // The options word sits where this binding reads it; the other stays 0.
    record.*Facts().options = options;
    current = this;
    const int32_t result = CallEntry(module_, &record);
    if (pointer != nullptr)
        *pointer = record.pointer;
    return result;
}

const BindingFacts &ModuleHost::Facts() const
{
    return target_.binding == Binding::Windows ? kWindowsBinding : kLinuxBinding;
}

int32_t ModuleHost::InitCode() const
{
    return Facts().commandInit;
}

int32_t ModuleHost::DeinstallCode() const
{
    return Facts().commandDeinstall;
}

std::string ModuleHost::Message(const std::string &text) const
{
    return Facts().newlineFirst ? "\n" + text : text + "\n";
}

void *ModuleHost::ServiceLink()
{
    return HostServiceLink();
}

int32_t ModuleHost::HandOver()
{
    if (target_.binding == Binding::Windows)
        return kResultUnrecognised;
    void *link = ServiceLink();
    return Command(kCommandHandOver, &link);
}

int32_t ModuleHost::Init(int32_t options)
{
    void *link = target_.binding == Binding::Windows ? ServiceLink() : nullptr;
    return Command(InitCode(), &link, 0, options);
}

int32_t ModuleHost::Deinstall()
{
    return Command(DeinstallCode());
}

int32_t ModuleHost::SetMode(int32_t mode)
{
    return Command(kCommandSetMode, nullptr, mode);
}

void ModuleHost::Start(int32_t options)
{
    HandOver();
    Init(options);
}

void ModuleHost::ClearRecords()
{
    messages.clear();
    serviceCalls.clear();
}

size_t ModuleHost::StatusRequests() const
{
    size_t count = 0;
    for (const ServiceCall &call : serviceCalls)
        count += call.offset == kServiceStatusBlock;
    return count;
}

size_t ModuleHost::UnexpectedServiceCalls() const
{
    size_t count = 0;
    for (const ServiceCall &call : serviceCalls)
        count += call.offset != kServiceMessage && call.offset != kServiceStatusBlock;
    return count;
}

void ModuleHost::RecordMessage(const std::string &text)
{
    serviceCalls.push_back({kServiceMessage, {0, 0, 0}});
    messages.push_back(text);
}

void *ModuleHost::AnswerStatusRequest(int32_t a, int32_t b, int32_t c)
{
    serviceCalls.push_back({kServiceStatusBlock, {a, b, c}});
    return statusServiceGivesBlock ? StatusBlock() : nullptr;
}

void ModuleHost::RecordUnexpectedService(uint32_t offset)
{
    serviceCalls.push_back({offset, {0, 0, 0}});
}

uint16_t ModuleHost::Word(uint32_t offset) const
{
    uint16_t word;
    memcpy(&word, data_ + offset, sizeof word);
    return word;
}

void ModuleHost::SetWord(uint32_t offset, uint16_t word)
{
    memcpy(data_ + offset, &word, sizeof word);
}

uint32_t ModuleHost::Bits32(uint32_t offset) const
{
    uint32_t bits;
    memcpy(&bits, data_ + offset, sizeof bits);
    return bits;
}

void ModuleHost::SetBits32(uint32_t offset, uint32_t bits)
{
    memcpy(data_ + offset, &bits, sizeof bits);
}

float ModuleHost::Single(uint32_t offset) const
{
    float single;
    memcpy(&single, data_ + offset, sizeof single);
    return single;
}

void ModuleHost::SetSingle(uint32_t offset, float single)
{
    memcpy(data_ + offset, &single, sizeof single);
}

uint16_t ModuleHost::StatusWord(int index) const
{
    return Word(kStatusBlockOffset + 2 * static_cast<uint32_t>(index));
}

void ModuleHost::SetStatusWord(int index, uint16_t word)
{
    SetWord(kStatusBlockOffset + 2 * static_cast<uint32_t>(index), word);
}

int32_t ModuleHost::MathRegister() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(StatusWord(kStatusMathHighWord)) << 16 |
                                StatusWord(kStatusMathLowWord));
}

void ModuleHost::SetMathRegister(int32_t value)
{
    SetStatusWord(kStatusMathLowWord, static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF));
    SetStatusWord(kStatusMathHighWord, static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16));
}

Operand ModuleHost::IntegerOperand(int16_t value)
{
    return RawOperand(static_cast<uint16_t>(value), nullptr, 0);
}

Operand ModuleHost::SingleOperand(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return RawOperand(bits, nullptr, 1);
}

Operand ModuleHost::RawOperand(uint32_t value, void *address, uint32_t isFloat)
{
    Operand operand{};
    operand.value = value;
    operand.address = address;
    operand.isFloat = isFloat;
    return operand;
}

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

size_t ModuleHost::EntrySize() const
{
    return target_.binding == Binding::Windows ? sizeof(WindowsInstructionDef)
                                               : sizeof(LinuxInstructionDef);
}

namespace {

std::string FieldText(const char *field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

} // namespace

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

int ModuleHost::RowIndex(const std::string &mnemonic)
{
    for (int index = 0; index < kTableEntries - 1; ++index) {
        if (Row(index).mnemonic == mnemonic)
            return index;
    }
    return -1;
}

int32_t ModuleHost::CallHandler(int row, int32_t enable, int32_t operandCount, Operand *operands)
{
    current = this;
    return CallHandlerAt(Row(row).handler, enable, operandCount, operands);
}

int32_t ModuleHost::CallHandler(const std::string &mnemonic, int32_t enable,
                                std::vector<Operand> operands)
{
    return CallHandler(RowIndex(mnemonic), enable, static_cast<int32_t>(operands.size()),
                       operands.data());
}

} // namespace zekhost
