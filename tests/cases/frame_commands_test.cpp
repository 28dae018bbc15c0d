// The entry function: command selection, messages, modes and their effect on
// the math status block.
#include <tuple>

#include "../support.h"

namespace zektest {
namespace {


// Indexes kNames from kFault, so only numbers from kFault to kRemoteRun have names; anything else,
// such as INT32_MIN or -7, prints as UNKNOWN.
std::string NameOf(int32_t mode)
{
    return mode >= modes::kFault && mode <= modes::kRemoteRun ? modes::kNames[mode - modes::kFault] : "UNKNOWN";
}

// ENC with Source 0x0002 stores 1 when it computes: the cheapest way to see
// whether the gate lets an instruction through.
constexpr uint32_t kEncDest = ModuleHost::kUserDataOffset;

// Presets the destination to 0xBEEF and the flags to 0x00F0 as sentinels. The call computed only
// if the destination becomes 1; otherwise both sentinels must be intact, so every skip is also
// checked to write nothing.
bool EncComputes(ModuleHost &host)
{
    host.SetWord(kEncDest, 0xBEEF);
    host.SetStatusWord(words::kFlags, 0x00F0);
    EXPECT_EQ(host.CallHandler("ENC", 1, {ModuleHost::IntegerOperand(2), host.WordDest(kEncDest)}), results::kHandlerDone);
    const bool computed = host.Word(kEncDest) == 1;
    if (!computed) {
        EXPECT_EQ(host.Word(kEncDest), 0xBEEF) << "a skipped instruction writes nothing";
        EXPECT_EQ(host.StatusWord(words::kFlags), 0x00F0) << "a skipped instruction leaves the flags";
    }
    return computed;
}

TEST_F(ModuleTest, InitDeinstallAndNothingAnswerWithTheirMessages)
{
    host->HandOver();
    // Init, the Nothing command and two Deinstalls all answer 0. The expected list shows Nothing
    // sends no message, while each Deinstall sends its own, even the repeated one.
    EXPECT_EQ(host->Init(0), 0);
    EXPECT_EQ(host->Command(commands::kNothing), 0);
    EXPECT_EQ(host->Deinstall(), 0);
    EXPECT_EQ(host->Deinstall(), 0);
    const std::vector<std::string> expected = {Message("ZEK     : Init OK"),
                                               Message("ZEK     : Deinstalled OK."),
                                               Message("ZEK     : Deinstalled OK.")};
    EXPECT_EQ(host->messages, expected);
    EXPECT_EQ(host->UnexpectedServiceCalls(), 0u);
}

TEST_F(ModuleTest, UnrecognisedCommandsAnswerMinus999AndChangeNothing)
{
    host->Start();
    host->ClearRecords();
    // The first command number expected to be unrecognised differs between the two bindings: 0 on
    // Windows, 2 on Linux.
    const int32_t unknown = IsWindows() ? 0 : 2;
    // 0x8000 and 0xFFFF are positive as int32_t; -3, -32768 and 0x80000005 are negative, so each
    // is also tried as a Linux table query.
    for (int32_t command : {unknown, 5, 6, 100, 32767, 0x8000, 0xFFFF, -3, -32768,
                            static_cast<int32_t>(0x80000005u)}) {
        // A sentinel pointer: no non-negative unrecognised command may write it.
        void *pointer = reinterpret_cast<void *>(uintptr_t{0x1234});
        // Negative commands are the Linux table query, which writes the pointer.
        EXPECT_EQ(host->Command(command, command < 0 ? nullptr : &pointer), results::kUnrecognised)
            << "command " << command;
        if (command >= 0)
            EXPECT_EQ(pointer, reinterpret_cast<void *>(uintptr_t{0x1234})) << command;
    }
    // No message means no command took effect; the SetMode below reporting old=PROG shows the mode
    // was not changed either.
    EXPECT_TRUE(host->messages.empty());
    // The mode is still PROG: nothing was recorded.
    host->SetMode(modes::kProgram);
    EXPECT_EQ(host->messages.back(), Message("ZEK     : SetMode(old=PROG, new=PROG)"));
}

TEST_F(ModuleTest, CommandsAreSelectedByTheirLow16Bits)
{
    host->Start();
    host->ClearRecords();
    // Bit 16 set, low half SetMode.
    EXPECT_EQ(host->Command(0x10000 | commands::kSetMode, nullptr, modes::kRun), 0);
    // One status request shows that bit 16 was ignored and the command ran as SetMode, fetching
    // the block on PROG to RUN.
    EXPECT_EQ(host->StatusRequests(), 1u);
    EXPECT_EQ(host->messages.back(), Message("ZEK     : SetMode(old=PROG, new=RUN)"));
    EXPECT_EQ(host->Command(0x7FFF0000 | commands::kNothing), 0);
    host->ClearRecords();
    // The Deinstall code with bit 17 set still deinstalls and sends only its message.
    EXPECT_EQ(host->Command(0x20000 | host->DeinstallCode()), 0);
    EXPECT_EQ(host->messages, std::vector<std::string>{Message("ZEK     : Deinstalled OK.")});
}

TEST_F(ModuleTest, LinuxNegativeCommandsHandOverOrQueryAndThenSelect)
{
    if (IsWindows())
        GTEST_SKIP() << "Linux binding only";
    void *link = host->ServiceLink();
    // The hand-over and the table query both answer kUnrecognised; only the query writes through
    // the pointer.
    EXPECT_EQ(host->Command(commands::kHandOver, &link), results::kUnrecognised);
    EXPECT_EQ(link, host->ServiceLink()) << "the hand-over does not write the pointer";

    void *table = nullptr;
    EXPECT_EQ(host->Command(commands::kTableQuery, &table), results::kUnrecognised);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, host->Table());

