/*
 * Runs a family's checks across threads and compares arithmetic calls with the reference.
 * RunFamily gives each thread a Worker bound to its own module copy and hands out item indices
 * through one shared atomic counter. For an arithmetic check, CallArith fills the whole status
 * block and points the Dest operand at the worker's own `dest_`; CompareArith then reads back that
 * block and `dest_`. Tally::Fail counts failures from all threads together.
 */
#include "engine.h"

#include <stdio.h>

#include <thread>

#include "random_values.h"

using zekref::StatusWords;

namespace {

// Words of the block an arithmetic instruction may write; every other word is
// seeded with its own pattern and must keep it.
constexpr int kWrittenWords[] = {kStatusFlagsWord, kStatusSelectWord, kStatusMathLowWord, kStatusMathHighWord,
                                 kStatusFaultWord};

uint16_t Seed(int word)
{
    // Each word gets its own value (word 3 holds 0x5A03), so a write to the wrong word shows up as
    // a changed seed.
    return static_cast<uint16_t>(0x5A00 + word);
}

bool Written(int word)
{
    for (int w : kWrittenWords)
        if (w == word)
            return true;
    return false;
}

StatusWords WordsOf(const uint16_t *block)
{
    return {block[kStatusFlagsWord], block[kStatusSelectWord], block[kStatusMathLowWord],
            block[kStatusMathHighWord], block[kStatusFaultWord]};
}

bool SameWords(const StatusWords &a, const StatusWords &b)
{
    return a.flags == b.flags && a.select == b.select && a.mr6 == b.mr6 && a.mr7 == b.mr7 && a.fault == b.fault;
}

std::string Describe(const StatusWords &s, uint32_t dest)
{
    return "flags " + Hex(s.flags) + " select " + Hex(s.select) + " MR " + Hex(s.mr7) + ":" + Hex(s.mr6) +
           " fault " + Hex(s.fault) + " dest " + Hex(dest);
}

} // namespace

void Tally::Fail(const std::string &text)
{
    // fetch_add returns the count before this failure, so every failure is counted, but only the
    // first 25 (counts 0 to 24) keep their text; the mutex guards only the vector.
    if (failures.fetch_add(1) < 25) {
        std::lock_guard<std::mutex> guard(lock);
        reports.push_back(text);
    }
}

void RunFamily(const Family &family, const Domain &domain, const std::vector<ModuleCopy *> &copies,
               unsigned threads, Tally *tally)
{
    std::atomic<uint64_t> next{0};
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
        // In a count run `copies` is empty and the Worker gets null, so its checks are counted but
        // not made; otherwise `copies` needs one entry per thread.
        ModuleCopy *copy = copies.empty() ? nullptr : copies[t];
        running.emplace_back([&, copy] {
            Worker worker(copy, tally);
            // fetch_add gives each index to exactly one thread, and a thread stops at the first
            // index at or past `domain.items`.
            for (uint64_t item; (item = next.fetch_add(1)) < domain.items;)
                family.check(worker, domain, item);
        });
    }
    for (std::thread &t : running)
        t.join();
}

Domain EveryWordOrSample(bool full, std::vector<int32_t> listed, uint64_t seed, size_t sampleSize)
{
    Domain domain;
    domain.full = full;
    if (full) {
        // The full sweep holds all 65536 signed 16-bit values.
        for (int32_t word = -32768; word <= 32767; ++word)
            domain.values.push_back(word);
    } else {
        domain.values = std::move(listed);
        Random random{seed};
        // The listed words come first, then random ones until the sample is full; resize cuts the
        // list short if more words were listed than `sampleSize`.
        while (domain.values.size() < sampleSize)
            domain.values.push_back(random.Word());
        domain.values.resize(sampleSize);
    }
    domain.items = domain.values.size();
    return domain;
}

std::string Hex(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

int32_t Worker::CallArith(int which, Operand *ops, int count, int destIndex, const Preset &preset)
{
    uint16_t *block = Block();
    // Every word is seeded first, then the five writable words are overwritten with the preset.
    for (int i = 0; i < kStatusBlockWords; ++i)
        block[i] = Seed(i);
    block[kStatusFlagsWord] = preset.status.flags;
    block[kStatusSelectWord] = preset.status.select;
    block[kStatusMathLowWord] = preset.status.mr6;
    block[kStatusMathHighWord] = preset.status.mr7;
    block[kStatusFaultWord] = preset.status.fault;
    dest_ = preset.dest;
    ops[destIndex].address = &dest_;
    return Call(which, count, ops);
}

void Worker::CompareArith(const char *what, int32_t result, const Operand *ops, int count, int destIndex,
                          const Preset &preset, const StatusWords &want, uint32_t wantDest)
{
    const uint16_t *block = Block();
    // Unwritten words are only checked once the result, Dest and the five written words all match.
    bool same = result == kHandlerDone && dest_ == wantDest && SameWords(WordsOf(block), want);
    for (int i = 0; same && i < kStatusBlockWords; ++i)
        same = Written(i) || block[i] == Seed(i);
    if (same)
        return;
    std::string text = std::string(what) + ":";
    for (int i = 0; i < count; ++i) {
        if (i == destIndex)
            text += " dest(isFloat " + Hex(ops[i].isFloat) + ")";
        else
            text += " op(value " + Hex(ops[i].value) + ", isFloat " + Hex(ops[i].isFloat) + ")";
    }
    text += "\n    before: " + Describe(preset.status, preset.dest);
    text += "\n    module: " + Describe(WordsOf(block), dest_) + " result " + std::to_string(result);
    text += "\n    reference: " + Describe(want, wantDest);
    tally_->Fail(text);
}
