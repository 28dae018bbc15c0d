// zek-softfloat: the module's own double operations checked as a
// floating-point library is checked.
//
//   zek-softfloat check [--ops LIST] [--cases N] [--start S] [--threads T]
//       natively: each own operation against the processor's SSE2 result,
//       N cases per operation (widen and integer: every operand below 2^32)
//   zek-softfloat expect [--ops LIST] [--cases N] [--block B]
//       natively: hashes of the processor's results, block by block
//   zek-softfloat compare FILE [--part I/N]
//       on any build: the own results hashed the same way, against FILE
//       (under the ARM emulator, where no floating-point result is trusted)
// A case is made from its index alone (cases.h), so each build makes the
// same ones.  Every line of output ends in a count of passed and failed.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cases.h"

namespace {

using namespace softfloat;

#if defined(__x86_64__)
// Check and Expect return 2 at once when this is false; on x86-64 the double arithmetic below is
// done by the processor (SSE2) and serves as the reference.
constexpr bool kHaveHardware = true;

// Bits and Value copy the eight bytes with memcpy, which reinterprets a double without breaking
// aliasing rules. Results are compared bit for bit, so NaN payloads and the sign of zero count.
uint64_t Bits(double d)
{
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
}

double Value(uint64_t b)
{
    double d;
    memcpy(&d, &b, 8);
    return d;
}

// Every NaN maps to the same bits whatever its sign and payload, so no comparison depends on which
// NaN the processor's conversion would pass on. The 32-bit result is returned in 64 bits with the
// upper half zero.
uint32_t Narrow(double a)
{
    if (a != a)
        return 0x7FC00000u; // the module's one NaN
    const float f = static_cast<float>(a);
    uint32_t s;
    memcpy(&s, &f, 4);
    return s;
}

// An operand of the scaling instructions (cases.h) as the double it widens to.
double OperandValue(uint64_t operand)
{
    // Upper 32 bits zero: the low 16 bits are read as a signed word, so 0xFFFF gives -1.0 and
    // 0x12348000 gives -32768.0 (bits 16 to 31 are ignored). Otherwise the low 32 bits are read as
    // a single.
    if ((operand >> 32) == 0)
        return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(operand)));
    float f;
    const uint32_t s = static_cast<uint32_t>(operand);
    memcpy(&f, &s, 4);
    return static_cast<double>(f);
}

// The processor's result (x86-64: SSE2).
uint64_t HardwareResult(int op, Case c)
{
    // Both operands are decoded for every operation; the unary cases use only a, or c.a's raw
    // bits.
    const double a = Value(c.a);
    const double b = Value(c.b);
    switch (op) {
    case kAdd: return Bits(a + b);
    case kSub: return Bits(a - b);
    case kMul: return Bits(a * b);
    case kDiv: return Bits(a / b);
    case kWiden: {
        float f;
        const uint32_t s = static_cast<uint32_t>(c.a);
        memcpy(&f, &s, 4);
        return Bits(static_cast<double>(f));
    }
    case kNarrow: return Narrow(a);
    // The low 32 bits are read as a signed integer, so an operand of 0xFFFFFFFF gives -1.0.
    case kInteger: return Bits(static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(c.a))));
    // Worked values: 2.5 gives s = 3.0 and result 3; -2.5 gives -3.0 and result 0xFFFD; 70000.0
    // gives 70000, masked to 4464.
    case kRound: {
        // The word steps: the half added (subtracted below zero), the sum
        // truncated into 32 bits (NaN 0, beyond the range the limit).
        const double s = a < 0.0 ? a - 0.5 : a + 0.5;
        int32_t whole;
        // The range checks come before the cast because converting a NaN or an out-of-range double
        // to int32_t is undefined in C++.
        if (s != s)
            whole = 0;
        else if (s >= 2147483648.0)
            whole = INT32_MAX;
        else if (s <= -2147483648.0)
            whole = INT32_MIN;
        else
            whole = static_cast<int32_t>(s);
        return static_cast<uint32_t>(whole) & 0xFFFFu;
    }
    case kWidenedSum: return Bits(OperandValue(c.a) + OperandValue(c.b));
    case kExactSum: return Bits(a + OperandValue(c.b));
    case kExactSingle: return Narrow(a + OperandValue(c.b));
    case kFiniteProduct: return Bits(a * OperandValue(c.b));
    // An unknown operation yields 0.
    default: return 0;
    }
}
#else
constexpr bool kHaveHardware = false;
// This stub is never reached, since Check and Expect return early without hardware.
uint64_t HardwareResult(int, Case) { return 0; }
#endif

