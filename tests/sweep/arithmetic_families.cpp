// MUL, DIV, DDV and ABS against the reference's computing steps, with the
// whole status block and Dest compared; DIV and DDV also against closed forms.
#include <string.h>

#include "engine.h"
#include "families.h"
#include "random_values.h"

using zekref::Number;
using zekref::StatusWords;

namespace {

// Integer operands of a word in the low half, the upper half set apart.
uint32_t Low(int32_t word, uint32_t upper)
{
    return static_cast<uint16_t>(word) | upper;
}

} // namespace

// ---- MUL and DIV: each first operand against every second ---------------------------
//
// The sample's first operands: limits, small values, and values whose products
// and quotients sit at the 16-bit edges; then random words up to 256.
Domain FirstOperands(bool full)
{
    return EveryWordOrSample(full,
                             {-32768, -32767, -32766, -16385, -16384, -256, -255, -182, -181, -7, -5, -3, -2, -1,
                              0,      1,      2,      3,      5,      7,    181,  182,  255,  256, 16383, 16384,
                              32766,  32767},
                             0x5EED0001, 256);
}

namespace {

using TwoOperandStep = void (*)(const zekref::Build &, Number, Number, uint32_t, StatusWords *, uint32_t *);

// One call of MUL or DIV (`which`, computed by the reference's `step`).
void CheckTwoOperands(Worker &w, const char *what, int which, TwoOperandStep step, Number a, Number b,
                      uint32_t destIsFloat, const Preset &preset)
{
    Operand ops[3] = {Op(a.value, a.isFloat), Op(b.value, b.isFloat), Op(0, destIsFloat)};
    w.Arith(what, which, ops, 3, 2, preset,
            [&](StatusWords *s, uint32_t *d) { step(kNative, a, b, destIsFloat, s, d); });
}

// Integer operands into a word Dest, a word Dest under the wrap select bit,
// and a single Dest.
void CheckIntoEachDest(Worker &w, const char *what, int which, TwoOperandStep step, uint32_t va, uint32_t vb,
                       uint64_t presetKey)
{
    for (int variant = 0; variant < 3; ++variant)
        CheckTwoOperands(w, what, which, step, {va, 0}, {vb, 0}, variant == 2 ? 1 : 0,
                         PresetFor(presetKey, variant == 1));
}

} // namespace

void CheckMulDiv(Worker &w, Number a, Number b, uint32_t destIsFloat, const Preset &preset)
{
    CheckTwoOperands(w, "MUL", zekref::kMUL, zekref::ComputeMUL, a, b, destIsFloat, preset);
    CheckTwoOperands(w, "DIV", zekref::kDIV, zekref::ComputeDIV, a, b, destIsFloat, preset);
}

void CheckTwoOperandsDivideOnly(Worker &w, Number a, Number b, uint32_t destIsFloat, const Preset &preset)
{
    CheckTwoOperands(w, "DIV", zekref::kDIV, zekref::ComputeDIV, a, b, destIsFloat, preset);
}

// The second operand's upper half carries the first's (MUL); Dest a word, a
// word under the wrap select bit, and a single.
void CheckMUL(Worker &w, const Domain &domain, uint64_t item)
{
    const int32_t a = domain.values[item];
    for (int32_t b = -32768; b <= 32767; ++b) {
        const uint32_t va = Low(a, static_cast<uint32_t>(b) << 16);
        const uint32_t vb = Low(b, 0);
        CheckIntoEachDest(w, "MUL", zekref::kMUL, zekref::ComputeMUL, va, vb,
                          static_cast<uint64_t>(a) * 65536 + static_cast<uint16_t>(b));
    }
}

