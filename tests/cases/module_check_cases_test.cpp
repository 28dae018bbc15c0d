// Single checks of the module-file check, each shown by the deliverable with
// one thing changed: a section table left out, no program headers, version
// definitions (one, and a damaged second), and many files read in a row under
// a low limit of open files.
#include <elf.h>
#include <string.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

#include "host/module_check.h"
#include "tests/support.h"

namespace zektest {
namespace {

std::vector<uint8_t> Deliverable()
{
    std::ifstream in(SuiteModulePath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

zekhost::ModuleExpectation Expectation()
{
    zekhost::ModuleExpectation expectation;
    EXPECT_TRUE(zekhost::ModuleExpectationFor(SuiteTarget().name, &expectation));
    return expectation;
}

bool IsElf(const std::vector<uint8_t> &file)
{
    return file.size() > EI_CLASS && memcmp(file.data(), ELFMAG, SELFMAG) == 0;
}

std::string Check(const std::vector<uint8_t> &file)
{
    std::string why;
    return zekhost::CheckModuleBytes(file.data(), file.size(), Expectation(), &why) ? "" : why.empty() ? "?" : why;
}

template <class T> T Get(const std::vector<uint8_t> &file, uint64_t at)
{
    T value;
    memcpy(&value, file.data() + at, sizeof value);
    return value;
}

template <class T> void Put(std::vector<uint8_t> *file, uint64_t at, const T &value)
{
    memcpy(file->data() + at, &value, sizeof value);
}

// The ELF types of a file's class.
struct Elf32 {
    using Ehdr = Elf32_Ehdr;
    using Phdr = Elf32_Phdr;
    using Dyn = Elf32_Dyn;
};
struct Elf64 {
    using Ehdr = Elf64_Ehdr;
    using Phdr = Elf64_Phdr;
    using Dyn = Elf64_Dyn;
};

// The deliverable with version definitions: its last optional dynamic entry
// (a count hint) becomes DT_VERDEF, and the definitions overwrite the last
// bytes of the executable segment: code, which the check never reads.  `second`: a second
// definition follows whose name lies outside the image.
template <class E> std::vector<uint8_t> WithVersionDefinitions(std::vector<uint8_t> file, bool second)
{
    const auto header = Get<typename E::Ehdr>(file, 0);
    uint64_t dynamic = 0, dynamicSize = 0;
    std::vector<typename E::Phdr> loads;
    for (int i = 0; i < header.e_phnum; ++i) {
        const auto segment = Get<typename E::Phdr>(file, header.e_phoff + uint64_t{header.e_phentsize} * i);
        if (segment.p_type == PT_DYNAMIC) {
            dynamic = segment.p_offset;
            dynamicSize = segment.p_filesz;
        }
        if (segment.p_type == PT_LOAD)
            loads.push_back(segment);
    }
    uint64_t hintAt = 0;
    for (uint64_t at = dynamic; at + sizeof(typename E::Dyn) <= dynamic + dynamicSize; at += sizeof(typename E::Dyn)) {
        const auto entry = Get<typename E::Dyn>(file, at);
        if (entry.d_tag == DT_RELACOUNT || entry.d_tag == DT_RELCOUNT || entry.d_tag == DT_FINI_ARRAYSZ)
            hintAt = at;
    }
    EXPECT_NE(hintAt, 0u);
    uint64_t place = 0, address = 0;
    for (const auto &segment : loads) {
        if ((segment.p_flags & PF_X) != 0 && segment.p_filesz >= 64) {
            address = segment.p_vaddr + segment.p_filesz - 64;
            place = segment.p_offset + segment.p_filesz - 64;
        }
    }
    EXPECT_NE(place, 0u);
    typename E::Dyn verdef{};
    verdef.d_tag = DT_VERDEF;
    verdef.d_un.d_val = static_cast<decltype(verdef.d_un.d_val)>(address);
    Put(&file, hintAt, verdef);
    // Each definition is followed by its one name record.
    constexpr uint32_t kStep = sizeof(Elf32_Verdef) + sizeof(Elf32_Verdaux);
    for (int k = 0; k < (second ? 2 : 1); ++k) {
        Elf32_Verdef definition{};
        definition.vd_version = VER_DEF_CURRENT;
        definition.vd_ndx = static_cast<uint16_t>(k + 1);
        definition.vd_cnt = 1;
        definition.vd_aux = sizeof(Elf32_Verdef);
        definition.vd_next = second && k == 0 ? kStep : 0;
        Elf32_Verdaux name{};
        name.vda_name = k == 0 ? 1 : 0x7FFFFFF0u; // the second's name beyond the strings
        Put(&file, place + k * kStep, definition);
        Put(&file, place + k * kStep + sizeof(Elf32_Verdef), name);
    }
    return file;
}

std::vector<uint8_t> WithVersionDefinitions(const std::vector<uint8_t> &file, bool second)
{
    return file[EI_CLASS] == ELFCLASS64 ? WithVersionDefinitions<Elf64>(file, second)
                                        : WithVersionDefinitions<Elf32>(file, second);
}

template <class E> void ClearField(std::vector<uint8_t> *file, size_t offset32, size_t offset64, size_t width)
{
    memset(file->data() + ((*file)[EI_CLASS] == ELFCLASS64 ? offset64 : offset32), 0, width);
}

TEST(ModuleCheckCases, WithoutASectionTableTheFilePasses)
{
    std::vector<uint8_t> file = Deliverable();
    if (!IsElf(file))
        GTEST_SKIP() << "an ELF check";
    ClearField<void>(&file, offsetof(Elf32_Ehdr, e_shoff), offsetof(Elf64_Ehdr, e_shoff),
                     file[EI_CLASS] == ELFCLASS64 ? 8 : 4);
    ClearField<void>(&file, offsetof(Elf32_Ehdr, e_shnum), offsetof(Elf64_Ehdr, e_shnum), 2);
    ClearField<void>(&file, offsetof(Elf32_Ehdr, e_shstrndx), offsetof(Elf64_Ehdr, e_shstrndx), 2);
    EXPECT_EQ(Check(file), "");
}

TEST(ModuleCheckCases, NoProgramHeadersIsSaid)
{
    std::vector<uint8_t> file = Deliverable();
    if (!IsElf(file))
        GTEST_SKIP() << "an ELF check";
    ClearField<void>(&file, offsetof(Elf32_Ehdr, e_phnum), offsetof(Elf64_Ehdr, e_phnum), 2);
    EXPECT_EQ(Check(file), "not a module for " + SuiteTarget().name + ": no program headers");
}

TEST(ModuleCheckCases, OneVersionDefinitionPassesADamagedSecondIsRefused)
{
    const std::vector<uint8_t> file = Deliverable();
    if (!IsElf(file))
        GTEST_SKIP() << "an ELF check";
    EXPECT_EQ(Check(WithVersionDefinitions(file, false)), "");
    EXPECT_NE(Check(WithVersionDefinitions(file, true)), "");
}

// Each read gives its descriptor back: far more reads than the limit allows
// open files all succeed.
TEST(ModuleCheckCases, ReadingFilesLeaksNoDescriptor)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    int read = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> bytes;
        std::string error;
        read += zekhost::ReadModuleFile(SuiteModulePath(), &bytes, &error) ? 1 : 0;
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(read, 200);
}

} // namespace
} // namespace zektest
