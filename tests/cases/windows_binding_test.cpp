// What only the Windows library does: the service entry arrives with Init and
// every message and status request goes through it; before that nothing is
// called; the entry function and the handlers remove their own arguments; and
// our PE loader takes only a library that stands alone.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "../support.h"

#if defined(__i386__)
// Calls `function` as stdcall with `count` 32-bit arguments and measures what
// the callee did to the caller: the bytes it left on the stack (0 when it
// removed its arguments) and whether EBX, ESI, EDI and EBP came back intact.
extern "C" int32_t ZekTestCallStdcall(void *function, const int32_t *arguments, int32_t count,
                                      int32_t *bytesLeft, int32_t *registersKept);
asm(R"(
	.pushsection .text
	.globl ZekTestCallStdcall
	.type ZekTestCallStdcall, @function
ZekTestCallStdcall:
	pushl %ebp
	movl %esp, %ebp
	pushl %ebx
	pushl %esi
	pushl %edi
	movl 16(%ebp), %ecx
	movl 12(%ebp), %edx
1:	testl %ecx, %ecx
	jz 2f
	pushl -4(%edx,%ecx,4)
	decl %ecx
	jmp 1b
2:	movl $0x5EB5EB5E, %ebx
	movl $0x51515151, %esi
	movl $0xD1D1D1D1, %edi
	call *8(%ebp)
	leal -12(%ebp), %ecx
	subl %esp, %ecx
	movl 20(%ebp), %edx
	movl %ecx, (%edx)
	xorl %ecx, %ecx
	cmpl $0x5EB5EB5E, %ebx
	jne 3f
	cmpl $0x51515151, %esi
	jne 3f
	cmpl $0xD1D1D1D1, %edi
	jne 3f
	incl %ecx
3:	movl 24(%ebp), %edx
	movl %ecx, (%edx)
	leal -12(%ebp), %esp
	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	ret
	.size ZekTestCallStdcall, .-ZekTestCallStdcall
	.popsection
)");
#endif

namespace zektest {
namespace {


class WindowsBindingTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        if (!IsWindows())
            GTEST_SKIP() << "Windows binding only";
    }

    // The command record's word 1 for Init: our service entry, or null.
    int32_t InitWith(void *entry, int32_t command = commands::kWindowsInit, int32_t options = 0)
    {
        return host->Command(command, &entry, 0, options);
    }

    std::vector<std::string> Messages(std::initializer_list<const char *> texts) const
    {
        std::vector<std::string> result;
        for (const char *text : texts)
            result.push_back(Message(text));
        return result;
    }

    // ENC with Source 0x0002 stores 1 when the gate lets it compute.
    bool EncComputes()
    {
        const uint32_t dest = ModuleHost::kUserDataOffset;
        host->SetWord(dest, 0xBEEF);
        host->CallHandler("ENC", 1, {ModuleHost::IntegerOperand(2), host->WordDest(dest)});
        return host->Word(dest) == 1;
    }
};

TEST_F(WindowsBindingTest, InitCarriesTheServiceEntryAndItsMessageGoesThroughIt)
{
    void *entry = host->ServiceLink();
    void *pointer = entry;
    EXPECT_EQ(host->Command(commands::kWindowsInit, &pointer), 0);
    EXPECT_EQ(pointer, entry) << "the record's pointer is only read";
    EXPECT_EQ(host->messages, Messages({"ZEK     : Init OK"}));
    ASSERT_EQ(host->serviceCalls.size(), 1u);
    EXPECT_EQ(host->serviceCalls[0].offset, services::kMessage);

    // The status request goes through the same entry with its three arguments.
    host->ClearRecords();
    EXPECT_EQ(host->SetMode(modes::kRun), 0);
    ASSERT_EQ(host->serviceCalls.size(), 2u);
    EXPECT_EQ(host->serviceCalls[0].offset, services::kStatusBlock);
    EXPECT_EQ(host->serviceCalls[0].args[0], services::kRequestA);
    EXPECT_EQ(host->serviceCalls[0].args[1], services::kRequestB);
    EXPECT_EQ(host->serviceCalls[0].args[2], services::kRequestC);
    EXPECT_EQ(host->serviceCalls[1].offset, services::kMessage);
    EXPECT_EQ(host->UnexpectedServiceCalls(), 0u);
}

