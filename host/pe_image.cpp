// Reading a PE32 i386 DLL from its file; see pe_image.h.
#include "pe_image.h"

#include <string.h>

#include <algorithm>

namespace zekhost {

namespace {

// Offsets in the file header (after the PE signature) and the PE32 optional header.
enum : uint32_t {
    kFileHeaderSize = 20,
    kOptMagic = 0,
    kOptEntryPoint = 16,
    kOptImageBase = 28,
    kOptSizeOfImage = 56,
    kOptSizeOfHeaders = 60,
    kOptDllCharacteristics = 70,
    kOptRvaCount = 92,
    kOptDirectories = 96,
};

enum : uint32_t {
    kSectionHeaderSize = 40,
    kImportDescriptorSize = 20,
    kExportDirectorySize = 40,
    kRelocBlockHeaderSize = 8,
    kLargestImage = 64u << 20,
};

// Base relocation types: padding, and a 32-bit word to adjust by the delta.
enum : uint32_t { kRelocAbsolute = 0, kRelocHighLow = 3 };

// True when [offset, offset + length) lies within `size` bytes.
bool Within(uint64_t offset, uint64_t length, uint64_t size)
{
    // Comparing length with size - offset only after offset <= size holds keeps the sum from
    // overflowing. For example, offset 10, length 5 and size 12 give 5 <= 2, which is false.
    return offset <= size && length <= size - offset;
}

// Stores the reason and returns false, so a caller can refuse and stop in one `return
// Refuse(...)`.
bool Refuse(std::string *error, const std::string &why)
{
    *error = why;
    return false;
}

// A NUL-terminated name inside the image, or null.
const char *NameAt(const PeImage &image, uint32_t rva)
{
    // The memchr is bounded by what is left of the image, so a name with no NUL before the image
    // ends yields null instead of being read past the buffer.
    if (rva >= image.imageSize || memchr(&image.image[rva], 0, image.imageSize - rva) == nullptr)
        return nullptr;
    return reinterpret_cast<const char *>(&image.image[rva]);
}

// Reads without a bounds check. The caller must already have shown, by PeHas or by the directory
// checks in ReadPeImage, that the bytes lie inside the image.
uint16_t Image16(const PeImage &image, uint32_t rva)
{
    return PeRead16(&image.image[rva]);
}

uint32_t Image32(const PeImage &image, uint32_t rva)
{
    return PeRead32(&image.image[rva]);
}

bool ReadSections(const std::vector<uint8_t> &file, uint32_t table, uint32_t count,
                  PeImage *image, std::string *error)
{
    // The table's length is computed in 64 bits, so a large section count cannot wrap the product.
    if (!Within(table, uint64_t{kSectionHeaderSize} * count, file.size()))
        return Refuse(error, "section table truncated");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *s = file.data() + table + kSectionHeaderSize * i;
        // The header holds virtual size at 8, virtual address at 12, raw size at 16, raw offset at
        // 20 and characteristics at 36. A full 8-byte name has no NUL, so strnlen stops at 8.
        PeSection section{std::string(reinterpret_cast<const char *>(s), strnlen(
                                          reinterpret_cast<const char *>(s), 8)),
                          PeRead32(s + 12), PeRead32(s + 8), PeRead32(s + 20),
                          PeRead32(s + 16), PeRead32(s + 36)};
        // Only the smaller of raw and virtual size is later copied from the file, so only that
        // much must lie in it. For example, raw 0x200 and virtual 0x150 check and copy 0x150
        // bytes.
        const uint32_t loaded = std::min(section.rawSize, section.virtualSize);
        if (!Within(section.virtualAddress, section.virtualSize, image->imageSize) ||
            !Within(section.rawOffset, loaded, file.size()))
            return Refuse(error, "section outside the image or the file");
        image->sections.push_back(section);
    }
    return true;
}

// Headers first, then each section in table order; past its raw data a
// section reads as zeros.
void LayOut(const std::vector<uint8_t> &file, uint32_t headersSize, PeImage *image)
{
    // Zero-filling first gives the zeros past each section's raw data. The copies need no checks
    // because ReadPeImage has bounded headersSize and ReadSections has bounded every section. A
    // later section overlapping an earlier one overwrites it.
    image->image.assign(image->imageSize, 0);
    memcpy(image->image.data(), file.data(), headersSize);
    for (const PeSection &section : image->sections) {
        const uint32_t loaded = std::min(section.rawSize, section.virtualSize);
        memcpy(&image->image[section.virtualAddress], file.data() + section.rawOffset, loaded);
    }
}

} // namespace

uint16_t PeRead16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t PeRead32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool PeHas(const PeImage &image, uint32_t rva, uint32_t length)
{
    return Within(rva, length, image.imageSize);
}

