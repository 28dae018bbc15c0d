// Reading a Windows module: a PE32 i386 DLL, from the bytes of its file.
//
// The reader lays the image out as the Windows loader would place it (headers,
// then each section at its relative address, zeros past its raw data) in an
// ordinary buffer, and reads the imports, base relocations and exports from
// there.  It maps and runs nothing, so it builds on every host.  The i386
// loader (loader_pe.cpp) maps, relocates and calls what it finds; zek-pe-info
// prints it for the binary check.
//
// Every reading step refuses a file it cannot read with a short reason, and
// stops there.
#ifndef ZEK_HOST_PE_IMAGE_H
#define ZEK_HOST_PE_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace zekhost {

// Header values, all little-endian in the file.
enum : uint16_t {
    kPeMachineI386 = 0x014C,
    kPeMagicPe32 = 0x010B,
    kPeFileExecutable = 0x0002,
    kPeFileDll = 0x2000,
    kPeDllNoSehHandlers = 0x0400,
};

// Section characteristics.
enum : uint32_t {
    kPeSectionCode = 0x00000020,
    kPeSectionInitialisedData = 0x00000040,
    kPeSectionExecute = 0x20000000,
    kPeSectionRead = 0x40000000,
    kPeSectionWrite = 0x80000000,
};

// Data directories by index.
enum : int {
    kPeDirectoryExport = 0,
    kPeDirectoryImport = 1,
    kPeDirectoryException = 3,
    kPeDirectoryBaseReloc = 5,
    kPeDirectoryTls = 9,
    kPeDirectoryLoadConfig = 10,
    kPeDirectoryBoundImport = 11,
    kPeDirectoryImportAddresses = 12,
    kPeDirectoryDelayImport = 13,
    kPeDirectoryRuntimeHeader = 14,
    kPeDirectoryCount = 16,
};

struct PeDirectory {
    uint32_t rva;
    uint32_t size;
};

struct PeSection {
    std::string name; // up to 8 characters
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
    uint32_t characteristics;
};

struct PeImage {
    uint16_t machine = 0;
    uint16_t magic = 0; // of the optional header
    uint16_t characteristics = 0;
    uint16_t dllCharacteristics = 0;
    uint32_t entryPoint = 0; // relative address; 0 when the DLL has none
    uint32_t imageBase = 0;  // the preferred base the relocations are made for
    uint32_t imageSize = 0;
    PeDirectory directories[kPeDirectoryCount] = {};
    std::vector<PeSection> sections;
    std::vector<uint8_t> image; // imageSize bytes, laid out and not relocated
};

// One exported name and the relative address it names.
struct PeExport {
    std::string name;
    uint32_t rva;
};

struct PeExports {
    bool present = false;       // an export directory exists
    uint32_t addressCount = 0;  // entries in its address table
    std::vector<PeExport> named; // in the order of the name table
};

// Headers and sections, and the laid-out image.  Only a PE32 i386 DLL whose
// sections and directories lie inside the image and the file is read.
bool ReadPeImage(const std::vector<uint8_t> &file, PeImage *image, std::string *error);

// The DLL named by each import descriptor up to the all-zero terminator ("?"
// for a name that cannot be read); none for an image that imports nothing.
bool ReadPeImports(const PeImage &image, std::vector<std::string> *dlls, std::string *error);

// The relative address of every 32-bit word the base relocations adjust, in
// their order.  Any relocation type besides those two words is refused.
bool ReadPeRelocations(const PeImage &image, std::vector<uint32_t> *targets, std::string *error);

// The named exports.  A name forwarded to another DLL, or naming no address
// inside the image, is refused.
bool ReadPeExports(const PeImage &image, PeExports *exports, std::string *error);

// True when [rva, rva + length) lies inside the image.
bool PeHas(const PeImage &image, uint32_t rva, uint32_t length);

// The section that holds a relative address (its virtual or raw extent,
// whichever is larger), or null.
const PeSection *PeSectionAt(const PeImage &image, uint32_t rva);

// How many bytes from `rva` on come from the file's raw data of its section;
// 0 outside every section.
uint32_t PeFileBytesAt(const PeImage &image, uint32_t rva);

// 16- and 32-bit little-endian words.
uint16_t PeRead16(const uint8_t *p);
uint32_t PeRead32(const uint8_t *p);

} // namespace zekhost

#endif