TEST_F(WindowsBindingTest, FrameMessagesBeginWithTheNewline)
{
    host->Start();
    host->statusServiceGivesBlock = false;
    host->SetMode(modes::kRun);
    host->Deinstall();
    const std::vector<std::string> expected = {
        "\nZEK     : Init OK", "\nZEK     : SetMathStatPtrs() ec=1000",
        "\nZEK     : SetMode(old=PROG, new=RUN)", "\nZEK     : Deinstalled OK."};
    EXPECT_EQ(host->messages, expected);
}

TEST_F(WindowsBindingTest, BeforeTheFirstInitNothingIsCalledAndRunFailsWith1000)
{
    // Every command that would send a message or fetch the block, in turn.
    EXPECT_EQ(host->Deinstall(), 0);
    EXPECT_EQ(host->SetMode(modes::kRun), results::kNoStatusBlock) << "PROG to RUN cannot fetch";
    EXPECT_EQ(host->SetMode(modes::kProgram), 0);
    EXPECT_EQ(host->SetMode(modes::kRemoteRun), results::kNoStatusBlock);
    EXPECT_EQ(host->Command(0x10001), 0) << "an Init that brings no entry";
    EXPECT_TRUE(host->serviceCalls.empty());
    EXPECT_TRUE(host->messages.empty());
    EXPECT_FALSE(EncComputes()) << "no block and no auto-acquire";

    // The failed fetches left the block Idle: an Init with auto-acquire lets
    // the gate fetch it, through the entry that Init brought.
    EXPECT_EQ(host->Init(1), 0);
    EXPECT_TRUE(EncComputes());
    EXPECT_EQ(host->StatusRequests(), 1u);
    EXPECT_EQ(host->messages, Messages({"ZEK     : Init OK"}));
}

// Only the command word 1 itself replaces the entry; other words whose low
// half is 1 are carried out as Init through whatever entry is already known.
struct InitWordCase {
    const char *name;
    bool initFirst;        // a plain Init with our entry comes first
    int32_t command;       // then this command word ...
    bool withEntry;        // ... carrying our entry, or null
    bool messageDelivered; // whether its Init message reaches us
};

const InitWordCase kInitWordCases[] = {
    {"plain Init brings the entry", false, commands::kWindowsInit, true, true},
    {"bit 16 set brings nothing", false, 0x10001, true, false},
    {"high half all ones brings nothing", false, static_cast<int32_t>(0xFFFF0001u), true, false},
    {"bit 16 set keeps the known entry", true, 0x10001, false, true},
    {"bit 31 set keeps the known entry", true, static_cast<int32_t>(0x80000001u), false, true},
    {"null entry with plain Init is stored", true, commands::kWindowsInit, false, false},
};

TEST_F(WindowsBindingTest, OnlyTheCommandWord1ReplacesTheServiceEntry)
{
    for (const InitWordCase &c : kInitWordCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(host->Load(SuiteModulePath(), &error)) << error;
        if (c.initFirst)
            ASSERT_EQ(InitWith(host->ServiceLink()), 0);
        host->ClearRecords();
        EXPECT_EQ(InitWith(c.withEntry ? host->ServiceLink() : nullptr, c.command, 1), 0);
        EXPECT_EQ(host->messages,
                  c.messageDelivered ? Messages({"ZEK     : Init OK"}) : std::vector<std::string>{});
        // Carried out as Init: auto-acquire comes from word 6, and the gate's
        // fetch succeeds exactly when an entry is known.
        EXPECT_EQ(EncComputes(), c.messageDelivered);
    }
}

// An Init whose pointer is null withdraws the services: the module stores the
// null entry rather than keep calling an address the host no longer stands
// behind.  Messages are dropped and fetches fail until an Init brings an
// entry again.
TEST_F(WindowsBindingTest, InitWithANullEntryDropsMessagesUntilTheNextEntry)
{
    host->Start();
    host->ClearRecords();
    EXPECT_EQ(InitWith(nullptr), 0);
    EXPECT_EQ(host->SetMode(modes::kRun), results::kNoStatusBlock);
    EXPECT_EQ(host->Deinstall(), 0);
    EXPECT_TRUE(host->serviceCalls.empty());

    EXPECT_EQ(host->SetMode(modes::kProgram), 0);
    EXPECT_EQ(InitWith(host->ServiceLink()), 0);
    EXPECT_EQ(host->SetMode(modes::kRun), 0);
    EXPECT_EQ(host->messages, Messages({"ZEK     : Init OK", "ZEK     : SetMode(old=PROG, new=RUN)"}));
}

