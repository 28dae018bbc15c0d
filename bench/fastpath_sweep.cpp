// Exhaustive proof that the integer paths of MUL, DIV and ABS give what the
// double computation gives.
//
// Every 16-bit integer is exactly a single, so the same pair of numbers can be
// passed twice to the same handler: once as integers (the integer path) and
// once as singles (the double path, which widens both to the same doubles).
// Both calls must leave identical controller data: the destination, the flags
// word, the math register and the fault word.  All 2^32 pairs for MUL and DIV,
// into an integer destination with the overflow-select bit clear and set and
// into a single destination; all 65536 sources for ABS into both.
//
// The number forms that read a double's fields as integers (TruncateToInt32,
// SingleBitsNearest, BeyondSingleRange, DoubleIsZero, DoubleIsNegative) are
// checked against their plain
// floating-point formulation: for every single widened to double (2^32), for
// every exponent of both signs with fraction patterns that set each bit
// position around the binary point, and for 2^28 random doubles.
//
// The handlers are the module's own sources compiled with the module's flags;
// the status block they see is this thread's, through the gate below.
//
//   zek-fastpath-sweep [--threads N] [--only forms,mul,div,abs]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <random>

#include "src/frame/math_status.h"
#include "src/frame/prologue.h"
#include "src/interface/host_interface.h"
#include "src/instructions/number_forms.h"
#include "src/table/handlers.h"

namespace {

alignas(16) thread_local uint16_t statusBlock[32];

} // namespace

// The gate of this program: every thread holds its own block, from its
// first call on.
thread_local uint16_t *heldStatusBlock = nullptr;

uint16_t *AcquireStatusBlockAtGate()
{
    heldStatusBlock = statusBlock;
    return heldStatusBlock;
}

int32_t FetchStatusBlockAndRun(GatedHandler handler, int32_t enable, int32_t operandCount, Operand *operands)
{
    AcquireStatusBlockAtGate();
    return handler(enable, operandCount, operands);
}