    // A negative word whose low half is 0: the table query, then Init.
    void *again = nullptr;
    host->ClearRecords();
    // 0xFFFF0000 is negative and its low half is 0, so one call does the table query and then
    // Init, with options 1 as the fourth argument.
    EXPECT_EQ(host->Command(static_cast<int32_t>(0xFFFF0000u), &again, 0, 1), 0);
    EXPECT_EQ(again, table);
    EXPECT_EQ(host->messages, std::vector<std::string>{Message("ZEK     : Init OK")});
    // ... and that Init took its options: the gate may fetch by itself.
    EXPECT_TRUE(EncComputes(*host));
}

TEST_F(ModuleTest, LinuxHandOverReplacesTheServiceTable)
{
    if (IsWindows())
        GTEST_SKIP() << "Linux binding only";
    // A service table whose every slot is null: any call through it would
    // crash, so a second hand-over must replace it before anything is sent.
    void *deadTable[services::kSlots] = {};
    void *dead = deadTable;
    // The null-filled table is handed over first. HandOver then installs the real one, and Init's
    // message can only arrive through that second table.
    EXPECT_EQ(host->Command(commands::kHandOver, &dead), results::kUnrecognised);
    EXPECT_EQ(host->HandOver(), results::kUnrecognised);
    EXPECT_EQ(host->Init(0), 0);
    EXPECT_EQ(host->messages, std::vector<std::string>{Message("ZEK     : Init OK")});
}

TEST_F(ModuleTest, BeforeTheServicesAreKnownMessagesAreDroppedAndFetchesFail)
{
    // Linux: no command -2 yet.  Windows: no Init yet.
    if (!IsWindows())
        EXPECT_EQ(host->Init(1), 0);
    // With no services known, SetMode cannot fetch and answers kNoStatusBlock. Deinstall still
    // answers 0, and nothing reaches the service table.
    EXPECT_EQ(host->SetMode(modes::kRun), results::kNoStatusBlock);
    EXPECT_EQ(host->Deinstall(), 0);
    EXPECT_TRUE(host->serviceCalls.empty());
    if (!IsWindows()) {
        // autoAcquire is set, but the gate's fetch fails quietly too.
        EXPECT_FALSE(EncComputes(*host));
        EXPECT_TRUE(host->serviceCalls.empty());
    }
    // Once the services are known everything works, and the mode recorded
    // before stays recorded.
    host->Start();
    host->ClearRecords();
    EXPECT_EQ(host->SetMode(modes::kProgram), 0);
    // old=RUN shows that the mode set before the services were known was kept across Start.
    EXPECT_EQ(host->messages.back(), Message("ZEK     : SetMode(old=RUN, new=PROG)"));
}

TEST_F(ModuleTest, InitTakesOnlyBit0OfItsOptionsAsAutoAcquire)
{
    const std::vector<std::pair<uint32_t, bool>> cases = {
        {0u, false}, {1u, true}, {3u, true}, {0xFFFFFFFEu, false}, {0x80000001u, true}};
    for (const auto &[options, acquires] : cases) {
        std::string error;
        // Reloads before each case, so auto-acquire or a held block from the previous case cannot
        // carry over.
        ASSERT_TRUE(host->Load(SuiteModulePath(), &error)) << error;
        host->Start(static_cast<int32_t>(options));
        EXPECT_EQ(EncComputes(*host), acquires) << "options " << std::hex << options;
    }
}

TEST_F(ModuleTest, ReloadingStartsFromTheInitialState)
{
    host->Start(1);
    host->SetMode(modes::kRun);
    std::string error;
    ASSERT_TRUE(host->Load(SuiteModulePath(), &error)) << error;
    host->Start(0);
    // After the reload the block held under RUN is gone, and the next message reports old=PROG,
    // the starting mode.
    EXPECT_FALSE(EncComputes(*host)) << "autoAcquire and the block start cleared";
    host->ClearRecords();
    host->SetMode(modes::kTest);
    EXPECT_EQ(host->messages.back(), Message("ZEK     : SetMode(old=PROG, new=TEST)"));
}

TEST_F(ModuleTest, ModeMessagesNameEveryModeAndUnknownNumbersPlainly)
{
    host->Start();
    host->ClearRecords();
    // Includes numbers outside the named range, 6, INT32_MIN and -2, to check that unknown numbers
    // are recorded and reported as the old mode of the next change.
    const int32_t sequence[] = {-1, 0, 1, 2, 3, 4, 5, 6, INT32_MIN, -2, 1};
    int32_t old = modes::kProgram;
    for (int32_t mode : sequence) {
        host->SetMode(mode);
        EXPECT_EQ(host->messages.back(),
                  Message("ZEK     : SetMode(old=" + NameOf(old) + ", new=" + NameOf(mode) + ")"))
            << old << " -> " << mode;
        old = mode;
    }
}

// Every (old, new) pair: which changes fetch the block, which release it,
// and whether the gated instructions compute afterwards.
class SetModeEffect : public ModuleTest,
                      public ::testing::WithParamInterface<std::tuple<int32_t, int32_t>> {};

bool IsProgram(int32_t mode) { return mode == modes::kRemoteProgram || mode == modes::kProgram; }
bool IsTestOrRun(int32_t mode) { return mode >= modes::kTest && mode <= modes::kRemoteRun; }

TEST_P(SetModeEffect, FollowsTheModeTable)
{
    const auto [oldMode, newMode] = GetParam();
    host->Start(0);
    // Auto-acquire is off and the module starts in PROG, so this change holds the block exactly
    // when oldMode is TEST or RUN.
    host->SetMode(oldMode);
    const bool heldBefore = IsTestOrRun(oldMode);
    // ASSERT, since the rest of the test relies on this starting state.
    ASSERT_EQ(EncComputes(*host), heldBefore);
    host->ClearRecords();

    EXPECT_EQ(host->SetMode(newMode), 0);
    // Only a change out of a program mode into a test or run mode fetches. PROG to RUN fetches
    // once; RUN to TEST fetches nothing.
    const bool fetches = IsProgram(oldMode) && IsTestOrRun(newMode);
    EXPECT_EQ(host->StatusRequests(), fetches ? 1u : 0u);
    const std::vector<std::string> expected = {
        Message("ZEK     : SetMode(old=" + NameOf(oldMode) + ", new=" + NameOf(newMode) + ")")};
    EXPECT_EQ(host->messages, expected);

    // A held block stays held unless the new mode is a program mode. RUN to PROG releases it; RUN
    // to an unnamed number such as 6 keeps it.
    const bool heldAfter = fetches || (heldBefore && !IsProgram(newMode));
    EXPECT_EQ(EncComputes(*host), heldAfter);
}

// Nine values on each side give all 81 pairs, including numbers outside the named modes.
INSTANTIATE_TEST_SUITE_P(AllPairs, SetModeEffect,
                         ::testing::Combine(::testing::Values(-1, 0, 1, 2, 3, 4, 5, 6, -7),
                                            ::testing::Values(-1, 0, 1, 2, 3, 4, 5, 6, -7)));

TEST_F(ModuleTest, AFailedFetchSendsTheErrorBeforeTheModeMessageAndStillRecordsTheMode)
{
    host->Start();
    host->ClearRecords();
    // Makes the status service refuse the block, so the fetch on PROG to RUN fails.
    host->statusServiceGivesBlock = false;
    EXPECT_EQ(host->SetMode(modes::kRun), results::kNoStatusBlock);
    // The fetch error comes before the mode message, and the mode is still recorded as RUN.
    const std::vector<std::string> expected = {
        Message("ZEK     : SetMathStatPtrs() ec=1000"),
        Message("ZEK     : SetMode(old=PROG, new=RUN)")};
    EXPECT_EQ(host->messages, expected);
    ASSERT_EQ(host->StatusRequests(), 1u);
    const zekhost::ServiceCall &call = host->serviceCalls[0];
    EXPECT_EQ(call.offset, services::kStatusBlock);
    EXPECT_EQ(call.args[0], services::kRequestA);
    EXPECT_EQ(call.args[1], services::kRequestB);
    EXPECT_EQ(call.args[2], services::kRequestC);

    host->statusServiceGivesBlock = true;
    host->ClearRecords();
    // The mode is RUN although the fetch failed, so RUN to TEST is not a change out of a program
    // mode and requests nothing.
    EXPECT_EQ(host->SetMode(modes::kTest), 0) << "RUN to TEST fetches nothing";
    EXPECT_EQ(host->StatusRequests(), 0u);
    EXPECT_EQ(host->messages.back(), Message("ZEK     : SetMode(old=RUN, new=TEST)"));
}

} // namespace
} // namespace zektest