bool ReadPeImage(const std::vector<uint8_t> &file, PeImage *image, std::string *error)
{
    const size_t size = file.size();
    const uint8_t *p = file.data();
    // 0x40 bytes cover the MZ header up to and including the PE header offset stored at 0x3C.
    if (size < 0x40 || p[0] != 'M' || p[1] != 'Z')
        return Refuse(error, "no MZ header");
    const uint32_t peOffset = PeRead32(p + 0x3C);
    // The signature and the whole 20-byte file header must fit, because the fields after it are
    // read without further checks.
    if (!Within(peOffset, 4 + kFileHeaderSize, size) || memcmp(p + peOffset, "PE\0\0", 4) != 0)
        return Refuse(error, "no PE signature");
    const uint8_t *fileHeader = p + peOffset + 4;
    image->machine = PeRead16(fileHeader);
    if (image->machine != kPeMachineI386)
        return Refuse(error, "not an i386 image");
    const uint16_t sectionCount = PeRead16(fileHeader + 2);
    const uint16_t optionalSize = PeRead16(fileHeader + 16);
    image->characteristics = PeRead16(fileHeader + 18);
    if ((image->characteristics & kPeFileExecutable) == 0 ||
        (image->characteristics & kPeFileDll) == 0)
        return Refuse(error, "not a DLL image");
    const uint32_t optional = peOffset + 4 + kFileHeaderSize;
    // An optional header shorter than the offset of the directory array cannot hold the PE32
    // fields read below.
    if (optionalSize < kOptDirectories || !Within(optional, optionalSize, size))
        return Refuse(error, "optional header truncated");
    const uint8_t *opt = p + optional;
    image->magic = PeRead16(opt + kOptMagic);
    if (image->magic != kPeMagicPe32)
        return Refuse(error, "not PE32");
    image->entryPoint = PeRead32(opt + kOptEntryPoint);
    image->imageBase = PeRead32(opt + kOptImageBase);
    image->imageSize = PeRead32(opt + kOptSizeOfImage);
    image->dllCharacteristics = PeRead16(opt + kOptDllCharacteristics);
    const uint32_t headersSize = PeRead32(opt + kOptSizeOfHeaders);
    const uint32_t directoryCount = PeRead32(opt + kOptRvaCount);
    // Bounding the count to 16 first keeps the directories array index in range, and it keeps 8 *
    // directoryCount small.
    if (directoryCount > kPeDirectoryCount || kOptDirectories + 8 * directoryCount > optionalSize)
        return Refuse(error, "bad data directories");
    for (uint32_t i = 0; i < directoryCount; ++i)
        image->directories[i] = {PeRead32(opt + kOptDirectories + 8 * i),
                                 PeRead32(opt + kOptDirectories + 8 * i + 4)};
    // This is checked before ReadSections, which measures sections against imageSize. The 64 MiB
    // cap bounds the buffer LayOut allocates.
    if (image->imageSize == 0 || image->imageSize > kLargestImage ||
        headersSize > image->imageSize || headersSize > size)
        return Refuse(error, "bad image size");

    if (!ReadSections(file, optional + optionalSize, sectionCount, image, error))
        return false;
    // All 16 entries are checked, so later readers may index the image at any non-empty directory
    // without rechecking its extent.
    for (const PeDirectory &directory : image->directories) {
        if (directory.size != 0 && !PeHas(*image, directory.rva, directory.size))
            return Refuse(error, "data directory outside the image");
    }
    // The layout comes last, because it copies without checks of its own.
    LayOut(file, headersSize, image);
    return true;
}

// An import directory holding only its all-zero terminator imports nothing.
bool ReadPeImports(const PeImage &image, std::vector<std::string> *dlls, std::string *error)
{
    dlls->clear();
    const PeDirectory imports = image.directories[kPeDirectoryImport];
    // A zero rva and a zero size mean there is no import directory. That is not an error.
    if (imports.size == 0 && imports.rva == 0)
        return true;
    if (!PeHas(image, imports.rva, kImportDescriptorSize))
        return Refuse(error, "import directory truncated");
    // The walk ends at the terminator, or silently when the next descriptor would run past the
    // image.
    for (uint32_t at = imports.rva; PeHas(image, at, kImportDescriptorSize);
         at += kImportDescriptorSize) {
        const uint8_t *descriptor = &image.image[at];
        if (std::all_of(descriptor, descriptor + kImportDescriptorSize,
                        [](uint8_t byte) { return byte == 0; }))
            break;
        // The name's relative address sits at offset 12 of the descriptor. An unreadable name is
        // listed as "?" instead of refusing the file.
        const char *dll = NameAt(image, PeRead32(descriptor + 12));
        dlls->push_back(dll != nullptr ? dll : "?");
    }
    return true;
}

