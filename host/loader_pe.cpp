// Loading the Windows deliverable: our own loader for a PE32 i386 DLL, run in
// an i386 host.  The reader (pe_image.h) lays the image out as the Windows
// loader would place it; here it is mapped, relocated to wherever the mapping
// landed, and its exports are found by name.  It must stand alone: an image
// that imports anything is refused, and its entry point is never called (the
// module runs no code when loaded).
// The calls into the module and its services: windows_binding_i386.cpp.
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "host.h"
#include "module_check.h"
#include "pe_image.h"

#if !defined(__i386__)
#error "the PE loader runs the module in process and needs an i386 host"
#endif

namespace zekhost {

namespace {

const char kEntryName[] = ZEK_WINDOWS_ENTRY_NAME;
const char kEntryAliasName[] = ZEK_WINDOWS_ENTRY_ALIAS;
const char kTableName[] = ZEK_WINDOWS_TABLE_NAME;

void Write32(uint8_t *p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A mapping that is released unless the loaded module takes it over.
struct Mapping {
    uint8_t *base = nullptr;
    uint32_t size = 0;
    ~Mapping()
    {
        if (base != nullptr)
            munmap(base, size);
    }
};

// A module that needs anything from elsewhere cannot be served here: no
// import descriptor, no bound or delayed imports, no thread-local data.
bool StandsAlone(const PeImage &image, std::string *why)
{
    std::vector<std::string> dlls;
    if (!ReadPeImports(image, &dlls, why))
        return false;
    if (!dlls.empty()) {
        *why = "imports from " + dlls.front();
        return false;
    }
    if (image.directories[kPeDirectoryBoundImport].size != 0 ||
        image.directories[kPeDirectoryDelayImport].size != 0) {
        *why = "bound or delayed imports";
        return false;
    }
    if (image.directories[kPeDirectoryTls].size != 0) {
        *why = "thread-local storage";
        return false;
    }
    return true;
}

// Moves every relocated word by the distance from the preferred base.
bool Relocate(const PeImage &image, uint8_t *mapped, std::string *why)
{
    std::vector<uint32_t> targets;
    if (!ReadPeRelocations(image, &targets, why))
        return false;
    const uint32_t delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapped)) -
                           image.imageBase;
    for (uint32_t target : targets)
        Write32(mapped + target, PeRead32(mapped + target) + delta);
    return true;
}

bool FindExports(const PeImage &image, uint8_t *mapped, LoadedModule *module, std::string *why)
{
    PeExports exports;
    if (!ReadPeExports(image, &exports, why))
        return false;
    if (!exports.present) {
        *why = "no export directory";
        return false;
    }
    for (const PeExport &named : exports.named) {
        if (named.name == kEntryName)
            module->entry = mapped + named.rva;
        else if (named.name == kEntryAliasName)
            module->entryAlias = mapped + named.rva;
        else if (named.name == kTableName)
            module->exportedTable = mapped + named.rva;
    }
    if (module->entry == nullptr)
        *why = "no export " ZEK_WINDOWS_ENTRY_NAME;
    else if (module->entryAlias == nullptr)
        *why = "no export " ZEK_WINDOWS_ENTRY_ALIAS;
    else if (module->exportedTable == nullptr)
        *why = "no export " ZEK_WINDOWS_TABLE_NAME;
    else if (!PeHas(image, static_cast<uint32_t>(static_cast<uint8_t *>(module->exportedTable) -
                                                mapped),
                    static_cast<uint32_t>(sizeof(WindowsInstructionDef) * kTableEntries)))
        *why = ZEK_WINDOWS_TABLE_NAME " runs past the image";
    else
        return true;
    return false;
}

// Maps the image read from `file`, refuses what cannot run here, relocates it
// to where the mapping landed and finds the three exports.
bool Load(const std::vector<uint8_t> &file, LoadedModule *module, std::string *why)
{
    PeImage image;
    if (!ReadPeImage(file, &image, why))
        return false;
    Mapping mapping;
    void *address = mmap(nullptr, image.imageSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        *why = "cannot map the image";
        return false;
    }
    mapping.base = static_cast<uint8_t *>(address);
    mapping.size = image.imageSize;
    memcpy(mapping.base, image.image.data(), image.imageSize);
    if (!StandsAlone(image, why) || !Relocate(image, mapping.base, why) ||
        !FindExports(image, mapping.base, module, why))
        return false;
    module->handle = mapping.base;
    module->imageSize = mapping.size;
    mapping.base = nullptr; // the module owns the mapping now
    return true;
}

} // namespace

bool LoadModule(const std::string &path, const Target &target, LoadedModule *module, std::string *error)
{
    ModuleExpectation expectation;
    if (!ModuleExpectationFor(target.name, &expectation) || expectation.form.format != ModuleFormat::Pe) {
        *error = "this host cannot load modules for " + target.name + ": it loads Windows DLLs";
        return false;
    }
    std::vector<uint8_t> file;
    if (!CheckModuleFile(path, expectation, &file, error))
        return false;
    LoadedModule found;
    std::string why;
    if (!Load(file, &found, &why)) {
        *error = path + ": not a loadable module: " + why;
        return false;
    }
    *module = found;
    return true;
}

void UnloadModule(LoadedModule *module)
{
    munmap(module->handle, module->imageSize);
}

} // namespace zekhost
