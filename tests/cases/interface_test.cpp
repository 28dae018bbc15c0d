// The host interface in its own numbers and texts, as a controller runtime
// uses it: command codes, record words, service offsets and arguments, the
// status block's words and bits, results, modes and messages.  The module and
// our host both read them from one header, so only values written down here,
// apart from it, show a wrong one there.
#include <dlfcn.h>
#include <string.h>

#include "../support.h"

namespace zektest {
namespace {

// Byte offsets of the words in the math status block.
constexpr uint32_t kFlagsAt = 0, kSelectAt = 4, kMathLowAt = 12, kMathHighAt = 14, kFaultAt = 20;
constexpr uint32_t kInterfaceDest = ModuleHost::kUserDataOffset;

class InterfaceTest : public ModuleTest {
protected:
    // A message as the binding sends it: the newline after (Linux) or before (Windows).
    std::string Line(const std::string &text) const { return IsWindows() ? "\n" + text : text + "\n"; }

    int32_t InitCode() const { return IsWindows() ? 1 : 0; }
    int32_t DeinstallCode() const { return IsWindows() ? 2 : 1; }

    // Sends a command record made here: the code in word 0, the pointer in
    // word 1, the new mode in word 2 and the Init options in word 5 (Linux)
    // or word 6 (Windows).
    int32_t Send(int32_t command, void **pointer = nullptr, int32_t newMode = 0, int32_t options = 0)
    {
        CommandRecord record{};
        record.command = command;
        record.pointer = pointer != nullptr ? *pointer : nullptr;
        record.newMode = newMode;
        (IsWindows() ? record.word6 : record.word5) = options;
        if (IsWindows())
            ModuleHost::current = host.get(); // where the Windows service entry finds its host
        const int32_t result = zekhost::CallEntry(host->module(), &record);
        if (pointer != nullptr)
            *pointer = record.pointer;
        return result;
    }

    // Linux: command -2 with the service table; Windows: Init with the
    // service entry.  Then Init with `options`.
    void StartBySend(int32_t options)
    {
        void *link = host->ServiceLink();
        if (!IsWindows())
            EXPECT_EQ(Send(-2, &link), -999) << "the hand-over, then an unknown command 0xFFFE";
        EXPECT_EQ(Send(InitCode(), &link, 0, options), 0);
    }

    // ENC of 0x0002 into a word: 1 when it computes.
    int32_t Encode()
    {
        host->SetWord(kInterfaceDest, 0xBEEF);
        EXPECT_EQ(host->CallHandler("ENC", 1, {ModuleHost::IntegerOperand(2), host->WordDest(kInterfaceDest)}), 1);
        return host->Word(kInterfaceDest);
    }

