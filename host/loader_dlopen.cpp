// Loading a Linux deliverable: dlopen, the one exported entry, and a service
// table whose message and status-block entries are our services.
#include <dlfcn.h>
#include <stdarg.h>

#include "host.h"

namespace zekhost {

namespace {

enum { kMessageSlot = ServiceSlot(kServiceMessage), kStatusBlockSlot = ServiceSlot(kServiceStatusBlock) };

void MessageService(void * /*hostInterface*/, const char *format, va_list arguments)
{
    ModuleHost::current->RecordMessage(FormatMessage(format, arguments));
}

void *StatusBlockService(void * /*hostInterface*/, int32_t a, int32_t b, int32_t c)
{
    return ModuleHost::current->AnswerStatusRequest(a, b, c);
}

// Every other slot records that it was called.  One function per slot, so the
// record can say which.
template <int Slot> void *UnexpectedService(void *)
{
    ModuleHost::current->RecordUnexpectedService(Slot * kServiceSlotBytes);
    return nullptr;
}

template <int... Slots> struct ServiceTable {
    void *entries[sizeof...(Slots)] = {reinterpret_cast<void *>(&UnexpectedService<Slots>)...};
};

template <int N, int... Slots> struct MakeTable : MakeTable<N - 1, N - 1, Slots...> {};
template <int... Slots> struct MakeTable<0, Slots...> {
    typedef ServiceTable<Slots...> type;
};

MakeTable<kServiceSlots>::type serviceTable;

} // namespace

void *HostServiceLink()
{
    serviceTable.entries[kMessageSlot] = reinterpret_cast<void *>(&MessageService);
    serviceTable.entries[kStatusBlockSlot] = reinterpret_cast<void *>(&StatusBlockService);
    return serviceTable.entries;
}

bool LoadModule(const std::string &path, LoadedModule *module, std::string *error)
{
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *error = dlerror();
        return false;
    }
    void *entry = dlsym(handle, ZEK_LINUX_ENTRY_NAME);
    if (entry == nullptr) {
        *error = path + ": no " ZEK_LINUX_ENTRY_NAME;
        dlclose(handle);
        return false;
    }
    module->handle = handle;
    module->entry = entry;
    return true;
}

void UnloadModule(LoadedModule *module)
{
    dlclose(module->handle);
}

int32_t CallEntry(const LoadedModule &module, CommandRecord *record)
{
    typedef int32_t (*Entry)(CommandRecord *);
    return reinterpret_cast<Entry>(module.entry)(record);
}

int32_t CallHandlerAt(void *handler, int32_t enable, int32_t operandCount, Operand *operands)
{
    return reinterpret_cast<LinuxHandler>(handler)(enable, operandCount, operands);
}

} // namespace zekhost
