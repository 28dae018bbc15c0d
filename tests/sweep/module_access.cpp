// Private copies of the native module, loaded with dlopen from a file of
// their own, with a service table that answers the two services the module
// uses and stops the sweep on any other.
#include "module_access.h"

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "reference.h"

struct ModuleCopy {
    void *services[kServiceSlots]; // the service table handed over; first member
    void *handle = nullptr;
    int32_t (*entry)(CommandRecord *) = nullptr;
    LinuxHandler handlers[zekref::kInstructionCount] = {};
    alignas(16) uint16_t block[kStatusBlockWords] = {};
    size_t messages = 0;
    size_t statusRequests = 0;
};

namespace {

void MessageService(void *table, const char *, va_list)
{
    static_cast<ModuleCopy *>(table)->messages++;
}

void *StatusBlockService(void *table, int32_t, int32_t, int32_t)
{
    ModuleCopy *copy = static_cast<ModuleCopy *>(table);
    copy->statusRequests++;
    return copy->block;
}

void *UnexpectedService(void *)
{
    fprintf(stderr, "the module called a service other than 0x%X and 0x%X\n", kServiceMessage,
            kServiceStatusBlock);
    abort();
}

int32_t Command(ModuleCopy *copy, int32_t command, void **pointer, int32_t newMode)
{
    CommandRecord record{};
    record.command = command;
    record.pointer = pointer ? *pointer : nullptr;
    record.newMode = newMode;
    const int32_t result = copy->entry(&record);
    if (pointer)
        *pointer = record.pointer;
    return result;
}

// dlopen of a fresh file, so that this copy gets static data of its own.
void *OpenPrivateFile(const std::string &path, int index, std::string *error)
{
    char name[64];
    snprintf(name, sizeof name, "/tmp/zek-sweep-%d-%d-XXXXXX", static_cast<int>(getpid()), index);
    const int fd = mkstemp(name);
    if (fd < 0) {
        *error = "mkstemp";
        return nullptr;
    }
    FILE *in = fopen(path.c_str(), "rb");
    if (!in) {
        *error = "cannot read " + path;
        close(fd);
        return nullptr;
    }
    char buffer[65536];
    size_t n;
    bool written = true;
    while (written && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
        written = write(fd, buffer, n) == static_cast<ssize_t>(n);
    fclose(in);
    close(fd);
    void *handle = written ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
    unlink(name);
    if (!written)
        *error = "write";
    else if (!handle)
        *error = dlerror();
    return handle;
}

// Services handed over, Init, Run mode (which fetches the block), then the
// handlers from the table, row by row as the reference names them.
bool Start(ModuleCopy *copy, std::string *error)
{
    for (void *&slot : copy->services)
        slot = reinterpret_cast<void *>(&UnexpectedService);
    copy->services[ServiceSlot(kServiceMessage)] = reinterpret_cast<void *>(&MessageService);
    copy->services[ServiceSlot(kServiceStatusBlock)] = reinterpret_cast<void *>(&StatusBlockService);

    void *link = copy->services;
    Command(copy, kCommandHandOver, &link, 0);
    Command(copy, kLinuxBinding.commandInit, nullptr, 0);
    if (Command(copy, kCommandSetMode, nullptr, kModeRun) != kResultOk || copy->statusRequests != 1) {
        *error = "the status block was not fetched";
        return false;
    }
    copy->messages = 0;
    void *table = nullptr;
    Command(copy, kCommandTableQuery, &table, 0);
    const LinuxInstructionDef *rows = static_cast<const LinuxInstructionDef *>(table);
    for (int i = 0; i < zekref::kInstructionCount; ++i) {
        if (strncmp(rows[i].mnemonic, zekref::kMnemonics[i], sizeof rows[i].mnemonic) != 0) {
            *error = std::string("row ") + std::to_string(i) + " is not " + zekref::kMnemonics[i];
            return false;
        }
        copy->handlers[i] = rows[i].handler;
    }
    return true;
}

} // namespace

ModuleCopy *OpenModuleCopy(const std::string &path, int index, std::string *error)
{
    void *handle = OpenPrivateFile(path, index, error);
    if (!handle)
        return nullptr;
    ModuleCopy *copy = new ModuleCopy;
    copy->handle = handle;
    copy->entry = reinterpret_cast<int32_t (*)(CommandRecord *)>(dlsym(handle, ZEK_LINUX_ENTRY_NAME));
    if (!copy->entry)
        *error = "no " ZEK_LINUX_ENTRY_NAME;
    if (!copy->entry || !Start(copy, error)) {
        CloseModuleCopy(copy);
        return nullptr;
    }
    return copy;
}

void CloseModuleCopy(ModuleCopy *copy)
{
    dlclose(copy->handle);
    delete copy;
}

uint16_t *StatusBlock(ModuleCopy *copy)
{
    return copy->block;
}

int32_t CallHandler(ModuleCopy *copy, int row, int32_t enable, int32_t operandCount, Operand *operands)
{
    return copy->handlers[row](enable, operandCount, operands);
}

size_t MessagesSent(const ModuleCopy *copy)
{
    return copy->messages;
}
