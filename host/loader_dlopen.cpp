// Loading a Linux deliverable: dlopen and the one exported entry.  (The
// calls into it are in linux_binding.cpp, the services it calls in
// linux_services.cpp.)
#include <dlfcn.h>

#include "host.h"
#include "module_check.h"

namespace zekhost {

bool LoadSharedFunction(const std::string &path, const std::string &name, SharedFunction *function,
                        std::string *error)
{
    // A name without a slash is a file here, never one searched for in the
    // library path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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

bool LoadModule(const std::string &path, const Target &target, LoadedModule *module, std::string *error)
{
    // This host loads shared objects of its own machine only.
    ModuleExpectation expectation;
    const ModuleExpectation here = ThisMachineElf(target.name);
    if (!ModuleExpectationFor(target.name, &expectation) || expectation.form.format != ModuleFormat::Elf ||
        expectation.form.machine != here.form.machine || expectation.form.elfClass != here.form.elfClass) {
        *error = "this host cannot load modules for " + target.name + ": it loads " +
                 ElfMachineName(here.form.machine) + " shared objects";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!CheckModuleFile(path, expectation, &bytes, error))
        return false;
    SharedFunction entry;
    if (!LoadSharedFunction(path, ZEK_LINUX_ENTRY_NAME, &entry, error))
        return false;
    module->handle = entry.handle;
    module->entry = entry.address;
    return true;
}

void UnloadModule(LoadedModule *module)
{
    dlclose(module->handle);
}

} // namespace zekhost
