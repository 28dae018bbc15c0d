// The check every loader makes of a module file, on this build's own
// deliverable: the file passes for its target; every shorter piece of it, the
// file checked for another target, and whatever is not a module file at all
// are refused with a sentence, by the check and by the loader.
#include <elf.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
    expectation.format = ModuleFormat::Elf;
    expectation.elfClass = 64;
    expectation.machine = EM_X86_64;
    return expectation;
}

TEST(ModuleFileCheck, TheDeliverablePassesForItsTarget)
{
    const std::vector<uint8_t> file = ReadAll(SuiteModulePath());
    ASSERT_GT(file.size(), 1000u);
    std::string why;
    EXPECT_TRUE(zekhost::CheckModuleBytes(file.data(), file.size(), Expect(SuiteTarget().name), &why)) << why;
}

// Each piece is a buffer of its own length, so that a sanitizer sees any
// read past its end.
TEST(ModuleFileCheck, EveryShorterPieceIsRefused)
{
    const std::vector<uint8_t> file = ReadAll(SuiteModulePath());
    const ModuleExpectation expectation = Expect(SuiteTarget().name);
    size_t passed = 0;
    for (size_t length = 0; length < file.size(); ++length) {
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
