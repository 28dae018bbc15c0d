// Loading a Linux deliverable: dlopen and the one exported entry.  (The
// services it calls are in linux_services.cpp.)
#include <dlfcn.h>

#include "host.h"

namespace zekhost {

// No Windows module is loaded here, so there is no Windows service entry.
void *HostServiceLink()
{
    return nullptr;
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

bool LoadSharedFunction(const std::string &path, const std::string &name, SharedFunction *function,
                        std::string *error)
{
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *error = dlerror();
        return false;
    }
    void *address = dlsym(handle, name.c_str());
    if (address == nullptr) {
        *error = path + ": no " + name;
        dlclose(handle);
        return false;
    }
    function->handle = handle;
    function->address = address;
    return true;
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