// As MUL, the divisor's upper half all ones (ignored); then, away from the
// limits, the stored word against the quotient rounded to nearest with an
// exact half toward +infinity.
void CheckDIV(Worker &w, const Domain &domain, uint64_t item)
{
    const int32_t a = domain.values[item];
    for (int32_t b = -32768; b <= 32767; ++b) {
        const uint32_t va = Low(a, 0);
        const uint32_t vb = Low(b, 0xFFFF0000u);
        CheckIntoEachDest(w, "DIV", zekref::kDIV, zekref::ComputeDIV, va, vb,
                          static_cast<uint64_t>(b) * 65536 + static_cast<uint16_t>(a));
        if (b < -1 || b > 1) {
            const int64_t nearest = zekref::NearestHalfUp(a, b);
            uint32_t d = 0;
            w.Check(
                [&] {
                    StatusWords s = PresetFor(0, false).status;
                    zekref::ComputeDIV(kNative, {va, 0}, {vb, 0}, 0, &s, &d);
                    return static_cast<int16_t>(d & 0xFFFF) == nearest;
                },
                [&] {
                    return "DIV " + std::to_string(a) + " / " + std::to_string(b) + ": the step list gives " +
                           std::to_string(static_cast<int16_t>(d & 0xFFFF)) + ", nearest (half up) is " +
                           std::to_string(nearest);
                });
        }
    }
}

// ---- DDV: every divisor over dense dividends ---------------------------------------

Domain EveryWord(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = 65536;
    return domain;
}

namespace {

// Dividends for one divisor: every small value, every limit, the quotient
// limits and the halves around them for this divisor, and random values.
std::vector<int32_t> DDVDividends(int32_t s, bool full)
{
    std::vector<int32_t> out;
    const int32_t smallLimit = full ? 65536 : 512;
    for (int32_t m = -smallLimit; m <= smallLimit; ++m)
        out.push_back(m);
    const int64_t edges[] = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2, INT32_MAX, INT32_MAX - 1, INT32_MAX - 2,
                             65535,     65536,         65537,         -65535,    -65536,        -65537,
                             98303,     -98303,        98305,         -98305,    327665,        -327665,
                             1000000,   -1000000,      100000,        -100000};
    for (int64_t e : edges)
        out.push_back(static_cast<int32_t>(e));
    const int64_t as = s < 0 ? -static_cast<int64_t>(s) : s;
    for (int64_t k : {-32769, -32768, -32767, -32766, -16384, -2, -1, 1, 2, 16384, 32766, 32767, 32768, 32769}) {
        for (int64_t d : {int64_t{0}, int64_t{1}, int64_t{-1}, as / 2, -(as / 2), as / 2 + 1, -(as / 2 + 1),
                          as - 1, -(as - 1), (as + 1) / 2, -((as + 1) / 2)}) {
            const int64_t m = k * s + d;
            if (m >= INT32_MIN && m <= INT32_MAX)
                out.push_back(static_cast<int32_t>(m));
        }
    }
    Random random{0xDD0000ull + static_cast<uint16_t>(s)};
    const int randomCount = full ? 2048 : 64;
    for (int i = 0; i < randomCount; ++i)
        out.push_back(static_cast<int32_t>(static_cast<uint32_t>(random.Next())));
    return out;
}

} // namespace

// The dividend in the math register, Source's upper half and isFloat set
// (neither consulted); away from the quotient limits, the stored word against
// the quotient rounded to nearest with halves away from zero.
void CheckDDV(Worker &w, const Domain &domain, uint64_t item)
{
    const int32_t s = static_cast<int32_t>(item) - 32768;
    const uint32_t vs = Low(s, 0xABCD0000u);
    for (int32_t m : DDVDividends(s, domain.full)) {
        Operand ops[2] = {Op(vs, 1), Op(0, 1)};
        Preset preset = PresetFor(static_cast<uint32_t>(m) ^ item, false);
        preset.status.mr6 = static_cast<uint16_t>(static_cast<uint32_t>(m) & 0xFFFF);
        preset.status.mr7 = static_cast<uint16_t>(static_cast<uint32_t>(m) >> 16);
        w.Arith("DDV", zekref::kDDV, ops, 2, 1, preset, [&](StatusWords *st, uint32_t *d) {
            IntoLowHalf(d, [&](uint16_t *word) { zekref::ComputeDDV(vs, st, word); });
        });
        if (s == 0)
            continue;
        const int64_t q = static_cast<int64_t>(m) / s;
        if (q < -32767 || q > 32766)
            continue;
        const int64_t nearest = zekref::NearestHalfAway(m, s);
        uint16_t word = 0;
        w.Check(
            [&] {
                StatusWords st = preset.status;
                zekref::ComputeDDV(vs, &st, &word);
                return static_cast<int16_t>(word) == nearest;
            },
            [&] {
                return "DDV " + std::to_string(m) + " / " + std::to_string(s) + ": the step list gives " +
                       std::to_string(static_cast<int16_t>(word)) + ", nearest (half away) is " +
                       std::to_string(nearest);
            });
    }
}

