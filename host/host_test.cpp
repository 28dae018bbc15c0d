// The host's own checks: several hosts side by side (each with its service
// table and, on request, its own copy of the module), the service records, a
// module driven by its entry address, direct handler calls and a second
// shared object.
//
//   zek-host-test MODULE FLOOR     (hosts that load Linux modules)
#include <stdio.h>

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "host.h"
#include "src/interface/instruction_rules.h"
#include "tests/interface_values.h"

namespace zekhost {
namespace {

using namespace zektest;

std::string modulePath, floorPath;

// The destination word for handler results lies at the first byte left for user data, above the
// 32-word status block wherever these tests put it (0x60 plus 64 bytes ends at 0xA0), so a stored
// result never lands in a status word.
constexpr uint32_t kDest = ModuleHost::kUserDataOffset;

// This tree's target.
Target ThisTarget()
{
    Target target;
    TargetNamed(ZEK_HOST_TEST_TARGET, &target);
    return target;
}

// A host with the module loaded, its services handed over and in RUN.
std::unique_ptr<ModuleHost> Running(ModuleHost::Copy copy)
{
    // Start(0) hands over the service table and sends Init; only the switch to RUN asks for the
    // status block, so a host returned from here has made one status request.
    auto host = std::make_unique<ModuleHost>(ThisTarget());
    std::string error;
    EXPECT_TRUE(host->Load(modulePath, &error, copy)) << error;
    host->Start(0);
    EXPECT_EQ(host->SetMode(modes::kRun), results::kOk);
    return host;
}

// MUL 300 x 300 into a word: overflow, so V and the fault bit are set.
int32_t MultiplyOverflowing(ModuleHost &host)
{
    // 300 x 300 = 90000 does not fit a 16-bit word. With select word 2 clear the attached-entry
    // test reads 32767 at kDest; with 0x4000 in it the moved-block test reads the wrapped 90000 -
    // 65536 = 24464.
    Operand operands[3] = {ModuleHost::IntegerOperand(300), ModuleHost::IntegerOperand(300),
                           host.WordDest(kDest)};
    return host.CallHandler(host.RowIndex("MUL"), 1, 3, operands);
}

TEST(HostTest, PrivateCopiesKeepTheirOwnStatusBlock)
{
    auto first = Running(ModuleHost::Copy::Private);
    auto second = Running(ModuleHost::Copy::Private);
    // Each private copy has static data of its own, so each asked its own host for the block once,
    // on its own switch to RUN.
    EXPECT_EQ(first->StatusRequests(), 1u);
    EXPECT_EQ(second->StatusRequests(), 1u) << "each copy fetches its block from its own host";
    EXPECT_EQ(MultiplyOverflowing(*first), results::kHandlerDone);
    EXPECT_NE(first->StatusWord(words::kFlags) & bits::kOverflow, 0);
    EXPECT_EQ(first->StatusWord(words::kFault) & bits::kFaultOverflow, bits::kFaultOverflow);
    EXPECT_EQ(second->StatusWord(words::kFlags), 0) << "the other copy's block is untouched";
    EXPECT_EQ(second->StatusWord(words::kFault), 0);
}

TEST(HostTest, SharedLoadsShareTheModule)
{
    // The second host loads the same file shared and is never started or put in RUN, yet its
    // handler call still works, because the module's static data already holds the first host's
    // block.
    auto first = Running(ModuleHost::Copy::Shared);
    auto second = std::make_unique<ModuleHost>(ThisTarget());
    std::string error;
    ASSERT_TRUE(second->Load(modulePath, &error)) << error;
    EXPECT_EQ(second->module().entry, first->module().entry);
    EXPECT_EQ(MultiplyOverflowing(*second), results::kHandlerDone);
    EXPECT_NE(first->StatusWord(words::kFault) & bits::kFaultOverflow, 0)
        << "one module, one status block: the first host's";
}

TEST(HostTest, HostsOnSeveralThreadsEachServeTheirModule)
{
    // The hosts are created and put in RUN on this thread; the worker threads then only make
    // handler calls and mode changes on their own host.
    std::vector<std::unique_ptr<ModuleHost>> hosts;
    for (int i = 0; i < 3; ++i)
        hosts.push_back(Running(ModuleHost::Copy::Private));
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&hosts, i] {
            ModuleHost &host = *hosts[static_cast<size_t>(i)];
            // The handler is looked up once per thread and then called through CallHandlerDirect,
            // which reads nothing from the table per call.
            void *multiply = host.Handler(host.RowIndex("MUL"));
            for (int k = 0; k < 20000; ++k) {
                // The last call has k = 19999, so k % 1000 = 999 and the word keeps (i + 1) * 999,
                // at most 2997 for host 2, far below any overflow.
                Operand operands[3] = {ModuleHost::IntegerOperand(static_cast<int16_t>(i + 1)),
                                       ModuleHost::IntegerOperand(static_cast<int16_t>(k % 1000)),
                                       host.WordDest(kDest)};
                host.CallHandlerDirect(multiply, 1, 3, operands);
            }
            // PROGRAM gives the block back and RUN asks for it again, which makes the second
            // status request each host expects; it must reach that thread's host, not another's.
            host.SetMode(modes::kProgram);
            host.SetMode(modes::kRun);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < 3; ++i) {
        const ModuleHost &host = *hosts[static_cast<size_t>(i)];
        EXPECT_EQ(host.Word(kDest), (i + 1) * 999);
        EXPECT_EQ(host.StatusRequests(), 2u) << "host " << i;
        EXPECT_EQ(host.UnexpectedServiceCalls(), 0u);
    }
}

TEST(HostTest, EveryServiceCallIsRecorded)
{
    ModuleHost host(ThisTarget());
    // The services are called directly with the table address as first argument, as a module calls
    // them, and no module is loaded.
    void **table = static_cast<void **>(host.ServiceLink());
    typedef void *(*Plain)(void *);
    typedef void *(*StatusService)(void *, int32_t, int32_t, int32_t);
    // Slot 3 and the last slot are neither service: each returns null and is recorded by its byte
    // offset, slot times kSlotBytes.
    EXPECT_EQ(reinterpret_cast<Plain>(table[3])(table), nullptr);
    EXPECT_EQ(reinterpret_cast<Plain>(table[services::kSlots - 1])(table), nullptr);
    auto status = reinterpret_cast<StatusService>(table[ServiceSlot(services::kStatusBlock)]);
    EXPECT_EQ(status(table, services::kRequestA, services::kRequestB, services::kRequestC), host.StatusBlock());
    // Arguments other than the defined three still get the block, but this request counts as
    // malformed.
    EXPECT_EQ(status(table, 1, 2, 3), host.StatusBlock());
    ASSERT_EQ(host.serviceCalls.size(), 4u);
    EXPECT_EQ(host.serviceCalls[0].offset, 3u * services::kSlotBytes);
    EXPECT_EQ(host.serviceCalls[1].offset, (services::kSlots - 1u) * services::kSlotBytes);
    EXPECT_EQ(host.serviceCalls[3].args[2], 3);
    EXPECT_EQ(host.UnexpectedServiceCalls(), 2u);
    EXPECT_EQ(host.StatusRequests(), 2u);
    EXPECT_EQ(host.MalformedStatusRequests(), 1u);
    // Moving the offset changes where the next answer points, and with statusServiceGivesBlock
    // false the answer is null instead.
    host.statusBlockOffset = 0x40;
    host.statusServiceGivesBlock = false;
    EXPECT_EQ(status(table, services::kRequestA, services::kRequestB, services::kRequestC), nullptr);
    host.statusServiceGivesBlock = true;
    EXPECT_EQ(status(table, services::kRequestA, services::kRequestB, services::kRequestC), host.At(0x40));
}

// The block moved away from the start of controller data: the module gets it
// where it lies, and every status word the host reads or writes is that
// block's.  MUL 300 x 300 with the wrap selected stores 24464 (0x5F90) and
// leaves V (0x0002) in word 0, the math register 90000 in words 7:6 and the
// fault bit (0x4000) in word 10.
TEST(HostTest, AMovedBlockIsReadAndWrittenWhereItLies)
{
    constexpr uint32_t kMovedBlock = 0x60;
    ModuleHost host(ThisTarget());
    std::string error;
    ASSERT_TRUE(host.Load(modulePath, &error, ModuleHost::Copy::Private)) << error;
    // The offset has to be set before Start and RUN, because the block's address is handed over
    // when RUN fetches it.
    host.statusBlockOffset = kMovedBlock;
    host.Start(0);
    ASSERT_EQ(host.SetMode(4), 0) << "RUN fetches the block";
    // Status word 2 lies 4 bytes into the block, since each word is 2 bytes wide.
    host.SetStatusWord(2, 0x4000);
    EXPECT_EQ(host.Word(kMovedBlock + 4), 0x4000) << "the select word lies in the moved block";
    EXPECT_EQ(MultiplyOverflowing(host), 1);
    EXPECT_EQ(host.Word(kDest), 24464) << "the module read the select word written through the host";

    // Words 6 and 7 hold the math register low word first: 0x0001 * 65536 + 0x5F90 = 65536 + 24464
    // = 90000; word 2 keeps the select value set above.
    const std::vector<uint16_t> expected = {0x0002, 0, 0x4000, 0, 0, 0, 0x5F90, 0x0001, 0, 0, 0x4000};
    for (int index = 0; index < static_cast<int>(ModuleHost::kStatusBlockWords); ++index) {
        const uint16_t word = host.Word(kMovedBlock + 2u * static_cast<uint32_t>(index));
        EXPECT_EQ(host.StatusWord(index), word) << "status word " << index;
        const uint16_t want = static_cast<size_t>(index) < expected.size() ? expected[static_cast<size_t>(index)] : 0;
        EXPECT_EQ(word, want) << "status word " << index;
    }
    EXPECT_EQ(host.MathRegister(), 90000);
    // -2 is 0xFFFFFFFE, so the low word at byte 12 becomes 0xFFFE and the high word at byte 14
    // becomes 0xFFFF.
    host.SetMathRegister(-2);
    EXPECT_EQ(host.Word(kMovedBlock + 12), 0xFFFE);
    EXPECT_EQ(host.Word(kMovedBlock + 14), 0xFFFF);
    // Every word below 0x60 is checked, so nothing, neither host nor module, wrote at offset 0,
    // where the block lies by default.
    for (uint32_t offset = 0; offset < kMovedBlock; offset += 2)
        EXPECT_EQ(host.Word(offset), 0) << "nothing written where the block used to lie, at " << offset;
}

// The host sees the block lent from an answer with it until a program mode
// (0 REM_PROG, 1 PROG) or an answer of null; Deinstall leaves it lent.
TEST(HostTest, TheLentBlockFollowsTheAnswersAndTheProgramModes)
{
    ModuleHost host(ThisTarget());
    std::string error;
    ASSERT_TRUE(host.Load(modulePath, &error, ModuleHost::Copy::Private)) << error;
    host.Start(0);
    // Init alone makes no status request, so nothing is lent until RUN.
    EXPECT_FALSE(host.StatusBlockLent());
    EXPECT_EQ(host.SetMode(4), 0);
    EXPECT_TRUE(host.StatusBlockLent());
    host.Deinstall();
    EXPECT_TRUE(host.StatusBlockLent());
    host.SetMode(0);
    EXPECT_FALSE(host.StatusBlockLent());
    host.statusServiceGivesBlock = false;
    // When the answer is null the mode change returns 1000, and the block is not counted as lent.
    EXPECT_EQ(host.SetMode(2), 1000);
    EXPECT_FALSE(host.StatusBlockLent());
    host.statusServiceGivesBlock = true;
    // PROG comes first here so that the switch to mode 5 starts from a program mode and asks for
    // the block anew.
    host.SetMode(1);
    EXPECT_EQ(host.SetMode(5), 0);
    EXPECT_TRUE(host.StatusBlockLent());
    host.SetMode(1);
    EXPECT_FALSE(host.StatusBlockLent());
}

// Each instruction of the module's table has its rules, and each rule an
// instruction: a new instruction cannot reach the simulator without them.
TEST(HostTest, EveryInstructionHasItsRules)
{
    ModuleHost host(ThisTarget());
    std::string error;
    ASSERT_TRUE(host.Load(modulePath, &error, ModuleHost::Copy::Private)) << error;
    // HandOver without Init or RUN is enough for Rows() to read the table.
    host.HandOver();
    const std::vector<TableRow> rows = host.Rows();
    for (const TableRow &row : rows)
        EXPECT_NE(RulesOf(row.mnemonic.c_str()), nullptr) << row.mnemonic;
    // Only counts are compared here; the loop above checks that each row's mnemonic has rules.
    EXPECT_EQ(rows.size(), sizeof kInstructionRules / sizeof kInstructionRules[0]);
}

TEST(HostTest, AnAttachedEntryIsDrivenLikeALoadedModule)
{
    auto loaded = std::make_unique<ModuleHost>(ThisTarget());
    std::string error;
    ASSERT_TRUE(loaded->Load(modulePath, &error, ModuleHost::Copy::Private)) << error;
    ModuleHost attached(ThisTarget());
    // The attached host borrows the loaded host's entry; only the attached host is started, so the
    // module gets the attached host's service table and block.
    attached.Attach(loaded->module().entry);
    ASSERT_TRUE(attached.loaded());
    attached.Start(0);
    EXPECT_EQ(attached.SetMode(modes::kRun), results::kOk);
    EXPECT_EQ(attached.StatusRequests(), 1u);
    // Rows() stops at the first row with no mnemonic, and the last of the table's entries is that
    // end.
    EXPECT_EQ(attached.Rows().size(), static_cast<size_t>(tables::kEntries - 1));
    EXPECT_EQ(MultiplyOverflowing(attached), results::kHandlerDone);
    EXPECT_EQ(attached.Word(kDest), 32767);
    attached.Unload();
    // Unloading an attached host leaves the module loaded, so the loaded host can still send it a
    // command.
    EXPECT_EQ(loaded->Command(commands::kNothing), results::kOk) << "detaching leaves the module loaded";
}

TEST(HostTest, HandlerGivesEachRowsHandler)
{
    auto host = Running(ModuleHost::Copy::Private);
    const std::vector<TableRow> rows = host->Rows();
    for (size_t row = 0; row < rows.size(); ++row)
        EXPECT_EQ(host->Handler(static_cast<int>(row)), rows[row].handler) << rows[row].mnemonic;
}

TEST(HostTest, ASecondSharedObjectGivesItsFunction)
{
    SharedFunction floor;
    std::string error;
    ASSERT_TRUE(LoadSharedFunction(floorPath, "HandleNothing", &floor, &error)) << error;
    // A handler called with no operands and a null operand array still returns kHandlerDone.
    EXPECT_EQ(CallHandlerAt(floor.address, 1, 0, nullptr), results::kHandlerDone);
    EXPECT_FALSE(LoadSharedFunction(floorPath, "NoSuchFunction", &floor, &error));
    EXPECT_NE(error.find("NoSuchFunction"), std::string::npos);
    // A file that cannot be opened also makes LoadSharedFunction return false.
    EXPECT_FALSE(LoadSharedFunction(floorPath + ".missing", "HandleNothing", &floor, &error));
}

TEST(HostTest, APrivateCopyOfAMissingFileFails)
{
    ModuleHost host(ThisTarget());
    std::string error;
    EXPECT_FALSE(host.Load(modulePath + ".missing", &error, ModuleHost::Copy::Private));
    EXPECT_FALSE(error.empty());
    // A failed private load leaves the host with no entry, so loaded() stays false.
    EXPECT_FALSE(host.loaded());
}

} // namespace
} // namespace zekhost

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so exactly the two paths must
    // remain.
    if (argc != 3) {
        fprintf(stderr, "usage: %s MODULE FLOOR\n", argv[0]);
        return 2;
    }
    zekhost::modulePath = argv[1];
    zekhost::floorPath = argv[2];
    return RUN_ALL_TESTS();
}
