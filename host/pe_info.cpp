// zek-pe-info: what our host's PE reader finds in a Windows module, one fact
// per line, for the binary check and for anyone looking into a zek.qrb.
//
//   zek-pe-info FILE
//
// Numbers are hexadecimal with 0x, counts decimal; a name that is empty
// prints as "-", any space or unprintable byte in it as "?".
//
//   header machine=0x014c magic=0x010b characteristics=0x2306
//          dll-characteristics=0x0540 image-base=0x... image-size=0x...
//   entry-point rva=0x0                      (or rva=... code=<8 bytes there>)
//   directory NAME rva=0x... size=0x...      each directory that is not empty
//   section NAME va= virtual-size= raw-offset= raw-size= flags= [code]
//          [initialised-data] [execute] [read] [write]
//   import DLL                               each import descriptor
//   relocations COUNT                        32-bit words relocated
//   exported-addresses COUNT
//   export NAME rva= section= role=entry|entry-alias|table|none
//   table rva= section= bytes= in-file=yes|no
//   row INDEX mnemonic= operands= reserved= handler= handler-section=
//          relocated=yes|no labels=yes|no unused-zero=yes|no zero=yes|no
//
// The table rows are decoded through the record our i386 host reads, so the
// tool is built for the i386 host only; it fails (status 1, reason on stderr)
// on a file the reader refuses.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../src/interface/host_interface.h"
#include "module_check.h"
#include "pe_image.h"

#if UINTPTR_MAX != 0xFFFFFFFFu
#error "zek-pe-info decodes the table through the 32-bit record of the i386 host"
#endif