// The step depends on the order of the values folded in, so Expect and Compare must fold the same
// indices in the same order, each block starting from hash 0.
uint64_t HashStep(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * 0x100000001B3ull + (hash >> 29);
}

// "all" gives every operation in enum order. Otherwise the list is split at commas and each name
// looked up; an unknown or empty name exits with 2, and a repeated name is kept and runs twice.
std::vector<int> ParseOps(const char *list)
{
    std::vector<int> ops;
    if (strcmp(list, "all") == 0) {
        for (int op = 0; op < kOpCount; ++op)
            ops.push_back(op);
        return ops;
    }
    std::string text = list;
    size_t at = 0;
    // The <= lets an empty field after a trailing comma reach OpByName, where it is rejected.
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const int op = OpByName(name.c_str());
        if (op < 0) {
            fprintf(stderr, "unknown operation %s\n", name.c_str());
            exit(2);
        }
        ops.push_back(op);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return ops;
}

// Coverage of the additions: exponent difference (0..64, 65 for more) by
// the renormalisation shift of a subtraction of magnitudes (0, 1, 2, 3+).
struct Coverage {
    // The cells are atomic because every worker thread increments them concurrently. The brace
    // initialiser starts each cell at zero.
    std::atomic<uint64_t> cells[66][4] = {};
};

#if defined(__x86_64__)
// The exact difference of the magnitudes, before rounding: how many places
// its leading one lies below the larger operand's.
void Count(Coverage &coverage, int op, Case c)
{
    // True when the operation subtracts magnitudes: an addition with differing signs, or a
    // subtraction with equal signs.
    const bool opposite = ((c.a ^ c.b) >> 63 != 0) == (op == kAdd);
    uint64_t a = c.a & ~(uint64_t{1} << 63);
    uint64_t b = c.b & ~(uint64_t{1} << 63);
    // Infinities, NaNs and equal magnitudes are not counted; equal magnitudes give an exact zero
    // with no leading one.
    if (!opposite || a >= 0x7FF0000000000000ull || b >= 0x7FF0000000000000ull || b == a)
        return;
    if (a < b) {
        const uint64_t t = a;
        a = b;
        b = t;
    }
    // A subnormal's field of 0 is taken as 1, because its significand is scaled like the smallest
    // normal's.
    const int fieldA = static_cast<int>(a >> 52) != 0 ? static_cast<int>(a >> 52) : 1;
    const int fieldB = static_cast<int>(b >> 52) != 0 ? static_cast<int>(b >> 52) : 1;
    const unsigned __int128 one = 1;
    const auto significand = [&](uint64_t m) {
        return static_cast<unsigned __int128>((m & ((uint64_t{1} << 52) - 1)) | (m >> 52 != 0 ? uint64_t{1} << 52 : 0));
    };
    const int difference = fieldA - fieldB;
    // At 64 places a 53-bit B still lies inside 128 bits; beyond, it only
    // lowers A by less than a unit of bit 0.
    const unsigned __int128 bigA = significand(a) << 72;
    const unsigned __int128 bigB = difference > 72 ? 1 : (significand(b) << 72) >> difference;
    const unsigned __int128 exact = bigA - bigB;
    // The loop stops because b < a, so exact is nonzero.
    int top = 127;
    while ((exact & (one << top)) == 0)
        --top;
    // Example: 1.5 minus 1.0 at difference 0 leaves 0.5, whose leading one lies one place below
    // 1.5's, so shift 1.
    const int shift = 124 - top; // bigA's leading one at bit 124
    if (shift < 0)
        return; // A subnormal: no leading one
    coverage.cells[difference > 65 ? 65 : difference][shift > 3 ? 3 : shift]++;
}
#else
void Count(Coverage &, int, Case) {}
#endif

