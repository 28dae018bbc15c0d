// The math status gate through its four states (Idle, Held, Released, Held
// after Deinstall) and the events between them.
#include "../support.h"

namespace zektest {
namespace {

constexpr uint32_t kGateDest = ModuleHost::kUserDataOffset;

class GateTest : public ModuleTest {
protected:
    // Runs ENC (Source 0x0002 stores 1) and says whether it computed.
    bool Computes()
    {
        host->SetWord(kGateDest, 0xBEEF);
        host->SetStatusWord(words::kFlags, 0xFFFF);
        host->CallHandler("ENC", 1, {ModuleHost::IntegerOperand(2), host->WordDest(kGateDest)});
        if (host->Word(kGateDest) == 1) {
            EXPECT_EQ(host->StatusWord(words::kFlags), 0xFFF0) << "computing clears the four flags";
            return true;
        }
        EXPECT_EQ(host->Word(kGateDest), 0xBEEF);
        EXPECT_EQ(host->StatusWord(words::kFlags), 0xFFFF);
        return false;
    }
    std::string FetchError() const { return Message("ZEK     : SetMathStatPtrs() ec=1000"); }
};

TEST_F(GateTest, IdleWithoutAutoAcquireNeverComputesNorFetches)
{
    host->Start(0);
    host->ClearRecords();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Computes());
    EXPECT_EQ(host->StatusRequests(), 0u);
}

TEST_F(GateTest, IdleWithAutoAcquireFetchesOnceAndThenHolds)
{
    host->Start(1);
    host->ClearRecords();
    EXPECT_TRUE(Computes());
    EXPECT_TRUE(Computes());
    EXPECT_EQ(host->StatusRequests(), 1u);
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(GateTest, ReleasedSkipsEvenWithAutoAcquireUntilAModeChangeFetches)
{
    host->Start(1);
    host->SetMode(modes::kRun);
    EXPECT_TRUE(Computes());
    host->SetMode(modes::kProgram); // Held -> Released
    host->ClearRecords();
    EXPECT_FALSE(Computes());
    EXPECT_EQ(host->StatusRequests(), 0u);
    host->SetMode(modes::kRemoteTest); // program -> test: fetched again
    EXPECT_EQ(host->StatusRequests(), 1u);
    EXPECT_TRUE(Computes());
}

TEST_F(GateTest, AHostWithoutABlockGetsTheErrorAtEveryGatedExecution)
{
    host->statusServiceGivesBlock = false;
    host->Start(1);
    host->ClearRecords();
    EXPECT_FALSE(Computes());
    EXPECT_FALSE(Computes());
    EXPECT_EQ(host->StatusRequests(), 2u);
    EXPECT_EQ(host->messages, (std::vector<std::string>{FetchError(), FetchError()}));
    host->statusServiceGivesBlock = true;
    EXPECT_TRUE(Computes()) << "Idle stays Idle after a failed fetch";
}

TEST_F(GateTest, DeinstallWhileHeldKeepsTheBlockInUse)
{
    host->Start(0);
    host->SetMode(modes::kRun);
    host->Deinstall(); // Held -> Held after Deinstall
    host->ClearRecords();
    EXPECT_TRUE(Computes());
    EXPECT_EQ(host->StatusRequests(), 0u);
    // Entering a program mode now leaves Idle: with autoAcquire the gate
    // fetches by itself again.
    host->Init(1);
    host->SetMode(modes::kProgram);
    host->ClearRecords();
    EXPECT_TRUE(Computes());
    EXPECT_EQ(host->StatusRequests(), 1u);
}

TEST_F(GateTest, DeinstallWhileReleasedReturnsToIdle)
{
    host->Start(1);
    host->SetMode(modes::kRun);
    host->SetMode(modes::kRemoteProgram); // Released
    EXPECT_FALSE(Computes());
    host->Deinstall(); // Idle
    host->ClearRecords();
    EXPECT_TRUE(Computes());
    EXPECT_EQ(host->StatusRequests(), 1u);
}

TEST_F(GateTest, AFailedFetchFromHeldLeavesReleasedAndFromHeldAfterDeinstallLeavesIdle)
{
    // Held, then a failed fetch: Released (the gate no longer fetches).
    host->Start(1);
    EXPECT_TRUE(Computes()); // fetched by the gate while in PROG
    host->statusServiceGivesBlock = false;
    EXPECT_EQ(host->SetMode(modes::kRun), results::kNoStatusBlock); // PROG -> RUN fetches, and fails
    host->statusServiceGivesBlock = true;
    host->ClearRecords();
    EXPECT_FALSE(Computes());
    EXPECT_EQ(host->StatusRequests(), 0u);

    // Held after Deinstall, then a failed fetch: Idle (the gate fetches).
    std::string error;
    ASSERT_TRUE(host->Load(SuiteModulePath(), &error)) << error;
    host->Start(1);
    EXPECT_TRUE(Computes());
    host->Deinstall();
    host->statusServiceGivesBlock = false;
    EXPECT_EQ(host->SetMode(modes::kRemoteRun), results::kNoStatusBlock);
    host->statusServiceGivesBlock = true;
    host->ClearRecords();
    EXPECT_TRUE(Computes());
    EXPECT_EQ(host->StatusRequests(), 1u);
}

TEST_F(GateTest, AFetchReplacesTheEarlierBlock)
{
    host->Start(0);
    host->SetMode(modes::kRun);
    EXPECT_TRUE(Computes());
    host->SetMode(modes::kProgram);
    host->SetMode(modes::kRun); // a second fetch answers the same block here
    EXPECT_TRUE(Computes());
    EXPECT_EQ(host->UnexpectedServiceCalls(), 0u);
}

} // namespace
} // namespace zektest
