// Loading a module in zek-sim on Windows: the system loader, LoadLibrary and
// GetProcAddress, as a controller runtime on Windows does.  The 64-bit
// zek-sim.exe loads the development module (a DLL of the Linux binding's
// entry); its 32-bit helper loads zek.qrb, the deliverable itself, after the
// same file check as everywhere.  The calls into either are the binding's
// (linux_binding.cpp, windows_binding_i386.cpp).
#include <windows.h>

#include <string>
#include <vector>

#include "code_range.h"
#include "host.h"
#include "module_check.h"
#include "windows_text.h"

namespace zekhost {

std::wstring WideOfUtf8(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

namespace {

std::string SystemMessage(DWORD code)
{
    char text[512];
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

void *Export(HMODULE handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(handle, name));
}

// The file itself, never one found along the DLL search path, with the
// DLLs it needs (none) looked up beside it.
HMODULE LoadFile(const std::string &path, std::string *error)
{
    const HMODULE handle = LoadLibraryExW(WideOfUtf8(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr)
        *error = path + ": cannot load: " + SystemMessage(GetLastError());
    return handle;
}

} // namespace

bool LoadSharedFunction(const std::string &path, const std::string &name, SharedFunction *function,
                        std::string *error)
{
    const HMODULE handle = LoadFile(path, error);
    if (handle == nullptr)
        return false;
    void *address = Export(handle, name.c_str());
    if (address == nullptr) {
        *error = path + ": no " + name;
        FreeLibrary(handle);
        return false;
    }
    function->handle = handle;
    function->address = address;
    return true;
}

bool LoadModule(const std::string &path, const Target &target, LoadedModule *module, std::string *error)
{
    ModuleExpectation expectation;
    if (!ModuleExpectationFor(target.name, &expectation) || expectation.form.format != ModuleFormat::Pe ||
        (target.binding == Binding::Windows) != (sizeof(void *) == 4)) {
        *error = "this zek-sim cannot load modules for " + target.name;
        return false;
    }
    // zek.qrb gets the check every host makes; the development module, a
    // PE32+ file, only the system loader's.
    std::vector<uint8_t> bytes;
    if (target.binding == Binding::Windows && !CheckModuleFile(path, expectation, &bytes, error))
        return false;
    const HMODULE handle = LoadFile(path, error);
    if (handle == nullptr)
        return false;
    LoadedModule found;
    found.handle = handle;
    if (target.binding == Binding::Windows) {
        found.entry = Export(handle, ZEK_WINDOWS_ENTRY_NAME);
        found.entryAlias = Export(handle, ZEK_WINDOWS_ENTRY_ALIAS);
        found.exportedTable = Export(handle, ZEK_WINDOWS_TABLE_NAME);
        if (found.entryAlias == nullptr || found.exportedTable == nullptr)
            found.entry = nullptr;
    } else {
        found.entry = Export(handle, ZEK_LINUX_ENTRY_NAME);
    }
    if (found.entry == nullptr) {
        *error = path + ": not a loadable module: its exports are not the module's";
        FreeLibrary(handle);
        return false;
    }
    *module = found;
    return true;
}

void UnloadModule(LoadedModule *module)
{
    FreeLibrary(static_cast<HMODULE>(module->handle));
}

// Instructions are counted under an ARM emulator only, which Windows lacks.
CodeRange CodeRangeOf(const void *)
{
    return {};
}

} // namespace zekhost
