// The instruction count read from qemu's block log: listings, runs, marks,
// the rest of a long instruction, a block that reaches past the counted code,
// and a run taken back; the same counts however the log is cut into pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/sim/run/call_count.h"

namespace {

using zeksim::CallCounter;
using zeksim::CountedSpan;

// The cases take the first pair as the counted code, ending before 0x1100, and put the before and
// after marks at 0x9000 and 0x9100.
const CountedSpan kSpan = {0x1000, 0x1100, 0x9000, 0x9100};

// A block listing as qemu prints it: a separator line, an "IN:" line, then one line per guest
// instruction.
std::string Listing(const char *lines)
{
    return std::string("----------------\nIN: \n") + lines + "\n";
}

std::string Ran(const char *host, const char *pc)
{
    // A trace line for one run of the block at guest address pc, listed under host address host.
    return std::string("Trace 0: ") + host + " [00000000/" + pc + "/00000000/00000200] \n";
}

const std::string kMarkBefore = Listing("0x00009000:  e3a03001  mov      r3, #1\n") + Ran("0x7f0000000100", "00009000");
const std::string kMarkAfter = Listing("0x00009100:  e3a03002  mov      r3, #2\n") + Ran("0x7f0000000900", "00009100");
const std::string kBlockA = Listing("0x00001000:  e92d4010  push     {r4, lr}\n"
                                    "0x00001004:  e3530000  cmp      r3, #0\n"
                                    "0x00001008:  0a000002  beq      #0x1018\n");
const std::string kBlockB = Listing("0x000010f8:  e1a04000  mov      r4, r0\n"
                                    "0x000010fc:  e3a00000  mov      r0, #0\n"
                                    "0x00001100:  e12fff1e  bx       lr\n"); // the last outside the code
// movabsq takes 10 bytes, so the line at 0x1018 holds its last two bytes and is no instruction.
// The block counts 2.
const std::string kBlockC = Listing("0x00001010:  48 b8 3f 30 92 fd ff ff  movabsq  $0xb80ffffffd92303f, %rax\n"
                                    "0x00001018:  0f b8\n"
                                    "0x0000101a:  c3                       retq     \n");

struct LogCase {
    const char *name;
    std::string log;
    std::vector<long> counts;
    bool error;
};

// Worked counts: kBlockA's 3 instructions run twice make 6. kBlockB loses its instruction at
// 0x1100, leaving 2. A run stopped before its start does not count, leaving 3. Runs of the mark
// blocks split calls: A alone gives 3, then B plus A gives 5. A plus C twice make 3 + 2 + 2 = 7.
const std::vector<LogCase> kLogCases = {
    {"a block listed once, run twice", kBlockA + kMarkBefore + Ran("0x200", "00001000") + Ran("0x200", "00001000") +
                                           kMarkAfter,
     {6}, false},
    {"only the instructions inside the code", kMarkBefore + kBlockB + Ran("0x300", "000010f8") + kMarkAfter, {2}, false},
    {"the rest of a long instruction is no instruction", kMarkBefore + kBlockC + Ran("0x400", "00001010") + kMarkAfter,
     {2}, false},
    {"a run stopped before its first instruction",
     kMarkBefore + kBlockA + Ran("0x200", "00001000") + Ran("0x200", "00001000") +
         "Stopped execution of TB chain before 0x200 [00001000] \n" + kMarkAfter,
     {3}, false},
    {"runs outside the calls, and calls one after another",
     kBlockA + Ran("0x200", "00001000") + kMarkBefore + Ran("0x200", "00001000") + kMarkAfter +
         Ran("0x200", "00001000") + Ran("0x7f0000000100", "00009000") + kBlockB + Ran("0x300", "000010f8") +
         Ran("0x200", "00001000") + Ran("0x7f0000000900", "00009100"),
     {3, 5}, false},
    {"a listing found again at a new host address",
     kMarkBefore + kBlockA + Ran("0x200", "00001000") + kBlockC + Ran("0x200", "00001010") +
         Ran("0x200", "00001010") + kMarkAfter,
     {7}, false},
    {"a run of a block never listed", kMarkBefore + Ran("0x500", "00001040") + kMarkAfter, {0}, true},
    // An address line outside a listing belongs to no block.
    {"a stray address line after a block ran",
     kMarkBefore + kBlockA + Ran("0x200", "00001000") + "0x00001004:  e3530000  cmp      r3, #0\n" +
         Ran("0x200", "00001000") + kMarkAfter,
     {6}, false},
};

TEST(CallCount, CountsEachCallFromTheBlockLog)
{
    for (const LogCase &c : kLogCases) {
        // Each log is fed whole and then in pieces of 1, 7 and 64 bytes. Lines cut between Take
        // calls must yield the same counts and error.
        for (const size_t piece : {c.log.size(), size_t{1}, size_t{7}, size_t{64}}) {
            CallCounter counter(kSpan);
            for (size_t at = 0; at < c.log.size(); at += piece)
                counter.Take(c.log.data() + at, std::min(piece, c.log.size() - at));
            EXPECT_EQ(counter.counts(), c.counts) << c.name << ", pieces of " << piece;
            EXPECT_EQ(!counter.error().empty(), c.error) << c.name << ": " << counter.error();
        }
    }
}

} // namespace
