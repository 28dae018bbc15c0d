// Exhaustive and dense sweeps of the handlers against the independent
// reference (tests/reference).
//
// Each worker thread loads its own private copy of the native deliverable:
// the module keeps its math status block pointer in process-wide state, so
// threads sharing one copy would share one block.  Handlers are called
// directly through the table the module publishes, with a status block
// owned by the worker.
//
//   zek-sweep --module libzek.so [--full] [--threads N] [--only NAME,...]
//
// Without --full a sample runs (every family, a few seconds per core).
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reference.h"
#include "split_mix.h"
#include "src/interface/host_interface.h"

namespace {

using zekref::Build;
using zekref::Number;
using zekref::StatusWords;

// The build setting handed to every reference computation in this file.
const Build kNative{false};

// --- One private copy of the module ------------------------------------------------

struct ModuleCopy;

enum { kServiceSlots = 46 };

// One loaded copy of the module and what the harness keeps for it: the service table the module is
// given, the library handle and entry point, the handlers read from the module's table, and the
// status block handed out on request. The copy's address is also the service table's address, so a
// service can cast the table pointer back to the copy. Copies live in a vector that main sizes
// once and never grows, so these addresses stay put while threads run.
struct ModuleCopy {
    // Filled in LoadCopy: every slot reports the call as unexpected, except slots 5 and 6.
    void *entries[kServiceSlots]; // the service table handed over; first member
    void *handle = nullptr;
    int32_t (*entry)(CommandRecord *) = nullptr;
    // Indexed by the reference's instruction numbers (kMUL, kDIV, ...). Each entry is copied from
    // the module's table only after that row's mnemonic has matched.
    LinuxHandler handlers[zekref::kInstructionCount] = {};
    // Handed out by StatusBlockService. Before each call, Worker::Arith presets words 0, 2, 6, 7
    // and 10 and puts markers in the rest.
    alignas(16) uint16_t block[32] = {};
    // Reset at the end of setup, so main counts only messages sent during the sweep.
    size_t messages = 0;
    // LoadCopy requires exactly one request by the end of setup.
    size_t statusRequests = 0;
};

// The table pointer is the copy's entries array, its first member, so the cast gives back the
// copy. The text is ignored; only the count matters.
void MessageService(void *table, const char *, va_list)
{
    static_cast<ModuleCopy *>(table)->messages++;
}

// Every request, whatever its three arguments, gets this copy's block. So whatever this copy's
// handlers write as status lands where this copy's Worker reads it.
void *StatusBlockService(void *table, int32_t, int32_t, int32_t)
{
    ModuleCopy *copy = static_cast<ModuleCopy *>(table);
    copy->statusRequests++;
    return copy->block;
}

// Sits in every slot but the two real services, so any other service call stops the whole run.
void *UnexpectedService(void *)
{
    fprintf(stderr, "the module called a service other than 0x14 and 0x18\n");
    abort();
}

// Passes one command through the module's entry. `pointer` is in and out: its value goes into the
// record, and the record's pointer after the call is written back. That is how the table address
// goes in and the instruction table comes out; null means neither.
int32_t Command(ModuleCopy *copy, int32_t command, void **pointer, int32_t newMode)
{
    CommandRecord record{};
    record.command = command;
    record.pointer = pointer ? *pointer : nullptr;
    record.newMode = newMode;
    const int32_t result = copy->entry(&record);
    if (pointer)
        *pointer = record.pointer;
    return result;
}

// Makes a private copy of the module file, loads it, installs the services, runs the setup
// commands and reads the handler table into `copy`. If any step fails it returns false with the
// reason in `error`, and main stops.
bool LoadCopy(const std::string &path, int index, ModuleCopy *copy, std::string *error)
{
    // A file of its own, so dlopen gives this copy its own static data.
    char name[64];
    // The pid and copy index in the template keep names apart between runs and between copies.
    // mkstemp replaces the X's and creates the file.
    snprintf(name, sizeof name, "/tmp/zek-sweep-%d-%d-XXXXXX", static_cast<int>(getpid()), index);
    const int fd = mkstemp(name);
    if (fd < 0) {
        *error = "mkstemp";
        return false;
    }
    FILE *in = fopen(path.c_str(), "rb");
    if (!in) {
        *error = "cannot read " + path;
        close(fd);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (write(fd, buffer, n) != static_cast<ssize_t>(n)) {
            *error = "write";
            fclose(in);
            close(fd);
            return false;
        }
    }
    fclose(in);
    close(fd);
    // RTLD_NOW resolves every symbol at once, so a missing one fails here rather than in the
    // middle of a sweep. RTLD_LOCAL keeps this copy's symbols from serving later copies.
    copy->handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    // The name can go once the library is loaded; the mapping stays usable and no temporary file
    // is left behind.
    unlink(name);
    if (!copy->handle) {
        *error = dlerror();
        return false;
    }
    // The entry that every command below goes through.
    copy->entry = reinterpret_cast<int32_t (*)(CommandRecord *)>(dlsym(copy->handle, "mainEntry4"));
    if (!copy->entry) {
        *error = "no mainEntry4";
        return false;
    }
    // Slots 5 and 6 are the only services given; any other call aborts.
    for (void *&slot : copy->entries)
        slot = reinterpret_cast<void *>(&UnexpectedService);
    copy->entries[5] = reinterpret_cast<void *>(&MessageService);
    copy->entries[6] = reinterpret_cast<void *>(&StatusBlockService);

    // Setup runs in this order. First -2 hands over the service table, then 0, then 4 with a new
    // mode of 4. That last call must return 0, and by then the module must have asked for the
    // status block exactly once.
    void *link = copy->entries;
    Command(copy, -2, &link, 0);
    Command(copy, 0, nullptr, 0);
    if (Command(copy, 4, nullptr, 4) != 0 || copy->statusRequests != 1) {
        *error = "the status block was not fetched";
        return false;
    }
    // Messages sent during setup are not counted against the sweep.
    copy->messages = 0;
    void *table = nullptr;
    // Command -1 returns the module's instruction table through `table`.
    Command(copy, -1, &table, 0);
    const LinuxInstructionDef *rows = static_cast<const LinuxInstructionDef *>(table);
    // Each row must carry the mnemonic the reference expects at that index, compared up to the
    // field's size. Only then does handlers[kMUL] and the rest call the instruction they are named
    // for.
    for (int i = 0; i < zekref::kInstructionCount; ++i) {
        if (strncmp(rows[i].mnemonic, zekref::kMnemonics[i], sizeof rows[i].mnemonic) != 0) {
            *error = std::string("row ") + std::to_string(i) + " is not " + zekref::kMnemonics[i];
            return false;
        }
        copy->handlers[i] = rows[i].handler;
    }
    return true;
}

// --- Random numbers, the same on every run -------------------------------------------

struct Random : SplitMix64 {
    // Returns a number in 0 .. n-1 from the next 64 bits; n must not be zero. The seed fixes the
    // sequence, so every run repeats the same cases.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

// Single bit patterns rich in special values: zeros, subnormals, infinities,
// NaNs, halves, integers near the 16- and 32-bit limits, the single range.
uint32_t InterestingSingle(Random *random)
{
    // The list includes values beside exact boundaries (0.49999997 and 0.50000006 around 0.5),
    // values at and around 2^15, 2^16, 2^31 and 2^32, and both ends of the single range.
    static const float kValues[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 0.49999997f, 0.50000006f,
                                    2.7f, 0.9f, 32767.0f, 32767.5f, 32768.0f, 32768.5f, 65535.0f,
                                    65536.0f, 98303.0f, 100000.0f, 2147483520.0f, 2147483648.0f,
                                    4294967296.0f, 1e9f, 3e9f, 1e20f, 1.8446744e19f, 1e30f, 1e-30f,
                                    3.4028235e38f, 1.17549435e-38f, 1e-45f, 0.0001f, 10000.0f};
    // Patterns given as raw bits: infinity, NaNs, subnormals and the largest finite single, among
    // others.
    static const uint32_t kBits[] = {0x7F800000u, 0x7FC00000u, 0x7F800001u, 0x7FFFFFFFu, 0x00000001u,
                                     0x007FFFFFu, 0x00400000u, 0x7F7FFFFFu, 0x5F800000u};
    // Drawn on every call so that the draws after it stay in step. Case 2 ignores it, because its
    // sign comes from the integer.
    const uint32_t sign = random->Below(2) ? 0x80000000u : 0;
    switch (random->Below(4)) {
    case 0: {
        float v = kValues[random->Below(sizeof kValues / sizeof kValues[0])];
        uint32_t bits;
        memcpy(&bits, &v, sizeof bits);
        // The nudge moves the pattern by -2 .. +2, reaching the singles next to the listed value.
        // For example, 1.0f is 0x3F800000, and a nudge of -1 gives 0x3F7FFFFF, the single just
        // below 1. Patterns of 2 or less are left alone, so the nudge can never pass below zero
        // into the sign bit.
        const int nudge = static_cast<int>(random->Below(5)) - 2;
        if (random->Below(2) && (bits & 0x7FFFFFFFu) > 2)
            bits = static_cast<uint32_t>(static_cast<int64_t>(bits) + nudge);
        return bits | sign;
    }
    case 1:
        return kBits[random->Below(sizeof kBits / sizeof kBits[0])] | sign;
    // Whole values up to ±100000 and their halves. Both are exact singles below 2^17, so each
    // pattern is exactly that number.
    case 2: {
        // An integer or a half of moderate size.
        const int32_t whole = static_cast<int32_t>(random->Below(200001)) - 100000;
        float v = static_cast<float>(whole) + (random->Below(2) ? 0.5f : 0.0f);
        uint32_t bits;
        memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    default:
        // Any pattern at all, NaNs and subnormals included.
        return static_cast<uint32_t>(random->Next());
    }
}

// --- Checking -------------------------------------------------------------------------

struct Tally {
    // Shared by all workers of one family. Each Worker adds its checks when it is destroyed, so
    // the count is complete once Parallel has joined.
    std::atomic<uint64_t> checks{0};
    std::atomic<uint64_t> failures{0};
    std::mutex lock;
    std::vector<std::string> reports;

    // Counts every failure but keeps the text of only the first 25. fetch_add returns the earlier
    // count, so testing and incrementing happen in one step across threads. The mutex guards only
    // the vector.
    void Fail(const std::string &text)
    {
        if (failures.fetch_add(1) < 25) {
            std::lock_guard<std::mutex> guard(lock);
            reports.push_back(text);
        }
    }
};

// Uppercase hex with a 0x prefix. The longest 64-bit value takes 18 characters plus the
// terminator, which fits in 24.
std::string Hex(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// One line of the five status words and Dest for a report. mr7 is printed before mr6, high word
// first.
std::string Describe(const StatusWords &s, uint32_t dest)
{
    return "flags " + Hex(s.flags) + " select " + Hex(s.select) + " MR " + Hex(s.mr7) + ":" + Hex(s.mr6) +
           " fault " + Hex(s.fault) + " dest " + Hex(dest);
}

// Presets for the status block and Dest, varied with the case so that the
// bits an instruction must keep are seen both clear and set.
struct Preset {
    StatusWords status;
    uint32_t dest;
};

// Bit 0 of the key sets flags and select to all ones or all zeros, and bit 1 sets fault. The rest
// of the key scatters into mr6, mr7 and Dest. Select's bit 14 comes only from `wrap`. Example: key
// 3 with wrap gives flags 0xFFFF, select 0xFFFF and fault 0xBFFF; key 0 without wrap gives all
// three zero.
Preset PresetFor(uint64_t key, bool wrap)
{
    Preset p;
    const bool set = (key & 1) != 0;
    p.status.flags = set ? 0xFFFF : 0x0000;
    p.status.select = static_cast<uint16_t>((set ? 0xBFFF : 0x0000) | (wrap ? 0x4000 : 0));
    p.status.mr6 = static_cast<uint16_t>(0x2468 ^ key);
    p.status.mr7 = static_cast<uint16_t>(0x1357 ^ (key >> 16));
    p.status.fault = (key & 2) ? 0xBFFF : 0x0000;
    // The multiply spreads neighbouring keys over all 32 bits, so the Dest bits an instruction
    // must keep differ from case to case.
    p.dest = 0xA5A5A5A5u ^ static_cast<uint32_t>(key * 0x9E3779B9u);
    return p;
}

// Runs one gated arithmetic call on the module and the reference and compares
// the whole status block and the 32 bits at Dest.
class Worker {
public:
    // One Worker per thread, bound to that thread's module copy.
    explicit Worker(ModuleCopy *copy, Tally *tally) : copy_(copy), tally_(tally) {}
    // Checks are tallied once, at destruction, instead of one atomic add per check.
    ~Worker() { tally_->checks.fetch_add(checks_); }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // `ops` must hold `count` operands. The operand at `destIndex` is pointed at the worker's own
    // 32-bit Dest here, so callers leave its address unset. `reference` starts from the presets
    // and changes the expected status and Dest the way the instruction should.
    template <typename Reference>
    void Arith(const char *what, int which, Operand *ops, int count, int destIndex, const Preset &preset,
               Reference reference)
    {
        // Every word first gets the marker 0x5A00 + index. The five preset words then overwrite
        // theirs, and every other word must still hold its marker after the call.
        uint16_t *block = copy_->block;
        for (int i = 0; i < 32; ++i)
            block[i] = static_cast<uint16_t>(0x5A00 + i);
        block[0] = preset.status.flags;
        block[2] = preset.status.select;
        block[6] = preset.status.mr6;
        block[7] = preset.status.mr7;
        block[10] = preset.status.fault;
        dest_ = preset.dest;
        ops[destIndex].address = &dest_;

        // Handlers take 1, the operand count and the operands. A check passes only with a return
        // of 1.
        const int32_t result = copy_->handlers[which](1, count, ops);

        StatusWords want = preset.status;
        // The low four flag bits are cleared in the expectation before the reference runs. So the
        // module must clear them whatever they held, unless the reference sets them again.
        want.flags = static_cast<uint16_t>(want.flags & 0xFFF0);
        uint32_t wantDest = preset.dest;
        // The reference starts from the same Dest, so any bits it leaves alone must also come back
        // unchanged from the module.
        reference(&want, &wantDest);

        // A match needs the return value, all 32 bits of Dest and all 32 block words; the loop
        // below checks the words no preset covers.
        bool same = result == 1 && dest_ == wantDest && block[0] == want.flags && block[2] == want.select &&
                    block[6] == want.mr6 && block[7] == want.mr7 && block[10] == want.fault;
        for (int i = 0; same && i < 32; ++i) {
            if (i != 0 && i != 2 && i != 6 && i != 7 && i != 10 && block[i] != 0x5A00 + i)
                same = false;
        }
        ++checks_;
        if (!same) {
            const StatusWords got{block[0], block[2], block[6], block[7], block[10]};
            // The report lists each operand, with the Dest's kind in its place. It then shows the
            // block before the call, as the module left it, and as the reference expects it.
            std::string text = std::string(what) + ":";
            for (int i = 0; i < count; ++i) {
                if (i == destIndex)
                    text += " dest(isFloat " + Hex(ops[i].isFloat) + ")";
                else
                    text += " op(value " + Hex(ops[i].value) + ", isFloat " + Hex(ops[i].isFloat) + ")";
            }
            text += "\n    before: " + Describe(preset.status, preset.dest);
            text += "\n    module: " + Describe(got, dest_) + " result " + std::to_string(result);
            text += "\n    reference: " + Describe(want, wantDest);
            tally_->Fail(text);
        }
    }

    // For checks that do their own comparing. `describe` is called only on a mismatch, so building
    // a report costs nothing when the results agree.
    void Check(bool same, const std::function<std::string()> &describe)
    {
        ++checks_;
        if (!same)
            tally_->Fail(describe());
    }

    ModuleCopy *copy() { return copy_; }

private:
    ModuleCopy *copy_;
    Tally *tally_;
    // Where Arith points Dest. As a member, its address stays valid through the handler call.
    alignas(8) uint32_t dest_ = 0;
    uint64_t checks_ = 0;
};

// Value-initialised, so the address and any other fields start at zero. Callers set the address
// where the instruction reads or writes memory.
Operand Op(uint32_t value, uint32_t isFloat)
{
    Operand op{};
    op.value = value;
    op.isFloat = isFloat;
    return op;
}

// --- The families ------------------------------------------------------------------------

struct Options {
    // main replaces `threads` with the hardware's count or with --threads.
    bool full = false;
    unsigned threads = 8;
};

// Runs `items` work items over the workers, each item once.
void Parallel(std::vector<ModuleCopy> &copies, Tally *tally, uint64_t items,
              const std::function<void(Worker &, uint64_t)> &work)
{
    // Items are handed out one at a time from this counter. A slow item on one thread doesn't hold
    // up the others, and each index 0 .. items-1 goes to exactly one worker.
    std::atomic<uint64_t> next{0};
    std::vector<std::thread> threads;
    for (ModuleCopy &copy : copies) {
        // One thread per module copy. The copy's address is captured by value and the rest by
        // reference; all of it outlives the threads, because the join comes below.
        threads.emplace_back([&, copyPointer = &copy] {
            Worker worker(copyPointer, tally);
            // Each thread's last fetch_add goes past `items`, which ends its loop.
            for (uint64_t item; (item = next.fetch_add(1)) < items;)
                work(worker, item);
        });
    }
    // Each Worker is destroyed inside its thread before that thread ends, so the tally's check
    // count is complete when this returns.
    for (std::thread &t : threads)
        t.join();
}

// The first operand values of the MUL and DIV sample: limits, small values,
// and values whose products and quotients sit at the 16-bit edges.
std::vector<int32_t> SampleFirstOperands()
{
    // 28 chosen values. 181 x 181 = 32761 still fits in 16 bits, while 182 x 182 = 33124 does not.
    // 16383, 16384 and their negatives sit near half the range.
    std::vector<int32_t> values = {-32768, -32767, -32766, -16385, -16384, -256, -255, -182, -181, -7, -5,
                                   -3,     -2,     -1,     0,      1,      2,    3,    5,    7,    181,  182,
                                   255,    256,    16383,  16384,  32766,  32767};
    Random random{0x5EED0001};
    // Random values from a fixed seed fill the list to 256, so every sample run uses the same
    // list.
    while (values.size() < 256)
        values.push_back(static_cast<int32_t>(random.Below(65536)) - 32768);
    return values;
}

void SweepMUL(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    const std::vector<int32_t> sample = SampleFirstOperands();
    // The full run takes every first operand, one per item; the sample takes the 256 listed ones.
    // Each item runs all 65536 second operands.
    const uint64_t items = options.full ? 65536 : sample.size();
    Parallel(copies, tally, items, [&](Worker &w, uint64_t item) {
        const int32_t a = options.full ? static_cast<int32_t>(item) - 32768 : sample[item];
        for (int32_t b = -32768; b <= 32767; ++b) {
            // The first operand's upper half carries b's bits and the second operand's upper half
            // is zero. So the upper halves vary across the grid.
            const uint32_t va = static_cast<uint16_t>(a) | (static_cast<uint32_t>(b) << 16);
            const uint32_t vb = static_cast<uint16_t>(b);
            // Variant 0 is a word Dest with wrap clear, 1 a word Dest with wrap set, 2 a single
            // Dest.
            for (int variant = 0; variant < 3; ++variant) {
                const uint32_t destIsFloat = variant == 2 ? 1 : 0;
                Operand ops[3] = {Op(va, 0), Op(vb, 0), Op(0, destIsFloat)};
                // The key joins a with b's low 16 bits. A negative a wraps to a huge key, which
                // only scatters the presets further.
                const Preset preset = PresetFor(static_cast<uint64_t>(a) * 65536 + static_cast<uint16_t>(b), variant == 1);
                w.Arith("MUL", zekref::kMUL, ops, 3, 2, preset, [&](StatusWords *s, uint32_t *d) {
                    zekref::ComputeMUL(kNative, {va, 0}, {vb, 0}, destIsFloat, s, d);
                });
            }
        }
    });
}

void SweepDIV(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    const std::vector<int32_t> sample = SampleFirstOperands();
    const uint64_t items = options.full ? 65536 : sample.size();
    Parallel(copies, tally, items, [&](Worker &w, uint64_t item) {
        const int32_t a = options.full ? static_cast<int32_t>(item) - 32768 : sample[item];
        for (int32_t b = -32768; b <= 32767; ++b) {
            const uint32_t va = static_cast<uint16_t>(a);
            const uint32_t vb = static_cast<uint16_t>(b) | 0xFFFF0000u; // upper half ignored
            for (int variant = 0; variant < 3; ++variant) {
                const uint32_t destIsFloat = variant == 2 ? 1 : 0;
                Operand ops[3] = {Op(va, 0), Op(vb, 0), Op(0, destIsFloat)};
                const Preset preset = PresetFor(static_cast<uint64_t>(b) * 65536 + static_cast<uint16_t>(a), variant == 1);
                w.Arith("DIV", zekref::kDIV, ops, 3, 2, preset, [&](StatusWords *s, uint32_t *d) {
                    zekref::ComputeDIV(kNative, {va, 0}, {vb, 0}, destIsFloat, s, d);
                });
            }
            // Second opinion: away from the limits the stored word is the
            // quotient rounded to nearest, an exact half toward +infinity.
            if (b != 0 && !(a == -32768 && b == -1) && (b < -1 || b > 1)) {
                // This runs only for divisors of magnitude 2 or more, where the quotient stays
                // within ±16384 and no limit is reached. It checks the reference, not the module,
                // against exact rounding: 5 / 2 = 2.5 gives 3, and -5 / 2 = -2.5 gives -2.
                const int64_t nearest = zekref::NearestHalfUp(a, b);
                StatusWords s = PresetFor(0, false).status;
                uint32_t d = 0;
                zekref::ComputeDIV(kNative, {va, 0}, {vb, 0}, 0, &s, &d);
                // Only the low 16 bits of the reference's Dest are compared, read as a signed
                // word.
                w.Check(static_cast<int16_t>(d & 0xFFFF) == nearest, [=] {
                    return "DIV " + std::to_string(a) + " / " + std::to_string(b) + ": the step list gives " +
                           std::to_string(static_cast<int16_t>(d & 0xFFFF)) + ", nearest (half up) is " +
                           std::to_string(nearest);
                });
            }
        }
    });
}

// Dividends for DDV: every limit, every small value, the quotient limits and
// the halves around them for this divisor, and random values.
void DDVDividends(int32_t s, bool full, std::vector<int32_t> *out)
{
    // Takes every dividend from -512 to 512 (sample) or -65536 to 65536 (full), so every small
    // quotient is covered.
    out->clear();
    const int32_t smallLimit = full ? 65536 : 512;
    for (int32_t m = -smallLimit; m <= smallLimit; ++m)
        out->push_back(m);
    const int64_t edges[] = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2, INT32_MAX, INT32_MAX - 1, INT32_MAX - 2,
                             65535,     65536,         65537,         -65535,    -65536,        -65537,
                             98303,     -98303,        98305,         -98305,    327665,        -327665,
                             1000000,   -1000000,      100000,        -100000};
    for (int64_t e : edges)
        out->push_back(static_cast<int32_t>(e));
    // |s| is kept in 64 bits, like k and d, so k * s + d cannot overflow before the range test
    // below.
    const int64_t as = s < 0 ? -static_cast<int64_t>(s) : s;
    // Builds dividends whose quotient by s is a limit k plus a remainder d. The remainder is exact
    // (0), one off, or at or around half of |s| either way. Example: s = 10 and k = 32767 give
    // 327670, 327671, 327669, 327675 (an exact half), 327676 and 327679, among others. With s = 0,
    // only the small d values remain.
    for (int64_t k : {-32769, -32768, -32767, -32766, -16384, -2, -1, 1, 2, 16384, 32766, 32767, 32768, 32769}) {
        for (int64_t d : {int64_t{0}, int64_t{1}, int64_t{-1}, as / 2, -(as / 2), as / 2 + 1, -(as / 2 + 1),
                          as - 1, -(as - 1), (as + 1) / 2, -((as + 1) / 2)}) {
            const int64_t m = k * s + d;
            // Dividends outside 32 bits are dropped.
            if (m >= INT32_MIN && m <= INT32_MAX)
                out->push_back(static_cast<int32_t>(m));
        }
    }
    // Seeded by s's 16 bits, so each divisor gets its own random dividends, the same on every run.
    Random random{0xDD0000ull + static_cast<uint16_t>(s)};
    const int randomCount = full ? 2048 : 64;
    for (int i = 0; i < randomCount; ++i)
        out->push_back(static_cast<int32_t>(static_cast<uint32_t>(random.Next())));
}

void SweepDDV(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    // One item per 16-bit divisor s, from -32768 to 32767.
    Parallel(copies, tally, 65536, [&](Worker &w, uint64_t item) {
        const int32_t s = static_cast<int32_t>(item) - 32768;
        std::vector<int32_t> dividends;
        DDVDividends(s, options.full, &dividends);
        const uint32_t vs = static_cast<uint16_t>(s) | 0xABCD0000u; // upper half ignored
        for (int32_t m : dividends) {
            Operand ops[2] = {Op(vs, 1), Op(0, 1)}; // isFloat is not consulted
            Preset preset = PresetFor(static_cast<uint32_t>(m) ^ item, false);
            // The 32-bit dividend goes in through the preset block words: its low half in mr6 and
            // its high half in mr7. The reference reads it from the same place.
            preset.status.mr6 = static_cast<uint16_t>(static_cast<uint32_t>(m) & 0xFFFF);
            preset.status.mr7 = static_cast<uint16_t>(static_cast<uint32_t>(m) >> 16);
            w.Arith("DDV", zekref::kDDV, ops, 2, 1, preset, [&](StatusWords *st, uint32_t *d) {
                // Only Dest's low word belongs to the instruction. The expected upper 16 bits keep
                // the preset, so the module must not touch them.
                uint16_t word = static_cast<uint16_t>(*d & 0xFFFF);
                zekref::ComputeDDV(vs, st, &word);
                *d = (*d & 0xFFFF0000u) | word;
            });
            // Second opinion: away from the limits, nearest with halves away from zero.
            if (s != 0) {
                // q is the truncated quotient. Inside -32767 .. 32766, rounding moves it at most
                // one further from zero, so the rounded value stays within 16 bits.
                const int64_t q = static_cast<int64_t>(m) / s;
                if (q >= -32767 && q <= 32766) {
                    StatusWords st = preset.status;
                    uint16_t word = 0;
                    zekref::ComputeDDV(vs, &st, &word);
                    // Example: 7 / 2 = 3.5 gives 4, and -7 / 2 gives -4. For -7 / 2 this is the
                    // other way from the half-up rule DIV is checked against.
                    const int64_t nearest = zekref::NearestHalfAway(m, s);
                    w.Check(static_cast<int16_t>(word) == nearest, [=] {
                        return "DDV " + std::to_string(m) + " / " + std::to_string(s) + ": the step list gives " +
                               std::to_string(static_cast<int16_t>(word)) + ", nearest (half away) is " +
                               std::to_string(nearest);
                    });
                }
            }
        }
    });
}

void SweepABS(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    // Every integer source, into both kinds of Dest.
    Parallel(copies, tally, 65536, [&](Worker &w, uint64_t item) {
        // The upper half repeats the lower: item x 0x10001 shifted left by 16 keeps only item in
        // the top bits, so 0x1234 gives 0x12341234.
        const uint32_t v = static_cast<uint32_t>(item) | static_cast<uint32_t>(item * 0x10001u) << 16;
        for (uint32_t destIsFloat : {0u, 1u}) {
            Operand ops[2] = {Op(v, 0), Op(0, destIsFloat)};
            w.Arith("ABS", zekref::kABS, ops, 2, 1, PresetFor(item, false), [&](StatusWords *s, uint32_t *d) {
                zekref::ComputeABS(kNative, {v, 0}, destIsFloat, s, d);
            });
        }
    });
    // Single sources: every bit pattern (full), or a stride through them.
    const uint64_t patterns = options.full ? (1ull << 32) : (1ull << 22);
    // 65536 patterns per item. The full run has 65536 items covering all 2^32 patterns; the sample
    // has 64 items.
    const uint64_t perItem = 1 << 16;
    Parallel(copies, tally, (patterns + perItem - 1) / perItem, [&](Worker &w, uint64_t item) {
        for (uint64_t i = 0; i < perItem; ++i) {
            const uint64_t index = item * perItem + i;
            // The sample steps through the patterns by 1021, with the product wrapping at 32 bits,
            // so its 2^22 cases spread over the whole space.
            const uint32_t bits = options.full ? static_cast<uint32_t>(index) : static_cast<uint32_t>(index * 1021u);
            // The source's kind is the nonzero word 0x80000000, and Dest's kind is 0 or 0x100; the
            // reference is handed the same words.
            for (uint32_t destIsFloat : {0u, 0x100u}) {
                Operand ops[2] = {Op(bits, 0x80000000u), Op(0, destIsFloat)};
                w.Arith("ABS", zekref::kABS, ops, 2, 1, PresetFor(index, false), [&](StatusWords *s, uint32_t *d) {
                    zekref::ComputeABS(kNative, {bits, 0x80000000u}, destIsFloat, s, d);
                });
            }
        }
    });
}

void SweepBits(std::vector<ModuleCopy> &copies, Tally *tally, const Options &)
{
    Parallel(copies, tally, 65536, [&](Worker &w, uint64_t item) {
        // The low half runs over every 16-bit value, with the upper half fixed at 0x5A5A.
        const uint32_t v = static_cast<uint32_t>(item) | 0x5A5A0000u;
        // ENC, with the flags word clear and all set.
        for (int preset = 0; preset < 2; ++preset) {
            Operand ops[2] = {Op(v, 0), Op(0, 0)};
            // Keys item*2 and item*2+1 differ in bit 0, which PresetFor turns into flags all clear
            // and flags all set.
            w.Arith("ENC", zekref::kENC, ops, 2, 1, PresetFor(item * 2 + static_cast<uint64_t>(preset), false),
                    [&](StatusWords *s, uint32_t *d) {
                        uint16_t word = static_cast<uint16_t>(*d & 0xFFFF);
                        zekref::ComputeENC(v, s, &word);
                        *d = (*d & 0xFFFF0000u) | word;
                    });
        }
        // DCD touches neither the block nor anything beside Dest.
        {
            // Markers in their own series, unlike Arith's 0x5A00; none may change.
            uint16_t *block = w.copy()->block;
            for (int i = 0; i < 32; ++i)
                block[i] = static_cast<uint16_t>(0x3C00 + i);
            // Dest is the middle of three 16-bit words. The outer two must come back unchanged, so
            // a store wider than 16 bits would be caught.
            alignas(4) uint16_t dest[3] = {0x1111, 0x2222, 0x3333};
            Operand ops[2] = {Op(v, 0), Op(0, 0)};
            ops[1].address = &dest[1];
            // Called directly rather than through Arith, because this Dest is 16 bits.
            const int32_t result = w.copy()->handlers[zekref::kDCD](1, 2, ops);
            bool untouched = true;
            for (int i = 0; i < 32; ++i)
                untouched = untouched && block[i] == 0x3C00 + i;
            const uint16_t want = zekref::ComputeDCD(v);
            w.Check(result == 1 && untouched && dest[0] == 0x1111 && dest[2] == 0x3333 && dest[1] == want, [=] {
                return "DCD " + Hex(v) + ": got " + Hex(dest[1]) + ", want " + Hex(want);
            });
        }
        // SWP of one word holding this value.
        {
            // The second operand's value of 1 is the word count. The two words after the first
            // must stay as they were.
            alignas(4) uint16_t file[3] = {static_cast<uint16_t>(item), 0x7777, 0x8888};
            Operand ops[2] = {Op(0, 0), Op(1, 0)};
            ops[0].address = file;
            const int32_t result = w.copy()->handlers[zekref::kSWP](1, 2, ops);
            // The two bytes exchanged: item 0x12AB expects 0xAB12.
            const uint16_t want = static_cast<uint16_t>(((item & 0xFF) << 8) | ((item >> 8) & 0xFF));
            w.Check(result == 1 && file[0] == want && file[1] == 0x7777 && file[2] == 0x8888,
                    [=] { return "SWP of " + Hex(item) + ": got " + Hex(file[0]); });
        }
        // SWP with this value as the length, over a file of 130 words.
        {
            // The length is the operand's low 16 bits read as signed; the upper half 0x1234 must
            // not count.
            const int32_t length = static_cast<int16_t>(static_cast<uint16_t>(item));
            alignas(4) uint16_t file[131];
            for (int i = 0; i < 131; ++i)
                file[i] = static_cast<uint16_t>(0x0110 + 0x0101 * i);
            Operand ops[2] = {Op(0, 0), Op(static_cast<uint32_t>(item) | 0x12340000u, 0)};
            ops[0].address = file;
            w.copy()->handlers[zekref::kSWP](1, 2, ops);
            bool right = true;
            // Lengths 1 .. 128 swap that many words from the start. Any other length, zero and
            // negatives included, leaves the file alone. Word 1, 0x0211, becomes 0x1102 when
            // swapped, and words past the length, up to index 130, must not change.
            const int swapped = (length >= 1 && length <= 128) ? length : 0;
            for (int i = 0; i < 131; ++i) {
                const uint16_t original = static_cast<uint16_t>(0x0110 + 0x0101 * i);
                const uint16_t want =
                    i < swapped ? static_cast<uint16_t>((original & 0xFF) << 8 | original >> 8) : original;
                right = right && file[i] == want;
            }
            w.Check(right, [=] { return "SWP with length " + std::to_string(length); });
        }
    });
}

// The sequencer compares over a grid of control elements, each stepped once
// from a false call and once as a holding call.
void SweepSQC(std::vector<ModuleCopy> &copies, Tally *tally, const Options &)
{
    // Every length and position from -3 to 260, plus a few far values: 271 values, so 73441
    // (length, position) items.
    std::vector<int32_t> values;
    for (int32_t v = -3; v <= 260; ++v)
        values.push_back(v);
    for (int32_t v : {-32768, -32767, 32767, 512, 1000, 0x7F00, -256})
        values.push_back(v);
    const uint64_t items = values.size() * values.size();
    Parallel(copies, tally, items, [&](Worker &w, uint64_t item) {
        const int32_t length = values[item / values.size()];
        const int32_t position = values[item % values.size()];
        Random random{item};
        // thread_local, so a worker on another thread can't overwrite the files while the module
        // reads them. They are refilled for each item from that item's seed.
        alignas(4) static thread_local uint16_t fileA[256], fileB[256];
        for (int i = 0; i < 256; ++i) {
            fileA[i] = static_cast<uint16_t>(random.Next());
            // About two words in three of file B equal file A's, so compares across the files both
            // match and differ.
            fileB[i] = random.Below(3) ? fileA[i] : static_cast<uint16_t>(random.Next());
        }
        for (int variant = 0; variant < 8; ++variant) {
            const bool file = (variant & 1) != 0;
            // Variant bit 1 lets the status word's top bit be set; otherwise it is cleared.
            const uint16_t statusBefore =
                (variant & 2) ? static_cast<uint16_t>(random.Next()) : static_cast<uint16_t>(random.Next() & 0x7FFF);
            // Variant bit 2 gives a mask of all ones; otherwise the mask is random.
            const uint16_t mask = (variant & 4) ? 0xFFFF : static_cast<uint16_t>(random.Next());
            // Half the time the compare word is file A's word at position + 1, when that index
            // exists, so a match is likely; otherwise it is random.
            const uint16_t referenceWord =
                random.Below(2) && position >= 0 && position < 255 ? fileA[position + 1] : static_cast<uint16_t>(random.Next());
            // The control element at an odd address.
            alignas(4) uint8_t bytes[10];
            // Offset 1, 2 or 3 into a 4-aligned buffer; at 1 and 3 the element's words sit at odd
            // addresses. The buffer is 10 bytes and the element 6, so offset 3 still fits. The
            // 0xEE bytes around the element must stay.
            const uint32_t controlOffset = 1 + random.Below(3);
            memset(bytes, 0xEE, sizeof bytes);
            zekref::Image image;
            image.bytes.assign(bytes, bytes + sizeof bytes);
            // The image writes the three control words in its own byte order. Copying its bytes
            // back gives the module exactly the bytes the reference starts from.
            image.SetWord(controlOffset, statusBefore);
            image.SetWord(controlOffset + 2, static_cast<uint16_t>(length));
            image.SetWord(controlOffset + 4, static_cast<uint16_t>(position));
            memcpy(bytes, image.bytes.data(), sizeof bytes);

            // Reference: the files live in the image too.
            zekref::Image ref = image;
            // The reference addresses everything as offsets into its image: file A at 16, and file
            // B 512 bytes later, 256 words each.
            const uint32_t fileAOffset = 16, fileBOffset = 16 + 512;
            ref.bytes.resize(16 + 1024);
            for (int i = 0; i < 256; ++i) {
                ref.SetWord(fileAOffset + 2 * static_cast<uint32_t>(i), fileA[i]);
                ref.SetWord(fileBOffset + 2 * static_cast<uint32_t>(i), fileB[i]);
            }
            // The same four operands the module gets: file A, the mask, either the compare word or
            // file B, and the control element, given as offsets.
            const zekref::RefOperand refOps[4] = {{0, fileAOffset, 0},
                                                  {mask, 0, 0},
                                                  {file ? 0u : referenceWord, file ? fileBOffset : 0u, 0},
                                                  {0, controlOffset, 0}};
            // In the word form, file B's address is null and the compare word travels in the
            // value.
            Operand ops[4] = {Op(0, 0), Op(mask, 0), Op(file ? 0u : referenceWord, 0), Op(0, 0)};
            ops[0].address = fileA;
            ops[2].address = file ? fileB : nullptr;
            ops[3].address = bytes + controlOffset;
            // Kept across both reference calls below.
            zekref::FrameModel frame;
            const int which = file ? zekref::kSQCF : zekref::kSQCW;
            // A true call, then another (holding, unless an error cleared enable).
            for (int call = 0; call < 2; ++call) {
                w.copy()->handlers[which](1, 4, ops);
                zekref::Execute(kNative, static_cast<zekref::Instruction>(which), 1, 4, refOps, &ref, &frame);
                // Only the 10 buffer bytes are compared: the control element and the bytes around
                // it.
                w.Check(memcmp(bytes, ref.bytes.data(), sizeof bytes) == 0, [=] {
                    return std::string(file ? "SQCF" : "SQCW") + " status " + Hex(statusBefore) + " length " +
                           std::to_string(length) + " position " + std::to_string(position) + " call " +
                           std::to_string(call);
                });
            }
        }
    });
}

// Singles and mixed operands for the double paths, against the transcription.
void SweepFloats(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    // Each item runs 16384 random rounds, and each round calls MUL, DIV, SCL and SCP.
    const uint64_t items = options.full ? 4096 : 256;
    Parallel(copies, tally, items, [&](Worker &w, uint64_t item) {
        Random random{0xF10A7000ull + item};
        for (int i = 0; i < 16384; ++i) {
            Number n[5];
            for (Number &x : n) {
                // About a third of the operands are integers holding random 32-bit words; the rest
                // are singles from InterestingSingle.
                if (random.Below(3) == 0) {
                    x = {static_cast<uint32_t>(random.Next()), 0};
                } else {
                    x = {InterestingSingle(&random), 1};
                }
            }
            const uint32_t destIsFloat = random.Below(2);
            const bool wrap = random.Below(2) != 0;
            // MUL and DIV of the same pair share this one preset.
            const Preset preset = PresetFor(random.Next(), wrap);
            {
                Operand ops[3] = {Op(n[0].value, n[0].isFloat), Op(n[1].value, n[1].isFloat), Op(0, destIsFloat)};
                w.Arith("MUL", zekref::kMUL, ops, 3, 2, preset, [&](StatusWords *s, uint32_t *d) {
                    zekref::ComputeMUL(kNative, n[0], n[1], destIsFloat, s, d);
                });
            }
            {
                Operand ops[3] = {Op(n[0].value, n[0].isFloat), Op(n[1].value, n[1].isFloat), Op(0, destIsFloat)};
                w.Arith("DIV", zekref::kDIV, ops, 3, 2, preset, [&](StatusWords *s, uint32_t *d) {
                    zekref::ComputeDIV(kNative, n[0], n[1], destIsFloat, s, d);
                });
            }
            // SCL and SCP touch only their Dest.
            {
                // Dest sits between two guard words, and both must survive. `want` starts at
                // Dest's own value, so any bits the reference leaves alone must also stay
                // unchanged in the module's store.
                alignas(8) uint32_t dest[3] = {0x11111111u, 0xA5A5A5A5u, 0x22222222u};
                Operand ops[4] = {Op(n[0].value, n[0].isFloat), Op(n[1].value, n[1].isFloat),
                                  Op(n[2].value, n[2].isFloat), Op(0, destIsFloat)};
                ops[3].address = &dest[1];
                w.copy()->handlers[zekref::kSCL](1, 4, ops);
                uint32_t want = 0xA5A5A5A5u;
                zekref::ComputeSCL(kNative, n[0], n[1], n[2], destIsFloat, &want);
                w.Check(dest[0] == 0x11111111u && dest[2] == 0x22222222u && dest[1] == want, [=] {
                    return "SCL " + Hex(n[0].value) + "/" + Hex(n[0].isFloat) + " " + Hex(n[1].value) + "/" +
                           Hex(n[1].isFloat) + " " + Hex(n[2].value) + "/" + Hex(n[2].isFloat) + " dest isFloat " +
                           Hex(destIsFloat) + ": got " + Hex(dest[1]) + ", want " + Hex(want);
                });
            }
            {
                alignas(8) uint32_t dest[3] = {0x11111111u, 0xA5A5A5A5u, 0x22222222u};
                // Five sources, with Dest sixth.
                Operand ops[6];
                for (int k = 0; k < 5; ++k)
                    ops[k] = Op(n[k].value, n[k].isFloat);
                ops[5] = Op(0, destIsFloat);
                ops[5].address = &dest[1];
                w.copy()->handlers[zekref::kSCP](1, 6, ops);
                uint32_t want = 0xA5A5A5A5u;
                zekref::ComputeSCP(kNative, n, destIsFloat, &want);
                w.Check(dest[0] == 0x11111111u && dest[2] == 0x22222222u && dest[1] == want, [=] {
                    std::string text = "SCP";
                    for (const Number &x : n)
                        text += " " + Hex(x.value) + "/" + Hex(x.isFloat);
                    return text + " dest isFloat " + Hex(destIsFloat) + ": got " + Hex(dest[1]) + ", want " + Hex(want);
                });
            }
        }
    });
}

// SCL and SCP over integer operands (exact arithmetic in the reference for
// SCL), random triples plus the edges.
void SweepScaleIntegers(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    const uint64_t items = options.full ? 4096 : 256;
    // The list includes Rates of ±10000, ±5000 and 20000, which against the / 10000 give ratios of
    // 1, one half and 2. 4999 sits just below the half.
    static const int32_t kEdges[] = {-32768, -32767, -10000, -5000, -4999, -3, -2, -1, 0,
                                     1,      2,      3,      4999,  5000,  10000, 20000, 32767};
    Parallel(copies, tally, items, [&](Worker &w, uint64_t item) {
        Random random{0x5C000000ull + item};
        for (int i = 0; i < 16384; ++i) {
            int32_t v[5];
            for (int32_t &x : v)
                x = random.Below(4) == 0 ? kEdges[random.Below(sizeof kEdges / sizeof kEdges[0])]
                                         : static_cast<int32_t>(random.Below(65536)) - 32768;
            const uint32_t destIsFloat = random.Below(4) == 0 ? 1 : 0;
            Number n[5];
            // Each operand carries its value in the low word and random bits in the upper 16.
            for (int k = 0; k < 5; ++k)
                n[k] = {static_cast<uint16_t>(v[k]) | (static_cast<uint32_t>(random.Next()) << 16), 0};
            alignas(8) uint32_t dest[3] = {0x11111111u, 0xA5A5A5A5u, 0x22222222u};
            Operand ops[6];
            for (int k = 0; k < 5; ++k)
                ops[k] = Op(n[k].value, 0);
            // SCL has three sources, so Dest replaces the fourth operand the loop set, leaving the
            // first three.
            ops[3] = Op(0, destIsFloat);
            ops[3].address = &dest[1];
            w.copy()->handlers[zekref::kSCL](1, 4, ops);
            uint32_t want = 0xA5A5A5A5u;
            zekref::ComputeSCL(kNative, n[0], n[1], n[2], destIsFloat, &want);
            w.Check(dest[1] == want && dest[0] == 0x11111111u && dest[2] == 0x22222222u, [=] {
                return "SCL " + std::to_string(v[0]) + " x " + std::to_string(v[1]) + " / 10000 + " +
                       std::to_string(v[2]) + " dest isFloat " + Hex(destIsFloat) + ": got " + Hex(dest[1]) +
                       ", want " + Hex(want);
            });

            // Dest is reset and the operands rebuilt for SCP, which reads all five and takes Dest
            // sixth.
            dest[1] = 0xA5A5A5A5u;
            for (int k = 0; k < 5; ++k)
                ops[k] = Op(n[k].value, 0);
            ops[5] = Op(0, destIsFloat);
            ops[5].address = &dest[1];
            w.copy()->handlers[zekref::kSCP](1, 6, ops);
            want = 0xA5A5A5A5u;
            zekref::ComputeSCP(kNative, n, destIsFloat, &want);
            w.Check(dest[1] == want && dest[0] == 0x11111111u && dest[2] == 0x22222222u, [=] {
                std::string text = "SCP";
                for (int32_t x : v)
                    text += " " + std::to_string(x);
                return text + " dest isFloat " + Hex(destIsFloat) + ": got " + Hex(dest[1]) + ", want " + Hex(want);
            });
        }
    });
}

// --- SCL and SCP with integer operands, against the double steps ---------------------
//
// The module takes integer paths here; the reference is given the same
// integers as singles (every 16-bit integer is one exactly and widens to the
// same double), so that it computes the double steps themselves.

uint32_t SingleOfInteger(int32_t value)
{
    // Exact for the 16-bit values these families pass, so the reference sees the same numbers the
    // module does.
    const float single = static_cast<float>(value);
    uint32_t bits;
    memcpy(&bits, &single, sizeof bits);
    return bits;
}

std::string ListIntegers(const int32_t *values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " " + std::to_string(values[i]);
    return text;
}

// One call of `which` (SCL or SCP) with integer operands; the module's store
// against the reference's double steps, the neighbouring words untouched.
void CheckScaleCall(Worker &w, int which, const int32_t *values, uint32_t destIsFloat)
{
    // SCL takes three sources and SCP five; Dest follows them.
    const int count = which == zekref::kSCL ? 3 : 5;
    alignas(8) uint32_t dest[3] = {0x11111111u, 0xA5A5A5A5u, 0x22222222u};
    Operand ops[6];
    Number asSingles[5];
    for (int k = 0; k < count; ++k) {
        // Each operand's upper half holds the next operand's value, wrapping round to the first.
        // For SCL {s, r, o} the words are s|r<<16, r|o<<16 and o|s<<16, so the upper halves vary
        // with the case.
        ops[k] = Op(static_cast<uint16_t>(values[k]) | (static_cast<uint32_t>(values[(k + 1) % count]) << 16), 0);
        asSingles[k] = {SingleOfInteger(values[k]), 1};
    }
    ops[count] = Op(0, destIsFloat);
    ops[count].address = &dest[1];
    // The module gets integers (isFloat 0); the reference gets the same values as singles.
    w.copy()->handlers[which](1, count + 1, ops);
    uint32_t want = 0xA5A5A5A5u;
    if (which == zekref::kSCL)
        zekref::ComputeSCL(kNative, asSingles[0], asSingles[1], asSingles[2], destIsFloat, &want);
    else
        zekref::ComputeSCP(kNative, asSingles, destIsFloat, &want);
    // The report is built only for a difference: these families make tens of
    // billions of checks.
    static const std::function<std::string()> kNoReport;
    // The common path: a match is counted with the empty report function, which Check never calls
    // on a match.
    if (dest[1] == want && dest[0] == 0x11111111u && dest[2] == 0x22222222u) {
        w.Check(true, kNoReport);
        return;
    }
    // Copied into the report closure with the count and the stored word.
    const std::vector<int32_t> operands(values, values + count);
    const uint32_t got = dest[1];
    w.Check(false, [=] {
        return std::string(which == zekref::kSCL ? "SCL" : "SCP") + ListIntegers(operands.data(), count) +
               " dest isFloat " + Hex(destIsFloat) + ": got " + Hex(got) + ", the double steps give " + Hex(want);
    });
}

// Sources for the sample of SCL: the limits, small values and random ones.
std::vector<int32_t> SclSampleSources(size_t count)
{
    // 14 chosen sources. Random values from a fixed seed fill the list up to `count`, and a count
    // below 14 cuts the chosen list short.
    std::vector<int32_t> values = {-32768, -32767, -10000, -5000, -3, -1, 0, 1, 2, 3, 5000, 9999, 10000, 32767};
    Random random{0x5C100001};
    while (values.size() < count)
        values.push_back(static_cast<int32_t>(random.Below(65536)) - 32768);
    values.resize(count);
    return values;
}

// Every (Source, Rate) pair (a sample without --full) with a covering set of
// Offsets: 0, +-1, 2, the extremes, mid values, and the offsets that cancel
// the scaled product to within one either way (values near 0, where the
// double steps lose the most relative to the result; the sign of the result
// flips there, so halves go away from zero both ways).  The half's residue,
// s * r mod 10000, is the product's own, so every pair brings every residue
// the pairs have together with every kind of offset.  An integer Dest for all
// of them, a single Dest for a subset.
void SweepSCL(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    // Fixed offsets: zero, ±1, 2, both 16-bit extremes and two mid values.
    static const int32_t kOffsets[] = {0, 1, -1, 2, 32767, -32768, 16384, -12345};
    const std::vector<int32_t> sample = SclSampleSources(16);
    // The full run takes every Source, one per item; the sample takes 16 Sources. Each item runs
    // all 65536 Rates.
    const uint64_t items = options.full ? 65536 : sample.size();
    Parallel(copies, tally, items, [&](Worker &w, uint64_t item) {
        const int32_t s = options.full ? static_cast<int32_t>(item) - 32768 : sample[item];
        for (int32_t r = -32768; r <= 32767; ++r) {
            // s * r fits in 32 bits, since its magnitude is at most 2^30. The truncated quotient,
            // negated, is the offset that nearly cancels the scaled product. Example: s = 12345
            // and r = 20000 give 246900000 / 10000 = 24690, so offsets -24691 .. -24689 are tried.
            const int32_t cancel = -(s * r / 10000);
            for (int32_t o : kOffsets) {
                const int32_t values[3] = {s, r, o};
                CheckScaleCall(w, zekref::kSCL, values, 0);
                // Only the small fixed offsets also get a single Dest; the cancelling offsets
                // below get both kinds.
                if (o >= -1 && o <= 1)
                    CheckScaleCall(w, zekref::kSCL, values, 1);
            }
            // Cancelling offsets outside 16 bits are skipped. For example, s = r = -32768 gives a
            // product over 10000 of 107374, so none of its three offsets run.
            for (int32_t o = cancel - 1; o <= cancel + 1; ++o) {
                if (o < -32768 || o > 32767)
                    continue;
                const int32_t values[3] = {s, r, o};
                CheckScaleCall(w, zekref::kSCL, values, 0);
                CheckScaleCall(w, zekref::kSCL, values, 1);
            }
        }
    });
}

// Every Offset, both kinds of Dest, for a sample of (Source, Rate) pairs: the
// edges against each other, then random pairs.
void SweepSCLOffsets(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    // 12 edges, so 144 edge pairs come before any random pair.
    static const int32_t kEdges[] = {-32768, -32767, -10000, -5000, -1, 0, 1, 3, 5000, 10000, 20000, 32767};
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t s : kEdges)
        for (int32_t r : kEdges)
            pairs.emplace_back(s, r);
    Random random{0x5C100002};
    // The sample keeps the first 24 pairs: Sources -32768 and -32767, each with all 12 Rates. The
    // full run adds random pairs up to 4096.
    const size_t count = options.full ? 4096 : 24;
    while (pairs.size() < count)
        pairs.emplace_back(static_cast<int32_t>(random.Below(65536)) - 32768,
                           static_cast<int32_t>(random.Below(65536)) - 32768);
    pairs.resize(count);
    // Each item runs one pair with all 65536 Offsets, into both kinds of Dest.
    Parallel(copies, tally, pairs.size(), [&](Worker &w, uint64_t item) {
        for (int32_t o = -32768; o <= 32767; ++o) {
            const int32_t values[3] = {pairs[item].first, pairs[item].second, o};
            CheckScaleCall(w, zekref::kSCL, values, 0);
            CheckScaleCall(w, zekref::kSCL, values, 1);
        }
    });
}

// Input ranges (InputMin, InputMax) and scale ranges (ScaleMin, ScaleMax) for
// SCP: converter ranges, engineering ranges, reversed and negative ones,
// spans of 1, 2, 3 and powers of two, the widest spans, equal limits.
std::vector<std::pair<int32_t, int32_t>> ScpInputRanges()
{
    // 24 listed ranges; the loop adds spans of 2^k starting at -5 for k from 2 to 14, making 37 in
    // all.
    std::vector<std::pair<int32_t, int32_t>> ranges = {
        {0, 4095},     {0, 27648},  {4000, 20000}, {0, 32767},  {-27648, 27648}, {6242, 31208},
        {4095, 0},     {20000, 4000}, {-32768, 32767}, {32767, -32768}, {-32768, 0}, {-16384, 16384},
        {0, 1},        {0, 2},      {0, 3},        {1, 0},      {-1, 1},         {-3, 0},
        {100, 101},    {-7, -5},    {32766, 32767}, {-32768, -32765}, {7, 7},     {-32768, -32768}};
    for (int k = 2; k <= 14; ++k)
        ranges.emplace_back(-5, (1 << k) - 5);
    return ranges;
}

std::vector<std::pair<int32_t, int32_t>> ScpScaleRanges()
{
    std::vector<std::pair<int32_t, int32_t>> ranges = {
        {0, 100},   {0, 1000},   {0, 10000},  {0, 32767},  {-32768, 32767}, {32767, -32768},
        {100, 0},   {1000, 0},   {-100, 100}, {-1000, -10}, {-10, -7},      {-10, 9},
        {-10, 1},   {0, 1},      {0, 2},      {0, 3},       {0, -1},        {5, 3},
        {-50, 150}, {0, 27648},  {0, 4096},   {-32768, 0},  {20, 20},       {0, 0}};
    // Adds widths 2^4, 2^9 and 2^14 starting at 3, making 27 scale ranges in all.
    for (int k = 4; k <= 14; k += 5)
        ranges.emplace_back(3, 3 + (1 << k));
    return ranges;
}

// Every Input, both kinds of Output, for every pair of ranges (a sixteenth of
// them without --full).
void SweepSCPRanges(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    const auto inputs = ScpInputRanges();
    const auto scales = ScpScaleRanges();
    // The full run has 37 x 27 = 999 pairs. The sample keeps pairs whose index i x 27 + j is a
    // multiple of 16, which is 63 of them.
    std::vector<std::pair<size_t, size_t>> items;
    for (size_t i = 0; i < inputs.size(); ++i)
        for (size_t j = 0; j < scales.size(); ++j)
            if (options.full || (i * scales.size() + j) % 16 == 0)
                items.emplace_back(i, j);
    // Each pair runs every Input with both kinds of Output, 131072 calls per item.
    Parallel(copies, tally, items.size(), [&](Worker &w, uint64_t item) {
        const auto &in = inputs[items[item].first];
        const auto &scale = scales[items[item].second];
        for (int32_t x = -32768; x <= 32767; ++x) {
            const int32_t values[5] = {x, in.first, in.second, scale.first, scale.second};
            CheckScaleCall(w, zekref::kSCP, values, 0);
            CheckScaleCall(w, zekref::kSCP, values, 1);
        }
    });
}

// Random quintuples: uniform words, edge values, and short spans and widths,
// where exact halves are common; an integer Output, a single one for every
// fourth.
void SweepSCPRandom(std::vector<ModuleCopy> &copies, Tally *tally, const Options &options)
{
    static const int32_t kEdges[] = {-32768, -32767, -27648, -10000, -2, -1, 0, 1, 2, 3,
                                     100,    1000,   4095,   10000,  27648, 32766, 32767};
    // The full run has 4096 items of 2^20 quintuples each; the sample has 64 items of 16384.
    const uint64_t items = options.full ? 4096 : 64;
    const int perItem = options.full ? (1 << 20) : 16384;
    Parallel(copies, tally, items, [&](Worker &w, uint64_t item) {
        Random random{0x5C200000ull + item};
        auto word = [&] {
            return random.Below(4) == 0 ? kEdges[random.Below(sizeof kEdges / sizeof kEdges[0])]
                                        : static_cast<int32_t>(random.Below(65536)) - 32768;
        };
        // Returns a value within 4 of `from`, wrapped into 16 bits, so 32765 + 4 becomes -32767.
        auto near = [&](int32_t from) {
            const int32_t v = from + static_cast<int32_t>(random.Below(9)) - 4;
            return v < -32768 ? v + 65536 : v > 32767 ? v - 65536 : v;
        };
        for (int i = 0; i < perItem; ++i) {
            int32_t values[5] = {word(), word(), word(), word(), word()};
            // Shape 1 gives a short input span, 2 a short scale width and 3 both. Shapes 0 and 4
            // .. 7 keep all five values as drawn.
            const uint32_t shape = random.Below(8);
            if (shape == 1 || shape == 3)
                values[2] = near(values[1]); // short input span
            if (shape == 2 || shape == 3)
                values[4] = near(values[3]); // short scale width
            CheckScaleCall(w, zekref::kSCP, values, 0);
            if ((i & 3) == 0)
                CheckScaleCall(w, zekref::kSCP, values, 1);
        }
    });
}

// The reference's own conversions against the compiler's, before anything
// is judged by them.
bool SelfCheck()
{
    Random random{0x5E1F};
    // The reference's limit, as double bits, must equal this fixed pattern, or the run stops
    // before any sweep.
    if (zekref::BitsOf(zekref::SingleRangeLimit()) != 0x47F00000026DCFC0ull) {
        fprintf(stderr, "self-check: the single-range limit is %llX\n",
                static_cast<unsigned long long>(zekref::BitsOf(zekref::SingleRangeLimit())));
        return false;
    }
    // 20 million doubles. Draws 0 and 3 of every four are uniform bits, draw 1 lies near the
    // single grid, and draw 2 has a moderate magnitude.
    for (uint64_t i = 0; i < 20000000; ++i) {
        uint64_t bits = random.Next();
        // The double of a single with its low 30 bits replaced. For a normal single, bit 28 alone
        // is exactly half a place above a single whose last bit was cleared, a tie the cast breaks
        // to even. Otherwise those bits are random.
        if (i % 4 == 1) // near the single grid, halves included
            bits = (zekref::BitsOf(zekref::WidenSingle(static_cast<uint32_t>(bits))) & ~0x3FFFFFFFull) |
                   (random.Below(2) ? 0x10000000ull : random.Next() & 0x3FFFFFFFull);
        // Unbiased exponents from -160 to 199 reach past both ends of the single range, subnormals
        // included; the sign and fraction are kept.
        if (i % 4 == 2) // moderate magnitudes
            bits = (bits & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 - 160 + random.Below(360)) << 52);
        const double d = zekref::DoubleOf(bits);
        float f = static_cast<float>(d);
        uint32_t fb;
        memcpy(&fb, &f, sizeof fb);
        // Any NaN is expected as 0x7FC00000, whichever NaN the cast produced.
        if (d != d)
            fb = 0x7FC00000u;
        if (zekref::NearestSingle(d) != fb) {
            fprintf(stderr, "self-check: NearestSingle(%a) = %08X, the cast gives %08X\n", d,
                    zekref::NearestSingle(d), fb);
            return false;
        }
        // The low 32 bits of the same draw serve as a single to widen.
        const uint32_t single = static_cast<uint32_t>(bits);
        float s;
        memcpy(&s, &single, sizeof s);
        const double widened = zekref::WidenSingle(single);
        // NaNs only need to stay NaN. Everything else must match the cast bit for bit, so -0 is
        // told apart from +0.
        if (!(s != s ? widened != widened : zekref::BitsOf(widened) == zekref::BitsOf(static_cast<double>(s)))) {
            fprintf(stderr, "self-check: WidenSingle(%08X)\n", single);
            return false;
        }
        // The expected result truncates toward zero, saturates at the 32-bit limits and gives 0
        // for NaN. For example, -2147483648.5 is above -2147483649 and truncates to INT32_MIN.
        int32_t t;
        if (d != d)
            t = 0;
        else if (d >= 2147483648.0)
            t = INT32_MAX;
        else if (d <= -2147483649.0)
            t = INT32_MIN;
        else
            t = static_cast<int32_t>(d);
        if (zekref::Truncate32(d) != t) {
            fprintf(stderr, "self-check: Truncate32(%a) = %d, want %d\n", d, zekref::Truncate32(d), t);
            return false;
        }
    }
    return true;
}

// A name for --only, and the function that runs the family over all copies with its own tally.
struct Family {
    const char *name;
    void (*run)(std::vector<ModuleCopy> &, Tally *, const Options &);
};

// Families run in this order; --only filters them by these names.
const Family kFamilies[] = {
    {"mul", SweepMUL},     {"div", SweepDIV},   {"ddv", SweepDDV},       {"abs", SweepABS},
    {"bits", SweepBits},   {"sqc", SweepSQC},   {"floats", SweepFloats}, {"scale", SweepScaleIntegers},
    {"scl", SweepSCL},     {"scl-offsets", SweepSCLOffsets}, {"scp-ranges", SweepSCPRanges},
    {"scp-random", SweepSCPRandom},
};

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string modulePath;
    std::set<std::string> only;
    // The hardware count by default. It can be 0 when unknown; that, like a --threads value atoi
    // reads as 0, is raised to 1 below.
    options.threads = std::thread::hardware_concurrency();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--full") {
            options.full = true;
        } else if (arg == "--module" && i + 1 < argc) {
            modulePath = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            options.threads = static_cast<unsigned>(atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            // The names are split at commas. An empty piece, from a doubled or trailing comma, is
            // kept but matches no family.
            std::string list = argv[++i];
            size_t start = 0;
            while (start <= list.size()) {
                const size_t comma = list.find(',', start);
                only.insert(list.substr(start, comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else {
            fprintf(stderr, "usage: %s --module PATH [--full] [--threads N] [--only mul,div,...]\n", argv[0]);
            return 2;
        }
    }
    if (modulePath.empty()) {
        fprintf(stderr, "no --module given\n");
        return 2;
    }
    if (options.threads == 0)
        options.threads = 1;

    // The reference is checked first, because every family judges the module by it.
    if (!SelfCheck())
        return 1;

    // One copy per thread. The vector is never grown afterwards, so each copy's address, which
    // serves as its service table, stays fixed.
    std::vector<ModuleCopy> copies(options.threads);
    for (unsigned i = 0; i < options.threads; ++i) {
        std::string error;
        if (!LoadCopy(modulePath, static_cast<int>(i), &copies[i], &error)) {
            fprintf(stderr, "loading copy %u of %s: %s\n", i, modulePath.c_str(), error.c_str());
            return 1;
        }
    }

    printf("sweep (%s) of %s on %u threads\n", options.full ? "full" : "sample", modulePath.c_str(), options.threads);
    uint64_t totalChecks = 0, totalFailures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Family &family : kFamilies) {
        // An empty --only list runs every family.
        if (!only.empty() && !only.count(family.name))
            continue;
        // Each family gets a fresh tally, so its counts and its up to 25 reports are its own.
        Tally tally;
        const auto begin = std::chrono::steady_clock::now();
        family.run(copies, &tally, options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        printf("  %-11s %14llu checks %8llu failed %9.1f s\n", family.name,
               static_cast<unsigned long long>(tally.checks.load()),
               static_cast<unsigned long long>(tally.failures.load()), seconds);
        // Only the kept reports are printed; the failed count above includes the rest.
        for (const std::string &report : tally.reports)
            printf("    MISMATCH %s\n", report.c_str());
        fflush(stdout);
        totalChecks += tally.checks;
        totalFailures += tally.failures;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Any message from a copy during the sweep counts as one more failure.
    for (ModuleCopy &copy : copies) {
        if (copy.messages != 0) {
            printf("  the module sent %zu messages during the sweep\n", copy.messages);
            ++totalFailures;
        }
    }
    printf("sweep: %llu checks in %.1f s\n", static_cast<unsigned long long>(totalChecks), seconds);
    printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(totalChecks - totalFailures),
           static_cast<unsigned long long>(totalFailures));
    // Returns 0 only with no failures. It returns 1 for failures, a failed load or a failed
    // self-check, and 2 for bad arguments.
    return totalFailures == 0 ? 0 : 1;
}