// ---- ABS: every integer source, then single sources ---------------------------------
//
// Items below 65536 are the integer sources, into both kinds of Dest; each
// item after them is a run of single patterns: every bit pattern (full), or a
// stride through them.
namespace {
constexpr uint64_t kIntegerSources = 65536;
constexpr uint64_t kPatternsPerItem = 1 << 16;
} // namespace

Domain AbsSources(bool full)
{
    Domain domain;
    domain.full = full;
    const uint64_t patterns = full ? (1ull << 32) : (1ull << 22);
    domain.items = kIntegerSources + (patterns + kPatternsPerItem - 1) / kPatternsPerItem;
    return domain;
}

void CheckABS(Worker &w, const Domain &domain, uint64_t item)
{
    if (item < kIntegerSources) {
        const uint32_t v = static_cast<uint32_t>(item) | static_cast<uint32_t>(item * 0x10001u) << 16;
        for (uint32_t destIsFloat : {0u, 1u}) {
            Operand ops[2] = {Op(v, 0), Op(0, destIsFloat)};
            w.Arith("ABS", zekref::kABS, ops, 2, 1, PresetFor(item, false), [&](StatusWords *s, uint32_t *d) {
                zekref::ComputeABS(kNative, {v, 0}, destIsFloat, s, d);
            });
        }
        return;
    }
    const uint64_t run = item - kIntegerSources;
    for (uint64_t i = 0; i < kPatternsPerItem; ++i) {
        const uint64_t index = run * kPatternsPerItem + i;
        const uint32_t bits = domain.full ? static_cast<uint32_t>(index) : static_cast<uint32_t>(index * 1021u);
        for (uint32_t destIsFloat : {0u, 0x100u}) {
            Operand ops[2] = {Op(bits, 0x80000000u), Op(0, destIsFloat)};
            w.Arith("ABS", zekref::kABS, ops, 2, 1, PresetFor(index, false), [&](StatusWords *s, uint32_t *d) {
                zekref::ComputeABS(kNative, {bits, 0x80000000u}, destIsFloat, s, d);
            });
        }
    }
}

// ---- Singles and mixed operands for the double paths of MUL, DIV, SCL, SCP ---------

Domain RandomRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 4096 : 256;
    return domain;
}

// Five operands, each a random word (a third) or an interesting single; MUL
// and DIV of the first two, SCL of the first three, SCP of all five.
void CheckFloats(Worker &w, const Domain &, uint64_t item)
{
    Random random{0xF10A7000ull + item};
    for (int i = 0; i < 16384; ++i) {
        Number n[5];
        for (Number &x : n)
            x = random.Below(3) == 0 ? Number{static_cast<uint32_t>(random.Next()), 0}
                                     : Number{InterestingSingle(&random), 1};
        const uint32_t destIsFloat = random.Below(2);
        const bool wrap = random.Below(2) != 0;
        const Preset preset = PresetFor(random.Next(), wrap);
        CheckTwoOperands(w, "MUL", zekref::kMUL, zekref::ComputeMUL, n[0], n[1], destIsFloat, preset);
        CheckTwoOperands(w, "DIV", zekref::kDIV, zekref::ComputeDIV, n[0], n[1], destIsFloat, preset);
        CheckScalingOfNumbers(w, zekref::kSCL, n, destIsFloat);
        CheckScalingOfNumbers(w, zekref::kSCP, n, destIsFloat);
    }
}