namespace {

struct Outcome {
    uint16_t block[16];
    uint32_t dest;
    bool operator==(const Outcome &other) const { return memcmp(this, &other, sizeof *this) == 0; }
};

uint32_t SingleBitsOf(int32_t n)
{
    const float single = static_cast<float>(n);
    uint32_t bits;
    memcpy(&bits, &single, sizeof bits);
    return bits;
}

// Preset words that show any bit a handler should not touch.
void Preset(bool wrap)
{
    for (int i = 0; i < 32; ++i)
        statusBlock[i] = static_cast<uint16_t>(0x5A30 + i);
    statusBlock[kStatusFlagsWord] = 0xA5AF;
    statusBlock[kStatusSelectWord] = static_cast<uint16_t>(wrap ? 0xFFFF : 0xFFFF & ~kSelectWrapBit);
    statusBlock[kStatusFaultWord] = 0x2222;
}

Outcome Run(InstructionHandler handler, Operand *operands, int count, bool wrap)
{
    Preset(wrap);
    uint32_t dest = 0xDEADBEEFu;
    operands[count - 1].address = &dest;
    handler(1, count, operands);
    Outcome outcome;
    memcpy(outcome.block, statusBlock, sizeof outcome.block);
    outcome.dest = dest;
    return outcome;
}

struct Tally {
    std::atomic<uint64_t> checked{0};
    std::atomic<uint64_t> mismatches{0};
    std::mutex printLock;
};

void Report(Tally *tally, const char *what, int32_t a, int32_t b, int destKind)
{
    if (tally->mismatches.fetch_add(1) < 20) {
        std::lock_guard<std::mutex> lock(tally->printLock);
        printf("MISMATCH %s a=%d b=%d dest=%s\n", what, a, b,
               destKind == 0 ? "word" : destKind == 1 ? "word+select" : "single");
    }
}

// Destination kinds: 0 integer, 1 integer with overflow-select, 2 single.
void SweepPairs(const char *what, InstructionHandler handler, unsigned threads, Tally *tally)
{
    std::atomic<int32_t> nextA{-32768};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            uint64_t checked = 0;
            for (int32_t a = nextA++; a <= 32767; a = nextA++) {
                const uint32_t singleA = SingleBitsOf(a);
                for (int32_t b = -32768; b <= 32767; ++b) {
                    const uint32_t singleB = SingleBitsOf(b);
                    for (int kind = 0; kind < 3; ++kind) {
                        const uint32_t destIsFloat = kind == 2 ? 1 : 0;
                        Operand integers[3] = {{static_cast<uint16_t>(a), nullptr, 0},
                                               {static_cast<uint16_t>(b), nullptr, 0},
                                               {0, nullptr, destIsFloat}};
                        Operand singles[3] = {{singleA, nullptr, 1},
                                              {singleB, nullptr, 1},
                                              {0, nullptr, destIsFloat}};
                        const Outcome fast = Run(handler, integers, 3, kind == 1);
                        const Outcome reference = Run(handler, singles, 3, kind == 1);
                        if (!(fast == reference))
                            Report(tally, what, a, b, kind);
                        ++checked;
                    }
                }
            }
            tally->checked += checked;
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}

void SweepABS(Tally *tally)
{
    for (int32_t a = -32768; a <= 32767; ++a) {
        for (int kind : {0, 2}) {
            const uint32_t destIsFloat = kind == 2 ? 1 : 0;
            Operand integer[2] = {{static_cast<uint16_t>(a), nullptr, 0}, {0, nullptr, destIsFloat}};
            Operand single[2] = {{SingleBitsOf(a), nullptr, 1}, {0, nullptr, destIsFloat}};
            const Outcome fast = Run(HandleABS, integer, 2, false);
            Outcome reference = Run(HandleABS, single, 2, false);
            // The one intended difference: the integer -32768 sets V, its
            // single does not; and into an integer Dest it stores itself.
            if (a == -32768) {
                reference.block[kStatusFlagsWord] =
                    static_cast<uint16_t>(reference.block[kStatusFlagsWord] | kFlagOverflow);
                if (kind == 0)
                    reference.dest = (reference.dest & 0xFFFF0000u) | 0x8000u;
            }
            if (!(fast == reference))
                Report(tally, "ABS", a, 0, kind);
            tally->checked++;
        }
    }
}

// The plain floating-point formulations of the number forms.
int32_t ReferenceTruncate(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0)
        return INT32_MAX;
    if (value <= -2147483649.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t ReferenceSingleBits(double value)
{
    if (value != value)
        return 0x7FC00000u;
    const float single = static_cast<float>(value);
    uint32_t bits;
    memcpy(&bits, &single, sizeof bits);
    return bits;
}

bool ReferenceBeyond(double value)
{
    const double limit = DoubleFromBits(0x47F00000026DCFC0ull);
    return value > limit || value < -limit;
}

bool CheckForm(Tally *tally, double value)
{
    const bool same = TruncateToInt32(value) == ReferenceTruncate(value) &&
                      SingleBitsNearest(value) == ReferenceSingleBits(value) &&
                      BeyondSingleRange(value) == ReferenceBeyond(value) &&
                      DoubleIsZero(value) == (value == 0.0) &&
                      DoubleIsNegative(value) == (value < 0.0);
    if (!same && tally->mismatches.fetch_add(1) < 20) {
        std::lock_guard<std::mutex> lock(tally->printLock);
        printf("MISMATCH forms %#llx\n", static_cast<unsigned long long>(BitsFromDouble(value)));
    }
    return same;
}

void SweepForms(unsigned threads, Tally *tally)
{
    // Every single, widened.
    std::atomic<uint32_t> nextHigh{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            uint64_t checked = 0;
            for (uint32_t high = nextHigh++; high < 65536; high = nextHigh++) {
                for (uint32_t low = 0; low < 65536; ++low) {
                    float single;
                    const uint32_t bits = high << 16 | low;
                    memcpy(&single, &bits, sizeof single);
                    CheckForm(tally, static_cast<double>(single));
                    ++checked;
                }
            }
            // Random doubles, a share per thread.
            std::mt19937_64 random(20240601u + t);
            for (uint64_t i = 0; i < (uint64_t{1} << 28) / threads; ++i) {
                CheckForm(tally, DoubleFromBits(random()));
                ++checked;
            }
            tally->checked += checked;
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    // Every exponent and sign, with each fraction bit set, cleared alone, or
    // set below a position.
    std::vector<uint64_t> fractions = {0, 0xFFFFFFFFFFFFFull, 0x8000000000000ull, 0x7FFFFFFFFFFFFull,
                                       0xFFFFF00000000ull, 0x00000FFFFFFFFull};
    for (int k = 0; k < 52; ++k) {
        fractions.push_back(uint64_t{1} << k);
        fractions.push_back((uint64_t{1} << k) - 1);
        fractions.push_back(0xFFFFFFFFFFFFFull & ~(uint64_t{1} << k));
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 64; ++i)
        fractions.push_back(random() & 0xFFFFFFFFFFFFFull);
    for (uint64_t sign : {uint64_t{0}, uint64_t{1} << 63})
        for (uint64_t exponent = 0; exponent < 2048; ++exponent)
            for (uint64_t fraction : fractions) {
                CheckForm(tally, DoubleFromBits(sign | exponent << 52 | fraction));
                tally->checked++;
            }
    // Around the limits of the conversions, value by value.
    for (double base : {2147483648.0, -2147483648.0, -2147483649.0, 2147483647.0, 1.0, -1.0, 0.5,
                        DoubleFromBits(0x47F00000026DCFC0ull)}) {
        uint64_t bits = BitsFromDouble(base);
        for (int64_t step = -1000; step <= 1000; ++step) {
            CheckForm(tally, DoubleFromBits(bits + static_cast<uint64_t>(step)));
            CheckForm(tally, -DoubleFromBits(bits + static_cast<uint64_t>(step)));
            tally->checked += 2;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    unsigned threads = 8;
    std::string only = "forms,mul,div,abs";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            fprintf(stderr, "usage: %s [--threads N] [--only forms,mul,div,abs]\n", argv[0]);
            return 2;
        }
    }
    int failures = 0;
    auto sweep = [&](const char *name, auto body) {
        if (only.find(name) == std::string::npos)
            return;
        Tally tally;
        const auto start = std::chrono::steady_clock::now();
        body(&tally);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("%s: %llu cases compared, %llu mismatches (%.0f s)\n", name,
               static_cast<unsigned long long>(tally.checked.load()),
               static_cast<unsigned long long>(tally.mismatches.load()), seconds);
        fflush(stdout);
        if (tally.mismatches != 0)
            failures++;
    };
    sweep("forms", [&](Tally *tally) { SweepForms(threads, tally); });
    sweep("abs", [&](Tally *tally) { SweepABS(tally); });
    sweep("mul", [&](Tally *tally) { SweepPairs("MUL", HandleMUL, threads, tally); });
    sweep("div", [&](Tally *tally) { SweepPairs("DIV", HandleDIV, threads, tally); });
    return failures == 0 ? 0 : 1;
}
