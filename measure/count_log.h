// Counts the instructions executed inside one span of code, call by call,
// from qemu's log of translated and executed blocks (-d in_asm,exec,nochain).
//
// qemu runs code in translated blocks.  With in_asm it lists each block once,
// when it translates it ("IN:" and one line per instruction); with exec and
// nochain it logs every run of every block ("Trace N: HOST [BASE/PC/...]").
// A block is a straight run of instructions that ends at the first branch or
// other write to the pc, so each run of a block executes every instruction
// listed for it: a conditional instruction that fails its condition is passed
// through, as it is with one instruction per block.  Control leaves a block
// early only through an exception (a fault, which ends the simulator here) or
// an exit request, which qemu takes before the block's first instruction and
// logs as "Stopped execution of TB chain before HOST": that run is taken back.
// So the sum over the logged runs of each block's listed instructions inside
// the span is the count that one instruction per block gives, without paying
// for a log line per instruction.
//
// The blocks of one run are told apart by their host address, which qemu
// logs with each run; a listing belongs to the next block that runs from its
// first instruction (qemu runs a block right after translating it).
//
// Calls are delimited by two marks: functions outside the span whose first
// block is logged (the filter covers them), called before and after each call.
#ifndef ZEK_SIM_CALL_COUNT_H
#define ZEK_SIM_CALL_COUNT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace zeksim {

struct CountedSpan {
    uint64_t low = 0, high = 0;       // the code counted: [low, high)
    uint64_t before = 0, after = 0;   // the marks' entries
};

class CallCounter {
public:
    explicit CallCounter(const CountedSpan &span) : span_(span) {}

    // Takes the next piece of the log, as it comes.
    void Take(const char *bytes, size_t size);

    // One count per call made, in order.
    const std::vector<long> &counts() const { return counts_; }

    // "" while the log made sense; else what did not.
    const std::string &error() const { return error_; }

private:
    void Line(const char *line, size_t length);
    void EndListing();
    void Ran(uint64_t host, uint64_t pc);

    CountedSpan span_;
    std::string partial_;    // a line not ended yet
    bool listing_ = false;   // inside an "IN:" listing
    uint64_t listedPc_ = 0;  // its first instruction
    long listedCount_ = 0;   // its instructions inside the span
    bool listedAny_ = false;
    std::unordered_map<uint64_t, long> listed_; // first pc -> count, not run yet
    std::unordered_map<uint64_t, long> blocks_; // host address -> count
    std::vector<long> counts_;
    bool inCall_ = false;
    std::string error_;
};

} // namespace zeksim

#endif