    int32_t Multiply(int16_t a, int16_t b)
    {
        EXPECT_EQ(host->CallHandler("MUL", 1, {ModuleHost::IntegerOperand(a), ModuleHost::IntegerOperand(b),
                                               host->WordDest(kInterfaceDest)}),
                  1);
        return static_cast<int16_t>(host->Word(kInterfaceDest));
    }
};

TEST_F(InterfaceTest, CommandsByTheirCodes)
{
    StartBySend(0);
    EXPECT_EQ(Send(3), 0) << "3 does nothing";
    EXPECT_EQ(Send(99), -999) << "an unknown code";
    EXPECT_EQ(Send(0x70004, nullptr, 4), 0) << "the code is the low 16 bits: 4, SetMode";
    EXPECT_EQ(Send(DeinstallCode()), 0);
    const std::vector<std::string> expected = {Line("ZEK     : Init OK"),
                                               Line("ZEK     : SetMode(old=PROG, new=RUN)"),
                                               Line("ZEK     : Deinstalled OK.")};
    EXPECT_EQ(host->messages, expected);
}

TEST_F(InterfaceTest, ServicesByTheirOffsetsAndArguments)
{
    StartBySend(0);
    EXPECT_EQ(Send(4, nullptr, 2), 0) << "PROG to TEST fetches the block";
    ASSERT_EQ(host->serviceCalls.size(), 3u);
    EXPECT_EQ(host->serviceCalls[0].offset, 0x14u) << "the message service";
    EXPECT_EQ(host->serviceCalls[1].offset, 0x18u) << "the status-block service";
    EXPECT_EQ(host->serviceCalls[1].args[0], 2);
    EXPECT_EQ(host->serviceCalls[1].args[1], 0);
    EXPECT_EQ(host->serviceCalls[1].args[2], 0);
    EXPECT_EQ(host->serviceCalls[2].offset, 0x14u);
}

TEST_F(InterfaceTest, LinuxServiceTableOf46FourByteSlots)
{
    if (IsWindows())
        GTEST_SKIP() << "Linux binding only";
    EXPECT_EQ(sizeof(zekhost::LinuxServiceTable::entries) / sizeof(void *), 46u);
    void **table = static_cast<void **>(host->ServiceLink());
    typedef void *(*StatusService)(void *, int32_t, int32_t, int32_t);
    EXPECT_EQ(reinterpret_cast<StatusService>(table[0x18 / 4])(table, 2, 0, 0), host->StatusBlock());
    EXPECT_EQ(host->UnexpectedServiceCalls(), 0u);
    EXPECT_EQ(host->MalformedStatusRequests(), 0u);

    void *query = nullptr;
    EXPECT_EQ(Send(-1, &query), -999) << "the table query, then an unknown command 0xFFFF";
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(memcmp(query, "ABS", 4), 0);
    EXPECT_EQ(dlsym(host->module().handle, "mainEntry4"), host->module().entry);
}

TEST_F(InterfaceTest, ResultsAndTheFailedFetch)
{
    StartBySend(0);
    host->ClearRecords();
    host->statusServiceGivesBlock = false;
    EXPECT_EQ(Send(4, nullptr, 4), 1000);
    const std::vector<std::string> expected = {Line("ZEK     : SetMathStatPtrs() ec=1000"),
                                               Line("ZEK     : SetMode(old=PROG, new=RUN)")};
    EXPECT_EQ(host->messages, expected);
}

TEST_F(InterfaceTest, ModesByTheirNumbersAndNames)
{
    StartBySend(0);
    const std::vector<std::pair<int32_t, const char *>> modes = {
        {-1, "FAULT"}, {0, "REM_PROG"}, {1, "PROG"}, {2, "TEST"}, {3, "REM_TEST"},
        {4, "RUN"},    {5, "REM_RUN"},  {6, "UNKNOWN"}, {1, "PROG"}};
    std::string old = "PROG";
    for (const auto &[mode, name] : modes) {
        EXPECT_EQ(Send(4, nullptr, mode), 0) << mode;
        EXPECT_EQ(host->messages.back(), Line("ZEK     : SetMode(old=" + old + ", new=" + name + ")"));
        old = name;
    }
    // Test and run modes (2..5) fetch the block from a program mode (0, 1).
    for (int32_t mode : {2, 3, 4, 5}) {
        EXPECT_EQ(Send(4, nullptr, mode % 2), 0);
        EXPECT_EQ(Encode(), 0xBEEF) << "a program mode gives the block back";
        EXPECT_EQ(Send(4, nullptr, mode), 0);
        EXPECT_EQ(Encode(), 1) << "mode " << mode;
    }
}

TEST_F(InterfaceTest, InitOptionBit0FetchesAtTheFirstInstruction)
{
    StartBySend(1);
    host->ClearRecords();
    EXPECT_EQ(Encode(), 1);
    ASSERT_EQ(host->serviceCalls.size(), 1u);
    EXPECT_EQ(host->serviceCalls[0].offset, 0x18u);
}

TEST_F(InterfaceTest, StatusWordsAndBitsWhereTheHostKeepsThem)
{
    StartBySend(0);
    EXPECT_EQ(Send(4, nullptr, 4), 0);
    // The arithmetic flags are bits 0..3 of word 0: a computing instruction
    // clears them and leaves the others.
    host->SetWord(kFlagsAt, 0xFFFF);
    EXPECT_EQ(Encode(), 1);
    EXPECT_EQ(host->Word(kFlagsAt), 0xFFF0);

    host->SetWord(kFlagsAt, 0);
    EXPECT_EQ(Multiply(-3, 4), -12);
    EXPECT_EQ(host->Word(kFlagsAt), 0x0008) << "S";
    EXPECT_EQ(Multiply(0, 5), 0);
    EXPECT_EQ(host->Word(kFlagsAt), 0x0004) << "Z";
    EXPECT_EQ(Multiply(300, 300), 32767);
    EXPECT_EQ(host->Word(kFlagsAt), 0x0002) << "V";
    EXPECT_EQ(host->Word(kFaultAt), 0x4000) << "the overflow fault bit, word 10";
    EXPECT_EQ(host->Word(kMathLowAt), 0x5F90) << "90000 in words 7:6";
    EXPECT_EQ(host->Word(kMathHighAt), 0x0001);

    host->SetWord(kSelectAt, 0x4000);
    EXPECT_EQ(Multiply(300, 300), 24464) << "bit 14 of word 2 selects the wrap";
}

} // namespace
} // namespace zektest
