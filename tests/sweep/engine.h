// The sweep engine: a family of checks, run over its domain by one worker per
// thread, each worker with its own module copy, every check tallied.
//
// A family is a row of the table in main.cpp: its name, its domain (what it
// iterates over, built for the sample or the full sweep) and its check of one
// item (the handler calls the item makes, each compared with the independent
// reference in reference).
#ifndef ZEK_TESTS_SWEEP_ENGINE_H
#define ZEK_TESTS_SWEEP_ENGINE_H

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "module_access.h"
#include "reference.h"

// The native build tests every bit of isFloat.
inline const zekref::Build kNative{false};

// What a family iterates over: `items` work items, handed to the workers one
// at a time; `values` is the list the items index, when they index one;
// `full` for the full sweep's sizes, else the sample's.
struct Domain {
    bool full = false;
    uint64_t items = 0;
    std::vector<int32_t> values;
};

// Every 16-bit word (full), or a sample: the listed words, then random ones
// from `seed` up to `sampleSize`.
Domain EveryWordOrSample(bool full, std::vector<int32_t> listed, uint64_t seed, size_t sampleSize);

class Worker;

struct Family {
    const char *name;
    Domain (*domain)(bool full);
    void (*check)(Worker &worker, const Domain &domain, uint64_t item);
};

// Checks and differences of one family; the first few differences in full.
struct Tally {
    std::atomic<uint64_t> checks{0};
    std::atomic<uint64_t> failures{0};
    std::mutex lock;
    std::vector<std::string> reports;

    void Fail(const std::string &text);
};

// Runs `family` over `domain` on `threads` threads, thread t with copies[t].
// Without copies (a count) every check is counted and none is made: no
// handler is called and the reference computes nothing.
void RunFamily(const Family &family, const Domain &domain, const std::vector<ModuleCopy *> &copies,
               unsigned threads, Tally *tally);

// ---- What the families' checks share --------------------------------------------

std::string Hex(uint64_t value);

inline Operand Op(uint32_t value, uint32_t isFloat)
{
    Operand op{};
    op.value = value;
    op.isFloat = isFloat;
    return op;
}

// Presets for the status block and Dest, varied with the case so that the
// bits an instruction must keep are seen both clear and set.
struct Preset {
    zekref::StatusWords status;
    uint32_t dest;
};
inline Preset PresetFor(uint64_t key, bool wrap)
{
    Preset p;
    const bool set = (key & 1) != 0;
    p.status.flags = set ? 0xFFFF : 0x0000;
    p.status.select = static_cast<uint16_t>((set ? static_cast<uint16_t>(~kSelectWrapBit) : 0x0000) |
                                            (wrap ? kSelectWrapBit : 0));
    p.status.mr6 = static_cast<uint16_t>(0x2468 ^ key);
    p.status.mr7 = static_cast<uint16_t>(0x1357 ^ (key >> 16));
    p.status.fault = (key & 2) ? static_cast<uint16_t>(~kFaultOverflowBit) : 0x0000;
    p.dest = 0xA5A5A5A5u ^ static_cast<uint32_t>(key * 0x9E3779B9u);
    return p;
}

// A reference step into a word Dest: the low half of the 32 bits at Dest.
template <typename Step> void IntoLowHalf(uint32_t *dest, Step step)
{
    uint16_t word = static_cast<uint16_t>(*dest & 0xFFFF);
    step(&word);
    *dest = (*dest & 0xFFFF0000u) | word;
}

// A Dest between two guard words, for the instructions that touch nothing else.
struct GuardedDest {
    static constexpr uint32_t kBefore = 0xA5A5A5A5u;
    alignas(8) uint32_t words[3] = {0x11111111u, kBefore, 0x22222222u};
    uint32_t *dest() { return &words[1]; }
    bool Holds(uint32_t want) const { return words[0] == 0x11111111u && words[1] == want && words[2] == 0x22222222u; }
};

// One thread's side of a family: its module copy, its count of checks.
class Worker {
public:
    Worker(ModuleCopy *copy, Tally *tally) : copy_(copy), tally_(tally) {}
    ~Worker() { tally_->checks.fetch_add(checks_); }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // One check: `same()` makes the calls and compares them with the
    // reference; `describe()` tells a difference.  Counting, neither runs.
    template <typename Same, typename Describe> void Check(Same same, Describe describe)
    {
        ++checks_;
        if (copy_ && !same())
            tally_->Fail(describe());
    }

    // One gated arithmetic call on the module and the reference, comparing the
    // whole status block and the 32 bits at Dest.  `reference(status, dest)`
    // computes from the preset with the arithmetic flags cleared.
    template <typename Reference>
    void Arith(const char *what, int which, Operand *ops, int count, int destIndex, const Preset &preset,
               Reference reference)
    {
        ++checks_;
        if (!copy_)
            return;
        const int32_t result = CallArith(which, ops, count, destIndex, preset);
        zekref::StatusWords want = preset.status;
        want.flags = static_cast<uint16_t>(want.flags & ~kArithmeticFlags);
        uint32_t wantDest = preset.dest;
        reference(&want, &wantDest);
        CompareArith(what, result, ops, count, destIndex, preset, want, wantDest);
    }

    int32_t Call(int which, int32_t operandCount, Operand *ops) { return CallHandler(copy_, which, 1, operandCount, ops); }
    uint16_t *Block() { return StatusBlock(copy_); }

private:
    int32_t CallArith(int which, Operand *ops, int count, int destIndex, const Preset &preset);
    void CompareArith(const char *what, int32_t result, const Operand *ops, int count, int destIndex,
                      const Preset &preset, const zekref::StatusWords &want, uint32_t wantDest);

    ModuleCopy *copy_;
    Tally *tally_;
    alignas(8) uint32_t dest_ = 0;
    uint64_t checks_ = 0;
};

#endif