TEST_F(WindowsBindingTest, ALaterInitReplacesTheEntry)
{
    host->Start();
    host->ClearRecords();
    EXPECT_EQ(InitWith(host->ServiceLink()), 0);
    EXPECT_EQ(host->messages, Messages({"ZEK     : Init OK"}));
}

TEST_F(WindowsBindingTest, ExportsNameOneEntryAndTheTableInsideTheImage)
{
    const zekhost::LoadedModule &module = host->module();
    EXPECT_EQ(module.entry, module.entryAlias) << "_main and __main@8 are one function";
    const uint8_t *image = static_cast<const uint8_t *>(module.handle);
    const uint8_t *table = static_cast<const uint8_t *>(module.exportedTable);
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table, image);
    EXPECT_LE(table + 2064, image + module.imageSize);
    EXPECT_EQ(host->Table(), table);
    // The handler fields were relocated to wherever the image was mapped.
    for (int row = 0; row < tables::kEntries - 1; ++row) {
        const uint8_t *handler = static_cast<const uint8_t *>(host->Row(row).handler);
        EXPECT_TRUE(handler > image && handler < image + module.imageSize) << "row " << row;
    }
}

#if defined(__i386__)

struct StdcallResult {
    int32_t result;
    int32_t bytesLeft;
    int32_t registersKept;
};

StdcallResult CallStdcall(void *function, std::vector<int32_t> arguments)
{
    StdcallResult r{};
    r.result = ZekTestCallStdcall(function, arguments.data(), static_cast<int32_t>(arguments.size()),
                                  &r.bytesLeft, &r.registersKept);
    return r;
}

int32_t Word(const void *pointer)
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(pointer));
}

TEST_F(WindowsBindingTest, TheEntryFunctionRemovesItsTwoArguments)
{
    // Through both names, with commands that go out to the services and back.
    struct Step {
        int32_t command;
        int32_t newMode;
        int32_t expected;
    };
    const Step steps[] = {{commands::kWindowsInit, 0, results::kOk},
                          {commands::kNothing, 0, results::kOk},
                          {commands::kSetMode, modes::kRun, results::kOk},
                          {commands::kSetMode, modes::kProgram, results::kOk},
                          {commands::kWindowsDeinstall, 0, results::kOk},
                          {0, 0, results::kUnrecognised}};
    for (void *function : {host->module().entry, host->module().entryAlias}) {
        for (int round = 0; round < 20; ++round) {
            for (const Step &step : steps) {
                CommandRecord record{};
                record.command = step.command;
                record.pointer = host->ServiceLink();
                record.newMode = step.newMode;
                ModuleHost::current = host.get();
                const StdcallResult r = CallStdcall(function, {Word(&record), 0x7777});
                EXPECT_EQ(r.result, step.expected) << "command " << step.command;
                EXPECT_EQ(r.bytesLeft, 0) << "command " << step.command;
                EXPECT_EQ(r.registersKept, 1) << "command " << step.command;
            }
        }
    }
    EXPECT_FALSE(host->messages.empty());
}

TEST_F(WindowsBindingTest, EveryHandlerRemovesItsThreeArguments)
{
    StartRunning(1);
    for (int row = 0; row < tables::kEntries - 1; ++row) {
        const zekhost::TableRow def = host->Row(row);
        SCOPED_TRACE(def.mnemonic);
        // Every operand points at its own zeroed stretch of controller data,
        // so whatever the handler reads or writes stays inside it.
        std::vector<Operand> operands;
        for (int op = 0; op < tables::kMaxOperands; ++op) {
            const uint32_t offset = ModuleHost::kUserDataOffset + 0x200u * static_cast<uint32_t>(op);
            memset(host->At(offset), 0, 0x200);
            operands.push_back(ModuleHost::RawOperand(0, host->At(offset), 0));
        }
        for (int call = 0; call < 50; ++call) {
            const int32_t enable = call % 3 != 0;
            const int32_t count = call % 5 == 4 ? def.operandCount + 1 : def.operandCount;
            ModuleHost::current = host.get();
            const StdcallResult r = CallStdcall(def.handler, {enable, count, Word(operands.data())});
            EXPECT_EQ(r.result, results::kHandlerDone);
            EXPECT_EQ(r.bytesLeft, 0) << "call " << call;
            EXPECT_EQ(r.registersKept, 1) << "call " << call;
        }
    }
    EXPECT_EQ(host->UnexpectedServiceCalls(), 0u);
}