// Indices start to start + count - 1 are checked for each operation. Widen and integer are capped
// at 2^32 cases, which covers every 32-bit operand once.
int Check(const std::vector<int> &ops, uint64_t cases, uint64_t start, int threads)
{
    if (!kHaveHardware) {
        fprintf(stderr, "check needs the x86-64 build (the processor is the reference)\n");
        return 2;
    }
    uint64_t totalCases = 0;
    uint64_t totalFailed = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (const int op : ops) {
        const uint64_t count = (op == kWiden || op == kInteger) && cases >= (uint64_t{1} << 32) ? uint64_t{1} << 32 : cases;
        std::atomic<uint64_t> next{start};
        std::atomic<uint64_t> failed{0};
        std::mutex printing;
        Coverage coverage;
        const auto opBegin = std::chrono::steady_clock::now();
        auto work = [&] {
            constexpr uint64_t kChunk = 1 << 16;
            for (;;) {
                // Threads claim chunks of 65536 indices. next may run past the end, which is
                // harmless because each claim is tested against start + count. Chunks finish in no
                // fixed order, so mismatch lines can appear out of index order.
                const uint64_t first = next.fetch_add(kChunk);
                if (first >= start + count)
                    return;
                const uint64_t last = first + kChunk < start + count ? first + kChunk : start + count;
                for (uint64_t i = first; i < last; ++i) {
                    const Case c = MakeCase(op, i);
                    const uint64_t own = OwnResult(op, c);
                    const uint64_t want = HardwareResult(op, c);
                    if (own != want) {
                        // Every mismatch is counted but only the first ten are printed; the mutex
                        // keeps their lines from interleaving.
                        if (failed.fetch_add(1) < 10) {
                            const std::lock_guard<std::mutex> lock(printing);
                            printf("MISMATCH %s case %llu: a %016llx b %016llx own %016llx processor %016llx\n",
                                   OpName(op), static_cast<unsigned long long>(i),
                                   static_cast<unsigned long long>(c.a), static_cast<unsigned long long>(c.b),
                                   static_cast<unsigned long long>(own), static_cast<unsigned long long>(want));
                        }
                    }
                    // Only every 8th index is classified, so a cell's count is about an eighth of
                    // the cases that reach it.
                    if ((op == kAdd || op == kSub) && (i & 7) == 0)
                        Count(coverage, op, c);
                }
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (auto &thread : pool)
            thread.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opBegin).count();
        printf("%-8s %14llu cases %8.1f s  %llu differ\n", OpName(op), static_cast<unsigned long long>(count), seconds,
               static_cast<unsigned long long>(failed.load()));
        if (op == kAdd || op == kSub) {
            // Cells a subtraction of magnitudes can reach: shifts of 2 or
            // more need a difference of 0 or 1.
            int empty = 0;
            uint64_t least = ~0ull;
            for (int d = 0; d <= 64; ++d)
                for (int s = 0; s < (d <= 1 ? 4 : 2); ++s) {
                    const uint64_t n = coverage.cells[d][s].load();
                    if (n == 0) {
                        printf("  no case at exponent difference %d, shift %d\n", d, s);
                        ++empty;
                    }
                    least = n < least ? n : least;
                }
            printf("  coverage (every 8th case): exponent differences 0..64 x shifts 0,1 (2, 3+ at 0 and 1): "
                   "%d cells empty, at least %llu cases a cell\n",
                   empty, static_cast<unsigned long long>(least));
            // An empty cell adds one failure, so check returns 1 even when every result matches.
            if (empty != 0)
                failed++;
        }
        // The passed count printed below is cases minus failures, and coverage failures are
        // included in the latter.
        totalCases += count;
        totalFailed += failed.load();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    printf("total %llu cases in %.1f s on %d threads\n", static_cast<unsigned long long>(totalCases), seconds, threads);
    printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(totalCases - totalFailed),
           static_cast<unsigned long long>(totalFailed));
    return totalFailed == 0 ? 0 : 1;
}

// One line per block: op, first index, count, hash of the results.
int Expect(const std::vector<int> &ops, uint64_t cases, uint64_t block, int threads)
{
    if (!kHaveHardware) {
        fprintf(stderr, "expect needs the x86-64 build (the processor is the reference)\n");
        return 2;
    }
    for (const int op : ops) {
        // The last block may be short: 1000000 cases in blocks of 65536 give 16 blocks, the last
        // with 16960. Expect always starts at index 0.
        const uint64_t blocks = (cases + block - 1) / block;
        std::vector<uint64_t> hashes(blocks);
        std::atomic<uint64_t> next{0};
        auto work = [&] {
            // Each thread takes one block at a time and writes its own slot. Lines are printed
            // only after every thread joins, so the output is the same for any thread count.
            for (uint64_t k; (k = next.fetch_add(1)) < blocks;) {
                uint64_t hash = 0;
                const uint64_t last = (k + 1) * block < cases ? (k + 1) * block : cases;
                for (uint64_t i = k * block; i < last; ++i)
                    hash = HashStep(hash, HardwareResult(op, MakeCase(op, i)));
                hashes[k] = hash;
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (auto &thread : pool)
            thread.join();
        for (uint64_t k = 0; k < blocks; ++k) {
            const uint64_t last = (k + 1) * block < cases ? (k + 1) * block : cases;
            printf("%s %llu %llu %016llx\n", OpName(op), static_cast<unsigned long long>(k * block),
                   static_cast<unsigned long long>(last - k * block), static_cast<unsigned long long>(hashes[k]));
        }
    }
    return 0;
}

int Compare(const char *path, int part, int parts)
{
    FILE *file = fopen(path, "r");
    if (file == nullptr) {
        fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    char name[32];
    unsigned long long first, count, hash;
    uint64_t cases = 0, failedBlocks = 0, blocks = 0;
    int line = 0;
    const auto begin = std::chrono::steady_clock::now();
    // Reading stops at the first line that does not parse into four fields. A name longer than 31
    // characters is split across fields and loses the line's alignment.
    while (fscanf(file, "%31s %llu %llu %llx", name, &first, &count, &hash) == 4) {
        if (line++ % parts != part)
            continue;
        const int op = OpByName(name);
        if (op < 0) {
            fprintf(stderr, "%s: unknown operation %s\n", path, name);
            return 2;
        }
        uint64_t own = 0;
        // The hash is rebuilt from the own results over the recorded index range, in the order
        // Expect used.
        for (uint64_t i = first; i < first + count; ++i)
            own = HashStep(own, OwnResult(op, MakeCase(op, i)));
        ++blocks;
        cases += count;
        if (own != hash) {
            ++failedBlocks;
            printf("MISMATCH %s cases %llu..%llu: the own results differ from the recorded ones\n", name, first,
                   first + count - 1);
        }
    }
    fclose(file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    printf("compared %llu cases in %llu blocks in %.1f s\n", static_cast<unsigned long long>(cases),
           static_cast<unsigned long long>(blocks), seconds);
    printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(blocks - failedBlocks),
           static_cast<unsigned long long>(failedBlocks));
    // An empty file, or a part that received no lines, counts as a failure and not a pass.
    return failedBlocks == 0 && blocks != 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: zek-softfloat check|expect|compare ... (see the source's head)\n");
        return 2;
    }
    const std::string mode = argv[1];
    std::vector<int> ops = ParseOps("all");
    // Defaults: every operation, 2^20 cases from index 0, blocks of 2^16, one thread, and the
    // whole file as one part.
    uint64_t cases = 1 << 20, start = 0, block = 1 << 16;
    int threads = 1, part = 0, parts = 1;
    const char *file = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given as the last argument, with no value after it, falls through to the error
        // branch.
        const bool hasValue = i + 1 < argc;
        if (arg == "--ops" && hasValue)
            ops = ParseOps(argv[++i]);
        else if (arg == "--cases" && hasValue)
            cases = strtoull(argv[++i], nullptr, 0);
        else if (arg == "--start" && hasValue)
            start = strtoull(argv[++i], nullptr, 0);
        else if (arg == "--block" && hasValue)
            block = strtoull(argv[++i], nullptr, 0);
        else if (arg == "--threads" && hasValue)
            threads = atoi(argv[++i]);
        else if (arg == "--part" && hasValue && sscanf(argv[i + 1], "%d/%d", &part, &parts) == 2 && parts > 0 &&
                 part >= 0 && part < parts)
            ++i;
        else if (mode == "compare" && file == nullptr && arg[0] != '-')
            file = argv[i];
        else {
            fprintf(stderr, "bad argument %s\n", arg.c_str());
            return 2;
        }
    }
    // A block of 0 would divide by zero in Expect's block count.
    if (threads < 1 || block == 0) {
        fprintf(stderr, "bad --threads or --block\n");
        return 2;
    }
    // Each mode reads only its own options: Check ignores --block, Expect ignores --start, and
    // Compare takes operations and counts from the file.
    if (mode == "check")
        return Check(ops, cases, start, threads);
    if (mode == "expect")
        return Expect(ops, cases, block, threads);
    if (mode == "compare" && file != nullptr)
        return Compare(file, part, parts);
    fprintf(stderr, "unknown mode or missing file\n");
    return 2;
}
