// Counts the instructions executed inside spans of code, call by call,
// from qemu's log of translated and executed blocks (-d in_asm,exec,nochain).
//
// qemu runs code in translated blocks.  With in_asm it lists each block once,
// when it translates it ("IN:" and one line per instruction); with exec and
// nochain it logs every run of every block ("Trace N: HOST [BASE/PC/...]").
// A block is a straight run of instructions that ends at the first branch or
// other write to the pc, so each run of a block executes every instruction
// listed for it: a conditional instruction that fails its condition is passed
// through, as it is with one instruction per block.  Control leaves a block
// early only through an exception (a fault, which ends the run) or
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
// A call starts when a block runs from one of the plan's starts (a handler's
// entry, or a mark: a function outside the counted code called before each
// call, whose first block the filter logs) and lasts until a block runs from
// one of its ends (a mark called after each call) or the next start.
//
// One implementation for every count: zek-sim's (tools/sim/run/cost.cpp) and
// the benchmarks' (bench/count_instructions.py, through zek-count-log).
#ifndef ZEK_MEASURE_COUNT_LOG_H
#define ZEK_MEASURE_COUNT_LOG_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zekcount {

// One span of code, its calls between two marks.
struct CountedSpan {
    uint64_t low = 0, high = 0;       // the code counted: [low, high)
    uint64_t before = 0, after = 0;   // the marks' entries
};

// Any number of spans, and where calls start and end.
struct CountPlan {
    struct Range {
        uint64_t low, high; // [low, high)
    };
    std::vector<Range> counted;
    std::vector<uint64_t> starts;
    std::vector<uint64_t> ends; // none: a call runs on to the next start
};

class CallCounter {
public:
    explicit CallCounter(const CountedSpan &span)
        : CallCounter(CountPlan{{{span.low, span.high}}, {span.before}, {span.after}}) {}
    explicit CallCounter(const CountPlan &plan);

    // Takes the next piece of the log, as it comes.
    void Take(const char *bytes, size_t size);

    // Ends the log: a last line without its newline is read.
    void Finish();

    // One count per call made, in order.
    const std::vector<long> &counts() const { return counts_; }

    // "" while the log made sense; else what did not.
    const std::string &error() const { return error_; }

private:
    bool Counted(uint64_t pc) const;
    void Line(const char *line, size_t length);
    void EndListing();
    void Ran(uint64_t host, uint64_t pc);

    std::vector<CountPlan::Range> counted_;
    std::unordered_set<uint64_t> starts_, ends_;
    std::string partial_;    // a line not ended yet
    bool listing_ = false;   // inside an "IN:" listing
    uint64_t listedPc_ = 0;  // its first instruction
    long listedCount_ = 0;   // its instructions inside the counted code
    bool listedAny_ = false;
    std::unordered_map<uint64_t, long> listed_; // first pc -> count, not run yet
    std::unordered_map<uint64_t, long> blocks_; // host address -> count
    std::vector<long> counts_;
    bool inCall_ = false;
    std::string error_;
};

} // namespace zekcount

#endif