// Blocks of one page each: the page's address, the block's size, then 16-bit
// entries of a type (high 4 bits) and an offset into the page.
bool ReadPeRelocations(const PeImage &image, std::vector<uint32_t> *targets, std::string *error)
{
    targets->clear();
    const PeDirectory relocs = image.directories[kPeDirectoryBaseReloc];
    uint32_t position = relocs.rva;
    const uint32_t end = relocs.rva + relocs.size;
    // Each block must have room for its 8-byte header before the directory's end. A size of 0
    // means no relocations.
    while (relocs.size != 0 && position + kRelocBlockHeaderSize <= end) {
        const uint32_t page = Image32(image, position);
        const uint32_t blockSize = Image32(image, position + 4);
        // A block size under 8 would leave position where it is, and the loop would never end.
        if (blockSize < kRelocBlockHeaderSize || blockSize > end - position)
            return Refuse(error, "bad relocation block");
        for (uint32_t entry = kRelocBlockHeaderSize; entry + 2 <= blockSize; entry += 2) {
            const uint16_t word = Image16(image, position + entry);
            const uint32_t type = word >> 12;
            // For example, word 0x3123 gives type 3 and offset 0x123, so the target is page +
            // 0x123.
            const uint32_t target = page + (word & 0x0FFFu);
            if (type == kRelocAbsolute)
                continue;
            if (type != kRelocHighLow)
                return Refuse(error, std::string("relocation type ").append(std::to_string(type)));
            if (!PeHas(image, target, 4))
                return Refuse(error, "relocation outside the image");
            targets->push_back(target);
        }
        position += blockSize;
    }
    return true;
}

// The export directory: counts at 20 and 24, then the address table, the name
// table and the table of each name's index into the address table.
bool ReadPeExports(const PeImage &image, PeExports *exports, std::string *error)
{
    *exports = PeExports{};
    const PeDirectory directory = image.directories[kPeDirectoryExport];
    // A missing or short export directory is not an error; present stays false.
    if (directory.size < kExportDirectorySize || !PeHas(image, directory.rva, kExportDirectorySize))
        return true;
    exports->present = true;
    const uint32_t functionCount = Image32(image, directory.rva + 20);
    const uint32_t nameCount = Image32(image, directory.rva + 24);
    const uint32_t functions = Image32(image, directory.rva + 28);
    const uint32_t names = Image32(image, directory.rva + 32);
    const uint32_t ordinals = Image32(image, directory.rva + 36);
    if (!PeHas(image, functions, 4 * functionCount) || !PeHas(image, names, 4 * nameCount) ||
        !PeHas(image, ordinals, 2 * nameCount))
        return Refuse(error, "export tables outside the image");
    exports->addressCount = functionCount;

    for (uint32_t i = 0; i < nameCount; ++i) {
        const char *name = NameAt(image, Image32(image, names + 4 * i));
        if (name == nullptr)
            return Refuse(error, "export name outside the image");
        // This is an index straight into the address table, with no ordinal base applied, so it is
        // checked against functionCount.
        const uint16_t index = Image16(image, ordinals + 2 * i);
        if (index >= functionCount)
            return Refuse(error, "export ordinal out of range");
        const uint32_t rva = Image32(image, functions + 4 * index);
        // An address inside the export directory forwards to another DLL.
        if (rva >= directory.rva && rva < directory.rva + directory.size)
            return Refuse(error, std::string("forwarded export ") + name);
        // Address 0 is refused along with addresses past the image.
        if (rva == 0 || rva >= image.imageSize)
            return Refuse(error, std::string("export outside the image: ") + name);
        exports->named.push_back({name, rva});
    }
    return true;
}

const PeSection *PeSectionAt(const PeImage &image, uint32_t rva)
{
    for (const PeSection &section : image.sections) {
        // Taking the larger extent makes an address past the virtual size but still within the raw
        // data count as inside the section.
        const uint32_t extent = std::max(section.virtualSize, section.rawSize);
        if (rva >= section.virtualAddress && rva - section.virtualAddress < extent)
            return &section;
    }
    return nullptr;
}

uint32_t PeFileBytesAt(const PeImage &image, uint32_t rva)
{
    const PeSection *section = PeSectionAt(image, rva);
    if (section == nullptr)
        return 0;
    const uint32_t fromFile = std::min(section->virtualSize, section->rawSize);
    const uint32_t offset = rva - section->virtualAddress;
    // For a section at 0x1000 with virtual size 0x800 and raw size 0x600, rva 0x1100 gives 0x500
    // and rva 0x1700 gives 0.
    return offset < fromFile ? fromFile - offset : 0;
}

} // namespace zekhost