#endif

// --- The loader refuses what it cannot serve -----------------------------

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Get32(const std::vector<uint8_t> &file, size_t at)
{
    uint32_t value;
    memcpy(&value, file.data() + at, 4);
    return value;
}

void Put16(std::vector<uint8_t> &file, size_t at, uint16_t value)
{
    memcpy(file.data() + at, &value, 2);
}

void Put32(std::vector<uint8_t> &file, size_t at, uint32_t value)
{
    memcpy(file.data() + at, &value, 4);
}

size_t PeHeader(const std::vector<uint8_t> &file)
{
    return Get32(file, 0x3C);
}

size_t OptionalHeader(const std::vector<uint8_t> &file)
{
    return PeHeader(file) + 24;
}

size_t DirectoryEntry(const std::vector<uint8_t> &file, int index)
{
    return OptionalHeader(file) + 96 + 8 * static_cast<size_t>(index);
}

// Points a data directory at the export directory, whose bytes are nonzero
// (and whose word at +12 names our own library, read as an import's DLL).
void PointAtExports(std::vector<uint8_t> &file, int index, uint32_t size)
{
    Put32(file, DirectoryEntry(file, index), Get32(file, DirectoryEntry(file, 0)));
    Put32(file, DirectoryEntry(file, index) + 4, size);
}

struct DamageCase {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> damage;
    const char *reason; // part of the loader's error text
};

const DamageCase kDamageCases[] = {
    {"no MZ", [](std::vector<uint8_t> &f) { f[0] = 'X'; }, "MZ"},
    {"other machine", [](std::vector<uint8_t> &f) { Put16(f, PeHeader(f) + 4, 0x8664); }, "i386"},
    {"not a DLL",
     [](std::vector<uint8_t> &f) { f[PeHeader(f) + 23] = static_cast<uint8_t>(f[PeHeader(f) + 23] & ~0x20); },
     "DLL"},
    {"PE32+", [](std::vector<uint8_t> &f) { Put16(f, OptionalHeader(f), 0x20B); }, "PE32"},
    {"an import descriptor", [](std::vector<uint8_t> &f) { PointAtExports(f, 1, 40); }, "imports"},
    {"delayed imports", [](std::vector<uint8_t> &f) { PointAtExports(f, 13, 32); }, "delayed"},
    {"thread-local storage", [](std::vector<uint8_t> &f) { PointAtExports(f, 9, 24); }, "thread-local"},
    {"no _main",
     [](std::vector<uint8_t> &f) {
         static const char name[] = "\0_main\0";
         auto at = std::search(f.begin(), f.end(), name, name + sizeof name - 1);
         ASSERT_NE(at, f.end());
         at[5] = 'x';
     },
     "_main"},
    {"truncated", [](std::vector<uint8_t> &f) { f.resize(0x1000); }, "outside"},
};

TEST_F(WindowsBindingTest, TheLoaderRefusesAnImageItCannotServe)
{
    const std::vector<uint8_t> original = ReadFile(SuiteModulePath());
    ASSERT_GT(original.size(), 0x400u);
    const std::string path = ::testing::TempDir() + "zek_damaged.qrb";
    for (const DamageCase &c : kDamageCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = original;
        c.damage(file);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        std::string error;
        EXPECT_FALSE(host->Load(path, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(host->loaded());
    }
    // The unchanged copy loads and works.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(original.data()), static_cast<std::streamsize>(original.size()));
    }
    std::string error;
    ASSERT_TRUE(host->Load(path, &error)) << error;
    host->Start();
    EXPECT_EQ(host->messages, Messages({"ZEK     : Init OK"}));
    remove(path.c_str());
}

} // namespace
} // namespace zektest
