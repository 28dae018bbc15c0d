#include "measure/count_log.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

namespace zekcount {

namespace {

bool StartsWith(const char *line, size_t length, const char *prefix)
{
    const size_t size = strlen(prefix);
    return length >= size && memcmp(line, prefix, size) == 0;
}

// The hexadecimal number at `text` (with or without 0x); `end` past it.
uint64_t Hex(const char *text, const char **end)
{
    char *stop = nullptr;
    const uint64_t value = strtoull(text, &stop, 16);
    *end = stop;
    return value;
}

// Whether the text after an address holds only bytes ("0f b8"): the rest of
// an instruction too long for one line of the listing, not an instruction.
bool OnlyBytes(const char *text, const char *end)
{
    int digits = 0;
    for (; text < end; ++text) {
        if (*text == ' ') {
            if (digits != 0 && digits != 2)
                return false;
            digits = 0;
        } else if (isxdigit(static_cast<unsigned char>(*text)) && digits < 2) {
            ++digits;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

CallCounter::CallCounter(const CountPlan &plan)
    : counted_(plan.counted), starts_(plan.starts.begin(), plan.starts.end()), ends_(plan.ends.begin(), plan.ends.end())
{
}

bool CallCounter::Counted(uint64_t pc) const
{
    for (const CountPlan::Range &range : counted_) {
        if (pc >= range.low && pc < range.high)
            return true;
    }
    return false;
}

void CallCounter::Finish()
{
    if (!partial_.empty())
        Line(partial_.c_str(), partial_.size());
    partial_.clear();
    if (listing_)
        EndListing();
}

void CallCounter::Take(const char *bytes, size_t size)
{
    // Whole lines are read where they lie; only a line cut by the end of a
    // piece is copied, to be completed by the next.
    const char *end = bytes + size;
    if (!partial_.empty()) {
        const char *newline = static_cast<const char *>(memchr(bytes, '\n', size));
        if (newline == nullptr) {
            partial_.append(bytes, size);
            return;
        }
        partial_.append(bytes, static_cast<size_t>(newline - bytes));
        Line(partial_.c_str(), partial_.size());
        partial_.clear();
        bytes = newline + 1;
    }
    while (bytes < end) {
        const char *newline = static_cast<const char *>(memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
        if (newline == nullptr) {
            partial_.assign(bytes, static_cast<size_t>(end - bytes));
            return;
        }
        // strtoull stops at the newline: the lines need no terminator.
        Line(bytes, static_cast<size_t>(newline - bytes));
        bytes = newline + 1;
    }
}

void CallCounter::Line(const char *line, size_t length)
{
    if (listing_) {
        // "0x0001a2b4:  e92d4010  push {r4, lr}": one instruction.
        if (StartsWith(line, length, "0x")) {
            const char *stop;
            const uint64_t pc = Hex(line, &stop);
            if (stop < line + length && *stop == ':') {
                if (OnlyBytes(stop + 1, line + length))
                    return;
                if (!listedAny_)
                    listedPc_ = pc;
                listedAny_ = true;
                if (Counted(pc))
                    ++listedCount_;
                return;
            }
        }
        EndListing();
    }
    if (StartsWith(line, length, "IN:")) {
        listing_ = true;
        listedAny_ = false;
        listedCount_ = 0;
        return;
    }
    if (StartsWith(line, length, "Trace ")) {
        // "Trace 0: 0x7f5e08000100 [00000480/3f6420a0/00000000/00000200] name"
        const char *colon = static_cast<const char *>(memchr(line, ':', length));
        const char *open = static_cast<const char *>(memchr(line, '[', length));
        const char *slash = open ? static_cast<const char *>(memchr(open, '/', length - (open - line))) : nullptr;
        if (colon == nullptr || slash == nullptr) {
            error_ = "an unreadable line in the log: " + std::string(line, length);
            return;
        }
        const char *stop;
        const uint64_t host = Hex(colon + 1, &stop);
        Ran(host, Hex(slash + 1, &stop));
        return;
    }
    if (StartsWith(line, length, "Stopped execution of TB chain before ")) {
        // An exit request taken before the block's first instruction.
        const char *stop;
        const uint64_t host = Hex(line + strlen("Stopped execution of TB chain before "), &stop);
        const auto block = blocks_.find(host);
        if (inCall_ && block != blocks_.end() && !counts_.empty())
            counts_.back() -= block->second;
    }
}

void CallCounter::EndListing()
{
    listing_ = false;
    if (listedAny_)
        listed_[listedPc_] = listedCount_;
}

void CallCounter::Ran(uint64_t host, uint64_t pc)
{
    const auto listed = listed_.find(pc);
    if (listed != listed_.end()) {
        blocks_[host] = listed->second; // translated just now
        listed_.erase(listed);
    }
    if (starts_.count(pc) != 0) {
        counts_.push_back(0);
        inCall_ = true;
        // A mark outside the counted code adds nothing, listed or not.
        if (!Counted(pc))
            return;
    } else if (ends_.count(pc) != 0) {
        inCall_ = false;
        return;
    }
    if (!inCall_)
        return;
    const auto block = blocks_.find(host);
    if (block == blocks_.end()) {
        if (error_.empty())
            error_ = "a block ran that the log never listed";
        return;
    }
    counts_.back() += block->second;
}

} // namespace zekcount
