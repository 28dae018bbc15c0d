/*
 * Hosts the module for the harness: it owns the controller data, loads a module file or attaches a
 * linked entry, and passes it command records. Command fills a record, makes this host current,
 * calls the entry and writes the returned pointer back; HandOver, Init, Deinstall and SetMode wrap
 * it with the codes and pointers the target's binding uses. RecordMessage, AnswerStatusRequest and
 * RecordUnexpectedService append to serviceCalls, which the counting methods scan. The word,
 * 32-bit and single accessors read and write data_ through memcpy.
 */
#include "host.h"
#include "module_check.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace zekhost {

// One per thread; set on construction, load, attach and each command, so it names the host last
// used.
thread_local ModuleHost *ModuleHost::current = nullptr;

// vsnprintf truncates output longer than 511 chars, so longer messages arrive cut.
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

// current is cleared only if it still names this host, so a host made later stays current.
ModuleHost::~ModuleHost()
{
    Unload();
    if (current == this)
        current = nullptr;
}

namespace {

// Copies the file at `path` to a new temporary file; its name in `copyPath`.
bool CopyToTemporaryFile(const std::string &path, std::string *copyPath, std::string *error)
{
    // mkstemp replaces the XXXXXX in place, so name then holds the created file's path.
    char name[] = "/tmp/zek-module-XXXXXX";
    const int out = mkstemp(name);
    if (out < 0) {
        *error = "cannot make a temporary file";
        return false;
    }
    FILE *in = fopen(path.c_str(), "rb");
    bool copied = in != nullptr;
    char buffer[65536];
    size_t count;
    while (copied && (count = fread(buffer, 1, sizeof buffer, in)) > 0)
        copied = write(out, buffer, count) == static_cast<ssize_t>(count);
    if (in != nullptr)
        fclose(in);
    close(out);
    // A failed open or short write removes the partial copy before reporting.
    if (!copied) {
        unlink(name);
        *error = "cannot copy " + path;
        return false;
    }
    *copyPath = name;
    return true;
}

} // namespace

bool ModuleHost::Load(const std::string &path, std::string *error, Copy copy)
{
    // Any module held before is unloaded first, so one host never holds two.
    Unload();
    current = this;
    if (copy == Copy::Shared)
        return LoadModule(path, target_, &module_, error);
    // Only a file that passes the check is copied; once loaded, the copy's
    // name is needed no more: the file goes with the last reference to it.
    ModuleExpectation expectation;
    std::vector<uint8_t> bytes;
    // The check runs only when the target has an expectation; a target without one is copied and
    // loaded unchecked.
    if (ModuleExpectationFor(target_.name, &expectation) && !CheckModuleFile(path, expectation, &bytes, error))
        return false;
    std::string copyPath;
    if (!CopyToTemporaryFile(path, &copyPath, error))
        return false;
    const bool loaded = LoadModule(copyPath, target_, &module_, error);
    unlink(copyPath.c_str());
    return loaded;
}

void ModuleHost::Attach(void *entry)
{
    Unload();
    current = this;
    module_.entry = entry;
}

void ModuleHost::Unload()
{
    // Only a module actually loaded is unloaded; an attached entry has no handle and is just
    // dropped.
    if (module_.handle != nullptr)
        UnloadModule(&module_);
    module_ = LoadedModule{};
    table_ = nullptr;
    statusBlockLent_ = false;
}

int32_t ModuleHost::Command(int32_t command, void **pointer, int32_t newMode, int32_t options)
{
    CommandRecord record{};
    record.command = command;
    // A null pointer argument sends a null record pointer and nothing is written back afterwards.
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

// E.g. text "ok" gives "\nok" for a newline-first binding, "ok\n" otherwise.
std::string ModuleHost::Message(const std::string &text) const
{
    return Facts().newlineFirst ? "\n" + text : text + "\n";
}

void *ModuleHost::ServiceLink()
{
    if (target_.binding == Binding::Windows)
        return HostServiceLink();
    // On Linux the table is refilled on every call, pointing its entries at this host.
    FillLinuxServiceTable(&linuxServices_, this);
    return linuxServices_.entries;
}

int32_t ModuleHost::HandOver()
{
    // The Windows binding has no hand-over command; the module is not called.
    if (target_.binding == Binding::Windows)
        return kResultUnrecognised;
    void *link = ServiceLink();
    return Command(kCommandHandOver, &link);
}

int32_t ModuleHost::Init(int32_t options)
{
    // Windows hands the service link over with Init; Linux passes null because HandOver gave it
    // already.
    void *link = target_.binding == Binding::Windows ? ServiceLink() : nullptr;
    return Command(InitCode(), &link, 0, options);
}

int32_t ModuleHost::Deinstall()
{
    return Command(DeinstallCode());
}

int32_t ModuleHost::SetMode(int32_t mode)
{
    // The program modes are those in which no instruction computes: the
    // module gives the block back on the way into one.
    if (mode == kModeRemoteProgram || mode == kModeProgram)
        statusBlockLent_ = false;
    return Command(kCommandSetMode, nullptr, mode);
}

void ModuleHost::Start(int32_t options)
{
    // The order matters: Init needs the services handed over first on Linux.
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

size_t ModuleHost::MalformedStatusRequests() const
{
    size_t count = 0;
    // A status request is malformed when any of its three arguments differs from the expected
    // constants.
    for (const ServiceCall &call : serviceCalls)
        count += call.offset == kServiceStatusBlock &&
                 (call.args[0] != kStatusRequestA || call.args[1] != kStatusRequestB ||
                  call.args[2] != kStatusRequestC);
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
    // statusBlockLent_ follows whether this answer handed out a block.
    statusBlockLent_ = statusServiceGivesBlock;
    return statusServiceGivesBlock ? StatusBlock() : nullptr;
}

void ModuleHost::RecordUnexpectedService(uint32_t offset)
{
    serviceCalls.push_back({offset, {0, 0, 0}});
}

uint16_t ModuleHost::Word(uint32_t offset) const
{
    uint16_t word;
    // memcpy reads at any offset regardless of alignment, in the machine's byte order.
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
    // index counts 16-bit words from statusBlockOffset, e.g. index 3 reads the word at offset + 6.
    return Word(statusBlockOffset + 2 * static_cast<uint32_t>(index));
}

void ModuleHost::SetStatusWord(int index, uint16_t word)
{
    SetWord(statusBlockOffset + 2 * static_cast<uint32_t>(index), word);
}

int32_t ModuleHost::MathRegister() const
{
    // High word above low: high 0x0001 and low 0x86A0 give 100000.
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
    // The value is zero-extended from 16 bits: -1 gives 0x0000FFFF, not 0xFFFFFFFF.
    return RawOperand(static_cast<uint16_t>(value), nullptr, 0);
}

Operand ModuleHost::SingleOperand(float value)
{
    // The float's bit pattern is passed unchanged, e.g. 1.0f gives 0x3F800000, with isFloat 1.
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

} // namespace zekhost