namespace {

using namespace zekhost;

const char *const kDirectoryNames[kPeDirectoryCount] = {
    "export",      "import",       "resource",         "exception",    "security",
    "base-reloc",  "debug",        "architecture",     "global-pointer", "tls",
    "load-config", "bound-import", "import-addresses", "delay-import", "runtime-header",
    "reserved"};

// A name as one token of a line.
std::string Token(const std::string &text)
{
    std::string token = text;
    for (char &c : token) {
        if (c <= ' ' || c > '~')
            c = '?';
    }
    return token.empty() ? "-" : token;
}

std::string SectionName(const PeImage &image, uint32_t rva)
{
    const PeSection *section = PeSectionAt(image, rva);
    return section != nullptr ? Token(section->name) : "none";
}

const char *YesNo(bool value)
{
    return value ? "yes" : "no";
}

const char *Role(const std::string &name)
{
    if (name == ZEK_WINDOWS_ENTRY_NAME)
        return "entry";
    if (name == ZEK_WINDOWS_ENTRY_ALIAS)
        return "entry-alias";
    if (name == ZEK_WINDOWS_TABLE_NAME)
        return "table";
    return "none";
}

void PrintHeaders(const PeImage &image)
{
    printf("header machine=0x%04x magic=0x%04x characteristics=0x%04x dll-characteristics=0x%04x "
           "image-base=0x%x image-size=0x%x\n",
           image.machine, image.magic, image.characteristics, image.dllCharacteristics,
           image.imageBase, image.imageSize);
    printf("entry-point rva=0x%x", image.entryPoint);
    if (image.entryPoint != 0) {
        printf(" code=");
        if (!PeHas(image, image.entryPoint, 8))
            printf("none");
        else
            for (int i = 0; i < 8; ++i)
                printf("%02x", image.image[image.entryPoint + i]);
    }
    printf("\n");
    for (int i = 0; i < kPeDirectoryCount; ++i) {
        const PeDirectory &directory = image.directories[i];
        if (directory.rva != 0 || directory.size != 0)
            printf("directory %s rva=0x%x size=0x%x\n", kDirectoryNames[i], directory.rva,
                   directory.size);
    }
    static const struct {
        uint32_t bit;
        const char *word;
    } kFlagWords[] = {{kPeSectionCode, "code"},
                      {kPeSectionInitialisedData, "initialised-data"},
                      {kPeSectionExecute, "execute"},
                      {kPeSectionRead, "read"},
                      {kPeSectionWrite, "write"}};
    for (const PeSection &section : image.sections) {
        printf("section %s va=0x%x virtual-size=0x%x raw-offset=0x%x raw-size=0x%x flags=0x%08x",
               Token(section.name).c_str(), section.virtualAddress, section.virtualSize,
               section.rawOffset, section.rawSize, section.characteristics);
        for (const auto &flag : kFlagWords) {
            if (section.characteristics & flag.bit)
                printf(" %s", flag.word);
        }
        printf("\n");
    }
}

// One row of the table at `rva` (which lies inside the image).
void PrintRow(const PeImage &image, const std::set<uint32_t> &relocated, uint32_t tableRva,
              int index)
{
    const uint32_t rowRva = tableRva + sizeof(WindowsInstructionDef) * index;
    const uint8_t *bytes = &image.image[rowRva];
    WindowsInstructionDef row;
    memcpy(&row, bytes, sizeof row);

    std::string mnemonic(row.mnemonic, sizeof row.mnemonic);
    mnemonic.erase(mnemonic.find_last_not_of('\0') + 1);
    const uint32_t handlerField = rowRva + offsetof(WindowsInstructionDef, handler);
    const uint32_t handler = PeRead32(&image.image[handlerField]);
    const int count = row.operandCount;
    const bool countFits = count <= kMaxOperands;
    bool labels = countFits;
    for (int k = 0; countFits && k < count; ++k)
        labels = labels && row.operands[k].label[0] != 0;
    const uint8_t *unused = bytes + offsetof(WindowsInstructionDef, operands) +
                            sizeof(WindowsOperandDef) * (countFits ? count : 0);
    const uint8_t *end = bytes + sizeof row;
    const auto isZero = [](uint8_t byte) { return byte == 0; };

    printf("row %d mnemonic=%s operands=%d reserved=%u handler=0x%x handler-section=%s "
           "relocated=%s labels=%s unused-zero=%s zero=%s\n",
           index, Token(mnemonic).c_str(), count, row.reserved, handler,
           handler >= image.imageBase ? SectionName(image, handler - image.imageBase).c_str()
                                      : "none",
           YesNo(relocated.count(handlerField) != 0), YesNo(labels),
           YesNo(countFits && std::all_of(unused, end, isZero)),
           YesNo(std::all_of(bytes, end, isZero)));
}

void PrintTable(const PeImage &image, const std::set<uint32_t> &relocated, uint32_t rva)
{
    const uint32_t size = sizeof(WindowsInstructionDef) * kTableEntries;
    printf("table rva=0x%x section=%s bytes=%u in-file=%s\n", rva, SectionName(image, rva).c_str(),
           size, YesNo(PeFileBytesAt(image, rva) >= size));
    if (!PeHas(image, rva, size))
        return;
    for (int i = 0; i < kTableEntries; ++i)
        PrintRow(image, relocated, rva, i);
}

bool PrintInfo(const std::string &path, std::string *error)
{
    std::vector<uint8_t> file;
    PeImage image;
    std::vector<std::string> dlls;
    std::vector<uint32_t> relocations;
    PeExports exports;
    ModuleExpectation expectation;
    ModuleExpectationFor("windows", &expectation);
    if (!CheckModuleFile(path, expectation, &file, error))
        return false;
    if (!ReadPeImage(file, &image, error) || !ReadPeImports(image, &dlls, error) ||
        !ReadPeRelocations(image, &relocations, error) || !ReadPeExports(image, &exports, error)) {
        *error = path + ": " + *error;
        return false;
    }

    PrintHeaders(image);
    for (const std::string &dll : dlls)
        printf("import %s\n", Token(dll).c_str());
    printf("relocations %zu\n", relocations.size());
    printf("exported-addresses %u\n", exports.addressCount);
    const PeExport *table = nullptr;
    for (const PeExport &named : exports.named) {
        printf("export %s rva=0x%x section=%s role=%s\n", Token(named.name).c_str(), named.rva,
               SectionName(image, named.rva).c_str(), Role(named.name));
        if (named.name == ZEK_WINDOWS_TABLE_NAME)
            table = &named;
    }
    if (table != nullptr)
        PrintTable(image, std::set<uint32_t>(relocations.begin(), relocations.end()), table->rva);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: zek-pe-info FILE\n");
        return 2;
    }
    std::string error;
    if (!PrintInfo(argv[1], &error)) {
        fprintf(stderr, "zek-pe-info: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
