#include "harness.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "src/interface/host_interface.h"

extern "C" int32_t mainEntry4(CommandRecord *record);

namespace zekfuzz {

namespace {

const zekref::Build kNative{false};

Harness *active = nullptr;

// The host's service table: slot 5 messages, slot 6 the status block.
void MessageService(void *, const char *format, va_list arguments)
{
    char text[256];
    vsnprintf(text, sizeof text, format, arguments);
    active->messages.push_back(text);
}

void *StatusBlockService(void *, int32_t a, int32_t b, int32_t c)
{
    active->statusRequests++;
    if (a != 2 || b != 0 || c != 0)
        active->unexpectedServices++;
    return active->serviceGivesBlock ? active->data() + active->serviceBlockOffset : nullptr;
}

void *UnexpectedService(void *)
{
    active->unexpectedServices++;
    return nullptr;
}

void *serviceTable[46];

void *ServiceTable()
{
    for (void *&slot : serviceTable)
        slot = reinterpret_cast<void *>(&UnexpectedService);
    serviceTable[5] = reinterpret_cast<void *>(&MessageService);
    serviceTable[6] = reinterpret_cast<void *>(&StatusBlockService);
    return serviceTable;
}

std::string Hex(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

Harness::Harness()
{
    active = this;
    image_.bytes.assign(kDataSize, 0);
    memset(data_, 0, sizeof data_);
    // The table, once: it is static data and its address never changes.
    CommandRecord record{};
    record.command = -1;
    mainEntry4(&record);
    table_ = record.pointer;
    const LinuxInstructionDef *rows = static_cast<const LinuxInstructionDef *>(table_);
    for (int i = 0; i < zekref::kInstructionCount; ++i) {
        if (strncmp(rows[i].mnemonic, zekref::kMnemonics[i], sizeof rows[i].mnemonic) != 0 ||
            rows[i].operandCount != zekref::kOperandCounts[i]) {
            fprintf(stderr, "table row %d is not %s\n", i, zekref::kMnemonics[i]);
            abort();
        }
        handlers_[i] = rows[i].handler;
    }
}

void Harness::Reset(uint32_t seed)
{
    active = this;
    // The module has no reset of its own; these commands bring every piece
    // of its state back to the initial value: a service table so the rest
    // can run, Init 0 (auto-acquire off), Deinstall (not acquired), PROG
    // (block released, mode 1), and the service table withdrawn.
    CommandRecord record{};
    record.command = -2;
    record.pointer = ServiceTable();
    mainEntry4(&record);
    record = CommandRecord{};
    record.command = 0;
    mainEntry4(&record);
    record = CommandRecord{};
    record.command = 1;
    mainEntry4(&record);
    record = CommandRecord{};
    record.command = 4;
    record.newMode = 1;
    mainEntry4(&record);
    record = CommandRecord{};
    record.command = -2;
    record.pointer = nullptr;
    mainEntry4(&record);

    model_ = zekref::FrameModel{};
    messages.clear();
    statusRequests = 0;
    unexpectedServices = 0;
    serviceGivesBlock = true;
    serviceBlockOffset = kBlockA;
    trace_.clear();

    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint32_t i = 0; i < kDataSize; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        data_[i] = static_cast<uint8_t>(state >> 56);
    }
    memcpy(image_.bytes.data(), data_, kDataSize);
}

void Harness::SetService(bool givesBlock, uint32_t blockOffset)
{
    serviceGivesBlock = givesBlock;
    serviceBlockOffset = blockOffset;
    model_.serviceGivesBlock = givesBlock;
    model_.serviceBlockOffset = blockOffset;
    trace_ += "service " + std::string(givesBlock ? "gives block " + Hex(blockOffset) : "gives null") + "\n";
}

void Harness::SetWord(uint32_t offset, uint16_t word)
{
    memcpy(data_ + offset, &word, sizeof word);
    image_.SetWord(offset, word);
}

void Harness::Command(int32_t command, bool pointerIsTable, int32_t newMode, int32_t options)
{
    active = this;
    CommandRecord record{};
    record.command = command;
    void *const given = (command == -2 && pointerIsTable) ? ServiceTable() : nullptr;
    record.pointer = given;
    record.newMode = newMode;
    record.word5 = options;
    const size_t messagesBefore = messages.size();
    const int32_t result = mainEntry4(&record);

    bool tableWritten = false;
    const int32_t want = model_.Command(command, pointerIsTable, newMode, options, &tableWritten);
    const std::string what = "command " + std::to_string(command) + " (pointer " +
                             (pointerIsTable ? "table" : "null") + ", mode " + std::to_string(newMode) +
                             ", options " + Hex(static_cast<uint32_t>(options)) + ")";
    trace_ += what + "\n";
    if (result != want)
        Fail(what, "result " + std::to_string(result) + ", reference " + std::to_string(want));
    if (record.pointer != (tableWritten ? table_ : given))
        Fail(what, tableWritten ? "the table address was not written" : "the pointer word changed");
    (void)messagesBefore;
    CompareAll(what);
}

void Harness::CallHandler(const Call &call)
{
    active = this;
    Operand operands[9];
    zekref::RefOperand refOperands[9];
    const int tableCount = zekref::kOperandCounts[call.which];
    for (int i = 0; i < 9; ++i) {
        uint32_t offset = 0;
        bool addressed = false;
        if (i < tableCount) {
            switch (zekref::kRoles[call.which][i]) {
            case zekref::kNumberOut:
            case zekref::kWordOut:
                offset = kDestSlot;
                addressed = true;
                break;
            case zekref::kWordFile:
                offset = i == 0 ? kFileA : kFileB;
                addressed = true;
                break;
            case zekref::kControl:
                offset = kControlSlot + call.misalign;
                addressed = true;
                break;
            default:
                break; // inputs carry no address: any use of one would fault
            }
        }
        operands[i].value = call.values[i];
        operands[i].isFloat = call.isFloat[i];
        operands[i].address = addressed ? data_ + offset : nullptr;
        refOperands[i] = {call.values[i], offset, call.isFloat[i]};
    }
    // A count beyond the records that exist is the host's error, not ours.
    const int32_t result = handlers_[call.which](call.enable, call.count, operands);
    const int32_t want = zekref::Execute(kNative, call.which, call.enable, call.count, refOperands, &image_, &model_);

    std::string what = std::string(zekref::kMnemonics[call.which]) + " enable " + std::to_string(call.enable) +
                       " count " + std::to_string(call.count);
    for (int i = 0; i < tableCount; ++i)
        what += " [" + Hex(call.values[i]) + " isFloat " + Hex(call.isFloat[i]) + "]";
    if (call.which == zekref::kSQCW || call.which == zekref::kSQCF)
        what += " control at +" + std::to_string(call.misalign);
    trace_ += what + "\n";
    if (result != want)
        Fail(what, "result " + std::to_string(result) + ", reference " + std::to_string(want));
    CompareAll(what);
}

void Harness::EnterState(unsigned state)
{
    // 0-2 Held, 3 Idle, 4 Idle with auto-acquire, 5 Idle with auto-acquire
    // and a host without a block, 6 Released, 7 Held after Deinstall.
    Command(-2, true, 0, 0);
    switch (state % 8) {
    case 3:
        Command(0, false, 0, 0);
        break;
    case 4:
        Command(0, false, 0, 1);
        break;
    case 5:
        Command(0, false, 0, 1);
        SetService(false, kBlockA);
        break;
    case 6:
        Command(0, false, 0, 1);
        Command(4, false, 4, 0);
        Command(4, false, 1, 0);
        break;
    case 7:
        Command(0, false, 0, 0);
        Command(4, false, 5, 0);
        Command(1, false, 0, 0);
        break;
    default:
        Command(0, false, 0, 0);
        Command(4, false, 4, 0);
        break;
    }
}

void Harness::CompareAll(const std::string &what)
{
    if (messages != model_.messages) {
        std::string detail = "messages differ\n  module:";
        for (const std::string &m : messages)
            detail += " [" + m + "]";
        detail += "\n  reference:";
        for (const std::string &m : model_.messages)
            detail += " [" + m + "]";
        Fail(what, detail);
    }
    if (statusRequests != model_.statusRequests)
        Fail(what, "status requests " + std::to_string(statusRequests) + ", reference " +
                       std::to_string(model_.statusRequests));
    if (unexpectedServices != 0)
        Fail(what, "a service other than 0x14 and 0x18, or a request other than (2, 0, 0)");
    if (memcmp(data_, image_.bytes.data(), kDataSize) != 0) {
        std::string detail = "controller data differs";
        for (uint32_t i = 0; i < kDataSize; i += 2) {
            uint16_t got;
            memcpy(&got, data_ + i, 2);
            const uint16_t want = image_.Word(i);
            if (got != want)
                detail += "\n  word at " + Hex(i) + ": module " + Hex(got) + ", reference " + Hex(want);
        }
        Fail(what, detail);
    }
}

void Harness::Fail(const std::string &what, const std::string &detail)
{
    fprintf(stderr, "\nMISMATCH after: %s\n%s\nsteps of this input:\n%s\n", what.c_str(), detail.c_str(),
            trace_.c_str());
    abort();
}

} // namespace zekfuzz
