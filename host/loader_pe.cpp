// Loading the Windows deliverable: our own loader for a PE32 i386 DLL, run in
// an i386 host.  The image is mapped as the Windows loader would place it,
// relocated to wherever the mapping landed, and searched for its exports by
// name.  It must stand alone: an image that imports anything is refused, and
// its entry point is never called (the module runs no code when loaded).
//
// The module calls our service entry (service_entry_i386.S) with the service's
// offset in EAX; the two services it uses are the C functions below.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host.h"

#if !defined(__i386__)
#error "the PE loader runs the module in process and needs an i386 host"
#endif

extern "C" {
// The code address handed to the module with Init.
void ZekServiceEntry();

// Reached from ZekServiceEntry with the module's stack, which is aligned to
// 4 bytes only; each realigns before it does anything else.
__attribute__((force_align_arg_pointer)) void ZekMessageService(const char *format, ...);
__attribute__((force_align_arg_pointer)) void *ZekStatusBlockService(int32_t a, int32_t b,
                                                                      int32_t c);
__attribute__((force_align_arg_pointer)) void ZekUnexpectedService(uint32_t offset);
}

void ZekMessageService(const char *format, ...)
{
    if (zekhost::ModuleHost::current == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = zekhost::FormatMessage(format, arguments);
    va_end(arguments);
    zekhost::ModuleHost::current->RecordMessage(text);
}

void *ZekStatusBlockService(int32_t a, int32_t b, int32_t c)
{
    if (zekhost::ModuleHost::current == nullptr)
        return nullptr;
    return zekhost::ModuleHost::current->AnswerStatusRequest(a, b, c);
}

void ZekUnexpectedService(uint32_t offset)
{
    if (zekhost::ModuleHost::current != nullptr)
        zekhost::ModuleHost::current->RecordUnexpectedService(offset);
}

namespace zekhost {

namespace {

// The parts of the PE format the loader reads, all little-endian.
enum : uint16_t {
    kMachineI386 = 0x014C,
    kMagicPe32 = 0x010B,
    kFileExecutable = 0x0002,
    kFileDll = 0x2000,
    kRelocAbsolute = 0,
    kRelocHighLow = 3,
};

enum {
    kDirectoryExport = 0,
    kDirectoryImport = 1,
    kDirectoryBaseReloc = 5,
    kDirectoryTls = 9,
    kDirectoryBoundImport = 11,
    kDirectoryDelayImport = 13,
};

// Offsets inside the optional header (PE32).
enum : uint32_t {
    kOptMagic = 0,
    kOptImageBase = 28,
    kOptSizeOfImage = 56,
    kOptSizeOfHeaders = 60,
    kOptRvaCount = 92,
    kOptDirectories = 96,
};

const char kEntryName[] = ZEK_WINDOWS_ENTRY_NAME;
const char kEntryAliasName[] = ZEK_WINDOWS_ENTRY_ALIAS;
const char kTableName[] = ZEK_WINDOWS_TABLE_NAME;

struct Directory {
    uint32_t rva;
    uint32_t size;
};

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

uint16_t Read16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Read32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Write32(uint8_t *p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// True when [offset, offset + length) lies within `size` bytes.
bool Within(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// The image as mapped, with bounds-checked access by relative address.
class Image {
public:
    Image(uint8_t *base, uint32_t size) : base_(base), size_(size) {}
    bool Has(uint32_t rva, uint32_t length) const { return Within(rva, length, size_); }
    uint8_t *At(uint32_t rva) const { return base_ + rva; }
    // A NUL-terminated name inside the image, or null.
    const char *Name(uint32_t rva) const
    {
        if (rva >= size_ || memchr(base_ + rva, 0, size_ - rva) == nullptr)
            return nullptr;
        return reinterpret_cast<const char *>(base_ + rva);
    }

private:
    uint8_t *base_;
    uint32_t size_;
};

class Loader {
public:
    Loader(const std::vector<uint8_t> &file, std::string *error) : file_(file), error_(error) {}
    ~Loader()
    {
        if (mapped_ != nullptr)
            munmap(mapped_, imageSize_);
    }

    bool Load(LoadedModule *module)
    {
        if (!ReadHeaders() || !Map() || !CopySections() || !CheckNoImports() || !Relocate() ||
            !FindExports(module))
            return false;
        module->handle = mapped_;
        module->imageSize = imageSize_;
        mapped_ = nullptr; // the module owns the mapping now
        return true;
    }

private:
    bool Fail(const std::string &why)
    {
        *error_ = "not a loadable module: " + why;
        return false;
    }

    bool ReadHeaders()
    {
        const size_t size = file_.size();
        const uint8_t *p = file_.data();
        if (size < 0x40 || p[0] != 'M' || p[1] != 'Z')
            return Fail("no MZ header");
        const uint32_t peOffset = Read32(p + 0x3C);
        if (!Within(peOffset, 24, size) || memcmp(p + peOffset, "PE\0\0", 4) != 0)
            return Fail("no PE signature");
        const uint8_t *fileHeader = p + peOffset + 4;
        if (Read16(fileHeader) != kMachineI386)
            return Fail("not an i386 image");
        sectionCount_ = Read16(fileHeader + 2);
        const uint16_t optionalSize = Read16(fileHeader + 16);
        const uint16_t characteristics = Read16(fileHeader + 18);
        if ((characteristics & kFileExecutable) == 0 || (characteristics & kFileDll) == 0)
            return Fail("not a DLL image");
        optional_ = peOffset + 24;
        if (optionalSize < kOptDirectories || !Within(optional_, optionalSize, size))
            return Fail("optional header truncated");
        const uint8_t *opt = p + optional_;
        if (Read16(opt + kOptMagic) != kMagicPe32)
            return Fail("not PE32");
        preferredBase_ = Read32(opt + kOptImageBase);
        imageSize_ = Read32(opt + kOptSizeOfImage);
        headersSize_ = Read32(opt + kOptSizeOfHeaders);
        uint32_t directoryCount = Read32(opt + kOptRvaCount);
        if (directoryCount > 16 || kOptDirectories + 8 * directoryCount > optionalSize)
            return Fail("bad data directories");
        for (uint32_t i = 0; i < directoryCount; ++i)
            directories_[i] = {Read32(opt + kOptDirectories + 8 * i),
                               Read32(opt + kOptDirectories + 8 * i + 4)};
        if (imageSize_ == 0 || imageSize_ > (64u << 20) || headersSize_ > imageSize_ ||
            headersSize_ > size)
            return Fail("bad image size");

        sections_ = optional_ + optionalSize;
        if (!Within(sections_, 40ull * sectionCount_, size))
            return Fail("section table truncated");
        for (uint32_t i = 0; i < sectionCount_; ++i) {
            const uint8_t *s = p + sections_ + 40 * i;
            Section section{Read32(s + 12), Read32(s + 8), Read32(s + 20), Read32(s + 16)};
            const uint32_t loaded = std::min(section.rawSize, section.virtualSize);
            if (!Within(section.virtualAddress, section.virtualSize, imageSize_) ||
                !Within(section.rawOffset, loaded, size))
                return Fail("section outside the image or the file");
            sectionList_.push_back(section);
        }
        for (int i = 0; i < 16; ++i) {
            if (directories_[i].size != 0 && !Within(directories_[i].rva, directories_[i].size,
                                                     imageSize_))
                return Fail("data directory outside the image");
        }
        return true;
    }

    bool Map()
    {
        void *address = mmap(nullptr, imageSize_, PROT_READ | PROT_WRITE | PROT_EXEC,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED)
            return Fail("cannot map the image");
        mapped_ = static_cast<uint8_t *>(address);
        return true;
    }

    bool CopySections()
    {
        memcpy(mapped_, file_.data(), headersSize_);
        for (const Section &section : sectionList_) {
            // Past its raw data a section reads as zeros, as the fresh mapping is.
            const uint32_t loaded = std::min(section.rawSize, section.virtualSize);
            memcpy(mapped_ + section.virtualAddress, file_.data() + section.rawOffset, loaded);
        }
        return true;
    }

    // A module that needs anything from elsewhere cannot be served here: no
    // import descriptor (an empty directory holding only its all-zero
    // terminator is none), no bound or delayed imports, no thread-local data.
    bool CheckNoImports()
    {
        Image image(mapped_, imageSize_);
        const Directory imports = directories_[kDirectoryImport];
        if (imports.size != 0 || imports.rva != 0) {
            if (!image.Has(imports.rva, 20))
                return Fail("import directory truncated");
            const uint8_t *descriptor = image.At(imports.rva);
            for (int i = 0; i < 20; ++i) {
                if (descriptor[i] != 0) {
                    const char *dll = image.Name(Read32(descriptor + 12));
                    return Fail(std::string("imports from ") + (dll != nullptr ? dll : "?"));
                }
            }
        }
        if (directories_[kDirectoryBoundImport].size != 0 ||
            directories_[kDirectoryDelayImport].size != 0)
            return Fail("bound or delayed imports");
        if (directories_[kDirectoryTls].size != 0)
            return Fail("thread-local storage");
        return true;
    }

    bool Relocate()
    {
        const uint32_t delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapped_)) -
                               preferredBase_;
        const Directory relocs = directories_[kDirectoryBaseReloc];
        Image image(mapped_, imageSize_);
        uint32_t position = relocs.rva;
        const uint32_t end = relocs.rva + relocs.size;
        while (relocs.size != 0 && position + 8 <= end) {
            const uint32_t page = Read32(image.At(position));
            const uint32_t blockSize = Read32(image.At(position + 4));
            if (blockSize < 8 || blockSize > end - position)
                return Fail("bad relocation block");
            for (uint32_t entry = 8; entry + 2 <= blockSize; entry += 2) {
                const uint16_t word = Read16(image.At(position + entry));
                const uint32_t type = word >> 12;
                const uint32_t target = page + (word & 0x0FFFu);
                if (type == kRelocAbsolute)
                    continue;
                if (type != kRelocHighLow)
                    return Fail("relocation type " + std::to_string(type));
                if (!image.Has(target, 4))
                    return Fail("relocation outside the image");
                Write32(image.At(target), Read32(image.At(target)) + delta);
            }
            position += blockSize;
        }
        return true;
    }

    bool FindExports(LoadedModule *module)
    {
        const Directory exports = directories_[kDirectoryExport];
        Image image(mapped_, imageSize_);
        if (exports.size < 40 || !image.Has(exports.rva, 40))
            return Fail("no export directory");
        const uint8_t *directory = image.At(exports.rva);
        const uint32_t functionCount = Read32(directory + 20);
        const uint32_t nameCount = Read32(directory + 24);
        const uint32_t functions = Read32(directory + 28);
        const uint32_t names = Read32(directory + 32);
        const uint32_t ordinals = Read32(directory + 36);
        if (!image.Has(functions, 4 * functionCount) || !image.Has(names, 4 * nameCount) ||
            !image.Has(ordinals, 2 * nameCount))
            return Fail("export tables outside the image");

        for (uint32_t i = 0; i < nameCount; ++i) {
            const char *name = image.Name(Read32(image.At(names + 4 * i)));
            if (name == nullptr)
                return Fail("export name outside the image");
            const uint16_t index = Read16(image.At(ordinals + 2 * i));
            if (index >= functionCount)
                return Fail("export ordinal out of range");
            const uint32_t rva = Read32(image.At(functions + 4 * index));
            // An address inside the export directory forwards to another DLL.
            if (rva >= exports.rva && rva < exports.rva + exports.size)
                return Fail(std::string("forwarded export ") + name);
            if (rva == 0 || rva >= imageSize_)
                return Fail(std::string("export outside the image: ") + name);
            void *address = mapped_ + rva;
            if (strcmp(name, kEntryName) == 0)
                module->entry = address;
            else if (strcmp(name, kEntryAliasName) == 0)
                module->entryAlias = address;
            else if (strcmp(name, kTableName) == 0)
                module->exportedTable = address;
        }
        if (module->entry == nullptr)
            return Fail("no export " ZEK_WINDOWS_ENTRY_NAME);
        if (module->entryAlias == nullptr)
            return Fail("no export " ZEK_WINDOWS_ENTRY_ALIAS);
        if (module->exportedTable == nullptr)
            return Fail("no export " ZEK_WINDOWS_TABLE_NAME);
        if (!image.Has(static_cast<uint32_t>(static_cast<uint8_t *>(module->exportedTable) -
                                             mapped_),
                       static_cast<uint32_t>(sizeof(WindowsInstructionDef) * kTableEntries)))
            return Fail(ZEK_WINDOWS_TABLE_NAME " runs past the image");
        return true;
    }

    const std::vector<uint8_t> &file_;
    std::string *error_;
    uint32_t sectionCount_ = 0;
    uint32_t optional_ = 0;
    uint32_t sections_ = 0;
    uint32_t preferredBase_ = 0;
    uint32_t imageSize_ = 0;
    uint32_t headersSize_ = 0;
    Directory directories_[16] = {};
    std::vector<Section> sectionList_;
    uint8_t *mapped_ = nullptr;
};

} // namespace

void *HostServiceLink()
{
    return reinterpret_cast<void *>(&ZekServiceEntry);
}

bool LoadModule(const std::string &path, LoadedModule *module, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open";
        return false;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    LoadedModule found;
    Loader loader(file, error);
    if (!loader.Load(&found)) {
        *error = path + ": " + *error;
        return false;
    }
    *module = found;
    return true;
}

void UnloadModule(LoadedModule *module)
{
    munmap(module->handle, module->imageSize);
}

int32_t CallEntry(const LoadedModule &module, CommandRecord *record)
{
    typedef int32_t(ZEK_WINDOWS_CALL * Entry)(CommandRecord *, int32_t);
    return reinterpret_cast<Entry>(module.entry)(record, 0);
}

int32_t CallHandlerAt(void *handler, int32_t enable, int32_t operandCount, Operand *operands)
{
    return reinterpret_cast<WindowsHandler>(handler)(enable, operandCount, operands);
}

} // namespace zekhost
