// The check every loader makes of a module file, on this build's own
// deliverable: the file passes for its target; pieces of it cut at and near
// each of its structures' boundaries, the file checked for another target,
// and whatever is not a module file at all are refused with a sentence, by
// the check and by the loader.
#include <elf.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "host/module_check.h"
#include "host/pe_image.h"
#include "tests/support.h"

namespace zektest {
namespace {

using zekhost::ModuleExpectation;
using zekhost::ModuleFormat;

std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ModuleExpectation Expect(const std::string &target)
{
    ModuleExpectation expectation;
    EXPECT_TRUE(zekhost::ModuleExpectationFor(target, &expectation)) << target;
    return expectation;
}

// The native target of the machine the native tree is built on.
ModuleExpectation X86_64()
{
    ModuleExpectation expectation;
    expectation.target = "native";
    expectation.form = {ModuleFormat::Elf, EM_X86_64, ELFCLASS64, 0};
    return expectation;
}

TEST(ModuleFileCheck, TheDeliverablePassesForItsTarget)
{
    const std::vector<uint8_t> file = ReadAll(SuiteModulePath());
    ASSERT_GT(file.size(), 1000u);
    std::string why;
    EXPECT_TRUE(zekhost::CheckModuleBytes(file.data(), file.size(), Expect(SuiteTarget().name), &why)) << why;
}

// The offsets where the file's structures begin and end: the ELF header, each
// program header and the segment it describes, each section header and its
// section; for a PE file the DOS and PE headers, the optional header, each
// section header, each section's raw data and the symbol table.  A cut at or
// near one of these is where a check that reads one byte too far would fail.
std::vector<size_t> StructureBoundaries(const std::vector<uint8_t> &file)
{
    std::vector<size_t> offsets;
    auto add = [&](uint64_t offset) { offsets.push_back(static_cast<size_t>(offset)); };
    auto addSpan = [&](uint64_t offset, uint64_t length) {
        add(offset);
        add(offset + length);
    };
    const uint8_t *bytes = file.data();
    if (file.size() >= sizeof(Elf64_Ehdr) && memcmp(bytes, ELFMAG, SELFMAG) == 0) {
        auto walk = [&](auto header, auto programHeader, auto sectionHeader) {
            memcpy(&header, bytes, sizeof header);
            add(sizeof header);
            for (size_t i = 0; i < header.e_phnum; ++i) {
                const uint64_t at = header.e_phoff + i * header.e_phentsize;
                addSpan(at, header.e_phentsize);
                if (at + sizeof programHeader > file.size())
                    break;
                memcpy(&programHeader, bytes + at, sizeof programHeader);
                addSpan(programHeader.p_offset, programHeader.p_filesz);
            }
            for (size_t i = 0; i < header.e_shnum; ++i) {
                const uint64_t at = header.e_shoff + i * header.e_shentsize;
                addSpan(at, header.e_shentsize);
                if (at + sizeof sectionHeader > file.size())
                    break;
                memcpy(&sectionHeader, bytes + at, sizeof sectionHeader);
                if (sectionHeader.sh_type != SHT_NOBITS)
                    addSpan(sectionHeader.sh_offset, sectionHeader.sh_size);
            }
        };
        if (bytes[EI_CLASS] == ELFCLASS64)
            walk(Elf64_Ehdr{}, Elf64_Phdr{}, Elf64_Shdr{});
        else
            walk(Elf32_Ehdr{}, Elf32_Phdr{}, Elf32_Shdr{});
    } else if (file.size() >= 0x40) {
        add(0x40);
        const uint32_t pe = zekhost::PeRead32(bytes + 0x3C);
        const uint32_t sections = zekhost::PeRead16(bytes + pe + 6);
        const uint32_t optionalSize = zekhost::PeRead16(bytes + pe + 20);
        addSpan(pe, 24);
        add(pe + 24 + optionalSize);
        addSpan(zekhost::PeRead32(bytes + pe + 12), 18u * zekhost::PeRead32(bytes + pe + 16)); // symbols
        for (uint32_t i = 0; i < sections; ++i) {
            const uint8_t *header = bytes + pe + 24 + optionalSize + 40 * i;
            addSpan(header - bytes, 40);
            addSpan(zekhost::PeRead32(header + 20), zekhost::PeRead32(header + 16));
        }
    }
    return offsets;
}

// The lengths a cut file is tried at: every length up to 512, a few bytes
// either side of every structure boundary, and a stride of about a thousand
// steps through the rest, so that the work grows with the file, not with its
// square.  The file's own length is left out: the whole file passes.
std::vector<size_t> CutLengths(const std::vector<uint8_t> &file)
{
    std::vector<size_t> lengths;
    for (size_t length = 0; length < 512; ++length)
        lengths.push_back(length);
    for (size_t boundary : StructureBoundaries(file)) {
        for (size_t near = boundary < 4 ? 0 : boundary - 4; near <= boundary + 4; ++near)
            lengths.push_back(near);
    }
    const size_t stride = file.size() / 1024 + 1;
    for (size_t length = 0; length < file.size(); length += stride)
        lengths.push_back(length);
    lengths.push_back(file.size() - 1);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    while (!lengths.empty() && lengths.back() >= file.size())
        lengths.pop_back();
    return lengths;
}

TEST(ModuleFileCheck, TheCutLengthsReachEveryStructure)
{
    const std::vector<uint8_t> file = ReadAll(SuiteModulePath());
    // Headers, segments or sections, and their tables: dozens of boundaries.
    EXPECT_GE(StructureBoundaries(file).size(), 20u);
    const std::vector<size_t> lengths = CutLengths(file);
    EXPECT_EQ(lengths.back(), file.size() - 1);
    EXPECT_LE(lengths.size(), 512u + 1100u + 9 * StructureBoundaries(file).size());
}

// Each piece is a buffer of its own length, so that a sanitizer sees any
// read past its end.
TEST(ModuleFileCheck, ShorterPiecesAreRefused)
{
    const std::vector<uint8_t> file = ReadAll(SuiteModulePath());
    const ModuleExpectation expectation = Expect(SuiteTarget().name);
    size_t passed = 0;
    for (size_t length : CutLengths(file)) {
        const std::vector<uint8_t> piece(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
        std::string why;
        if (zekhost::CheckModuleBytes(piece.data(), piece.size(), expectation, &why)) {
            ADD_FAILURE() << "the first " << length << " bytes pass";
            if (++passed == 5)
                break;
        }
    }
}

// What the file is said to be when it is checked for another target.
struct OtherTarget {
    const char *fileTarget;
    const char *checkedFor;
    const char *reason;
};

const OtherTarget kOtherTargets[] = {
    {"native", "arm-eabi4", "not a module for arm-eabi4: built for x86-64 (64-bit); arm-eabi4 needs ARM (32-bit)"},
    {"native", "windows", "not a module for windows: an ELF file, not a Windows DLL"},
    {"arm-eabi4", "arm-eabi5", "not a module for arm-eabi5: built for ARM EABI version 4; arm-eabi5 needs version 5"},
    {"arm-eabi4", "native", "not a module for native: built for ARM (32-bit); native needs x86-64 (64-bit)"},
    {"arm-eabi4", "windows", "not a module for windows: an ELF file, not a Windows DLL"},
    {"arm-eabi5", "arm-eabi4", "not a module for arm-eabi4: built for ARM EABI version 5; arm-eabi4 needs version 4"},
    {"arm-eabi5", "native", "not a module for native: built for ARM (32-bit); native needs x86-64 (64-bit)"},
    {"windows", "arm-eabi4", "not a module for arm-eabi4: a Windows DLL, not an ELF shared object"},
    {"windows", "native", "not a module for native: a Windows DLL, not an ELF shared object"},
};

TEST(ModuleFileCheck, AnotherTargetRefusesItNamingBoth)
{
    const std::vector<uint8_t> file = ReadAll(SuiteModulePath());
    for (const OtherTarget &other : kOtherTargets) {
        if (SuiteTarget().name != other.fileTarget)
            continue;
        SCOPED_TRACE(other.checkedFor);
        const ModuleExpectation expectation =
            std::string(other.checkedFor) == "native" ? X86_64() : Expect(other.checkedFor);
        std::string why;
        EXPECT_FALSE(zekhost::CheckModuleBytes(file.data(), file.size(), expectation, &why));
        EXPECT_EQ(why, other.reason);
    }
}

// Damage where it matters: each case must be refused.
struct Damage {
    const char *name;
    bool elf;          // for ELF files (else PE)
    bool fromPeHeader; // the offset counts from the PE signature
    size_t offset;
    uint8_t value;
};

const Damage kDamages[] = {
    {"ELF magic", true, false, 1, 'e'},
    {"ELF class", true, false, EI_CLASS, 9},
    {"byte order", true, false, EI_DATA, ELFDATA2MSB},
    {"ELF version", true, false, EI_VERSION, 2},
    {"file type", true, false, 16, ET_EXEC},
    {"machine", true, false, 18, 0x2A},
    {"MZ", false, false, 0, 'X'},
    {"PE header offset", false, false, 0x3F, 0x7F},
    {"PE signature", false, true, 1, 'X'},
    {"machine", false, true, 4, 0x64},
    {"section count", false, true, 7, 0x40},
};

TEST(ModuleFileCheck, DamagedHeadersAreRefused)
{
    const std::vector<uint8_t> file = ReadAll(SuiteModulePath());
    const bool elf = SuiteTarget().binding != zekhost::Binding::Windows;
    const ModuleExpectation expectation = Expect(SuiteTarget().name);
    for (const Damage &damage : kDamages) {
        if (damage.elf != elf)
            continue;
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> damaged = file;
        const size_t offset = damage.offset + (damage.fromPeHeader ? zekhost::PeRead32(file.data() + 0x3C) : 0);
        damaged[offset] = damage.value;
        std::string why;
        EXPECT_FALSE(zekhost::CheckModuleBytes(damaged.data(), damaged.size(), expectation, &why));
        EXPECT_FALSE(why.empty());
    }
}

// What the loader says of files that are no module files at all.
TEST(ModuleFileCheck, TheLoaderRefusesWhatIsNoModuleFile)
{
    const std::string dir = ::testing::TempDir() + "zek-module-check-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string empty = dir + "/empty", pipe = dir + "/pipe", huge = dir + "/huge";
    fclose(fopen(empty.c_str(), "w"));
    fclose(fopen(huge.c_str(), "w"));
    ASSERT_EQ(truncate(huge.c_str(), zekhost::kLargestModuleFile + 1), 0); // sparse: no disk taken
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir, dir + ": a directory, not a module file"},
        {"/dev/null", "/dev/null: a character device, not a module file"},
        {empty, empty + ": an empty file, not a module file"},
        {huge, huge + ": 67108865 bytes, more than a module file holds (at most 67108864)"},
        {pipe, pipe + ": a pipe, not a module file"},
        {dir + "/missing", dir + "/missing: cannot open: No such file or directory"},
    };
    ModuleHost host(SuiteTarget());
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(host.Load(c.path, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(host.Load(c.path, &error, ModuleHost::Copy::Private));
        EXPECT_EQ(error, c.error);
    }
    unlink(pipe.c_str());
    unlink(huge.c_str());
    unlink(empty.c_str());
    rmdir(dir.c_str());
}

} // namespace
} // namespace zektest
