// MUL and DIV with single sources: every single pattern against a few
// others, every pair of exponent fields over significands that reach the
// rounding cases, and every word against singles of every exponent; each
// call into a word Dest (the select bit varied) and into a single Dest.
#include "engine.h"
#include "families.h"
#include "random_values.h"

using zekref::Number;

namespace {

// MUL and DIV of a and b, and DIV of b by a, into both kinds of Dest.
void CheckBothWays(Worker &w, Number a, Number b, uint64_t key)
{
    for (uint32_t destIsFloat : {0u, 1u}) {
        const Preset preset = PresetFor(key + destIsFloat, (key >> 2 & 1) != 0);
        CheckMulDiv(w, a, b, destIsFloat, preset);
        CheckTwoOperandsDivideOnly(w, b, a, destIsFloat, preset);
    }
}

constexpr uint64_t kPatternsPerRun = 1 << 16;

} // namespace

// ---- Every single pattern (full), or some 400 000 spread over all of them --------------

Domain SinglePatternRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? (1ull << 32) / kPatternsPerRun : 6;
    return domain;
}

// Each pattern against 3.0, and against a single of moderate size or a word
// (by turns, new for every pattern).
void CheckSinglePatterns(Worker &w, const Domain &domain, uint64_t item)
{
    Random random{0x51A61E00ull + item};
    for (uint64_t i = 0; i < kPatternsPerRun; ++i) {
        const uint64_t index = item * kPatternsPerRun + i;
        const uint32_t bits = domain.full ? static_cast<uint32_t>(index) : static_cast<uint32_t>(index * 16411u);
        const Number pattern{bits, 1};
        const uint32_t moderate = (static_cast<uint32_t>(random.Next()) & 0x80FFFFFFu) |
                                  (97u + random.Below(60)) << 23;
        CheckBothWays(w, pattern, Number{0x40400000u, 1}, index);
        if (i % 2 == 0)
            CheckBothWays(w, pattern, Number{moderate, 1}, index);
        else
            CheckBothWays(w, pattern, Number{static_cast<uint32_t>(random.Next()), 0}, index);
    }
}

// ---- Every pair of exponent fields ----------------------------------------------

namespace {

// Fractions that give exact results, ties (one bit at each end), carries
// (all ones) and subnormal steps; then random ones.
const uint32_t kFractions[] = {0x000000u, 0x000001u, 0x000003u, 0x400000u, 0x7FFFFFu, 0x200001u, 0x555555u};

} // namespace

Domain ExponentPairs(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = 256 * 256;
    return domain;
}

// Both exponent fields (0 and 255 included) over every pair of the listed
// fractions and, in the full sweep, random ones; signs random.
void CheckExponentPairs(Worker &w, const Domain &domain, uint64_t item)
{
    Random random{0xE7F0000ull + item};
    const uint32_t fieldA = static_cast<uint32_t>(item >> 8);
    const uint32_t fieldB = static_cast<uint32_t>(item & 0xFF);
    const int listed = domain.full ? 7 : 5;
    const int extra = domain.full ? 8 : 1;
    for (int i = 0; i < listed + extra; ++i) {
        const uint32_t fractionA = i < listed ? kFractions[i] : static_cast<uint32_t>(random.Next()) & 0x7FFFFFu;
        for (int j = 0; j < listed + extra; ++j) {
            const uint32_t fractionB = j < listed ? kFractions[j] : static_cast<uint32_t>(random.Next()) & 0x7FFFFFu;
            const uint32_t signs = static_cast<uint32_t>(random.Next());
            const Number a{(signs & 0x80000000u) | fieldA << 23 | fractionA, 1};
            const Number b{(signs << 1 & 0x80000000u) | fieldB << 23 | fractionB, 1};
            for (uint32_t destIsFloat : {0u, 1u})
                CheckMulDiv(w, a, b, destIsFloat, PresetFor(signs, (signs & 4) != 0));
        }
    }
}

// ---- Every word against singles of every exponent --------------------------------

Domain WordsAgainstSingles(bool full)
{
    return EveryWordOrSample(full, {-32768, -32767, -3, -2, -1, 0, 1, 2, 3, 4, 7, 10, 255, 256, 32767}, 0x3A1D0001,
                             64);
}

// One word against a single of each exponent field (random fraction and
// sign), both orders.
void CheckWordsAgainstSingles(Worker &w, const Domain &domain, uint64_t item)
{
    const int32_t word = domain.values[item];
    Random random{0x30D0000ull + item};
    const Number number{static_cast<uint32_t>(word) | 0xC0DE0000u, 0};
    const uint32_t step = domain.full ? 1 : 5;
    for (uint32_t field = 0; field < 256; field += step) {
        const uint32_t bits = static_cast<uint32_t>(random.Next());
        const Number single{(bits & 0x807FFFFFu) | field << 23, 1};
        CheckBothWays(w, number, single, bits);
    }
}
