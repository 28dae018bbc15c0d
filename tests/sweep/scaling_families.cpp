// SCL and SCP: stores against the reference, the words beside Dest untouched.
// With integer operands the module takes its integer paths; the reference is
// then also given the same integers as singles (every 16-bit integer is one
// exactly and widens to the same double), so that it computes the double
// steps themselves.
#include <string.h>

#include "engine.h"
#include "families.h"
#include "random_values.h"

using zekref::Number;

namespace {

int OperandCount(int which)
{
    return which == zekref::kSCL ? 3 : 5;
}

const char *NameOf(int which)
{
    return which == zekref::kSCL ? "SCL" : "SCP";
}

// One call of SCL or SCP (`which`), against the reference: `operands(module,
// reference)` fills in what each is given; `describe()` lists the operands of
// a difference.
template <typename Operands, typename Describe>
void CheckScaling(Worker &w, int which, uint32_t destIsFloat, Operands operands, const char *wantIs,
                  Describe describe)
{
    const int count = OperandCount(which);
    GuardedDest guarded;
    uint32_t want = GuardedDest::kBefore;
    w.Check(
        [&] {
            Number forModule[5], forReference[5];
            operands(forModule, forReference);
            Operand ops[6];
            for (int k = 0; k < count; ++k)
                ops[k] = Op(forModule[k].value, forModule[k].isFloat);
            ops[count] = Op(0, destIsFloat);
            ops[count].address = guarded.dest();
            w.Call(which, count + 1, ops);
            if (which == zekref::kSCL)
                zekref::ComputeSCL(kNative, forReference[0], forReference[1], forReference[2], destIsFloat, &want);
            else
                zekref::ComputeSCP(kNative, forReference, destIsFloat, &want);
            return guarded.Holds(want);
        },
        [&] {
            return NameOf(which) + describe() + " dest isFloat " + Hex(destIsFloat) + ": got " +
                   Hex(*guarded.dest()) + ", " + wantIs + " " + Hex(want);
        });
}

// The same numbers for the module and the reference: the instruction's
// `count` operands (3 for SCL, 5 for SCP), no more.
auto Both(const Number *n, int count)
{
    return [n, count](Number *forModule, Number *forReference) {
        for (int k = 0; k < count; ++k)
            forModule[k] = forReference[k] = n[k];
    };
}

uint32_t SingleOfInteger(int32_t value)
{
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

// SCL or SCP with integer operands (each word's upper half the next
// operand's), against the reference's double steps.
void CheckIntegersAsSingles(Worker &w, int which, const int32_t *values, uint32_t destIsFloat)
{
    const int count = OperandCount(which);
    auto operands = [&](Number *forModule, Number *asSingles) {
        for (int k = 0; k < count; ++k) {
            forModule[k] = {static_cast<uint16_t>(values[k]) | (static_cast<uint32_t>(values[(k + 1) % count]) << 16),
                            0};
            asSingles[k] = {SingleOfInteger(values[k]), 1};
        }
    };
    CheckScaling(w, which, destIsFloat, operands, "the double steps give", [&] { return ListIntegers(values, count); });
}

} // namespace

void CheckScalingOfNumbers(Worker &w, int which, const Number *n, uint32_t destIsFloat)
{
    CheckScaling(w, which, destIsFloat, Both(n, OperandCount(which)), "want", [&] {
        std::string text;
        for (int k = 0; k < OperandCount(which); ++k)
            text += " " + Hex(n[k].value) + "/" + Hex(n[k].isFloat);
        return text;
    });
}

// ---- Integer operands with random upper halves, against the reference's own ---------
//
// Random words, a quarter of them edges; an integer Dest, a single for every
// fourth case.  SCL of the first three, SCP of all five.
void CheckScaleIntegers(Worker &w, const Domain &, uint64_t item)
{
    static const int32_t kEdges[] = {-32768, -32767, -10000, -5000, -4999, -3, -2, -1, 0,
                                     1,      2,      3,      4999,  5000,  10000, 20000, 32767};
    Random random{0x5C000000ull + item};
    for (int i = 0; i < 16384; ++i) {
        int32_t v[5];
        for (int32_t &x : v)
            x = random.Below(4) == 0 ? random.OneOf(kEdges) : random.Word();
        const uint32_t destIsFloat = random.Below(4) == 0 ? 1 : 0;
        Number n[5];
        for (int k = 0; k < 5; ++k)
            n[k] = {static_cast<uint16_t>(v[k]) | (static_cast<uint32_t>(random.Next()) << 16), 0};
        CheckScaling(w, zekref::kSCL, destIsFloat, Both(n, 3), "want", [&] {
            return " " + std::to_string(v[0]) + " x " + std::to_string(v[1]) + " / 10000 + " + std::to_string(v[2]);
        });
        CheckScaling(w, zekref::kSCP, destIsFloat, Both(n, 5), "want", [&] { return ListIntegers(v, 5); });
    }
}

// ---- SCL: every (Source, Rate) pair with a covering set of Offsets ------------------
//
// Offsets 0, +-1, 2, the extremes, mid values, and the offsets that cancel the
// scaled product to within one either way (values near 0, where the double
// steps lose the most relative to the result; the sign of the result flips
// there, so halves go away from zero both ways).  The half's residue,
// s * r mod 10000, is the product's own, so every pair brings every residue
// the pairs have together with every kind of offset.  An integer Dest for all
// of them, a single Dest for a subset.  Sources: all (full) or a sample of the
// limits, small values and random ones.
Domain SclSources(bool full)
{
    return EveryWordOrSample(full, {-32768, -32767, -10000, -5000, -3, -1, 0, 1, 2, 3, 5000, 9999, 10000, 32767},
                             0x5C100001, 16);
}

void CheckSCL(Worker &w, const Domain &domain, uint64_t item)
{
    static const int32_t kOffsets[] = {0, 1, -1, 2, 32767, -32768, 16384, -12345};
    const int32_t s = domain.values[item];
    for (int32_t r = -32768; r <= 32767; ++r) {
        for (int32_t o : kOffsets) {
            const int32_t values[3] = {s, r, o};
            CheckIntegersAsSingles(w, zekref::kSCL, values, 0);
            if (o >= -1 && o <= 1)
                CheckIntegersAsSingles(w, zekref::kSCL, values, 1);
        }
        const int32_t cancel = -(s * r / 10000);
        for (int32_t o = cancel - 1; o <= cancel + 1; ++o) {
            if (o < -32768 || o > 32767)
                continue;
            const int32_t values[3] = {s, r, o};
            CheckIntegersAsSingles(w, zekref::kSCL, values, 0);
            CheckIntegersAsSingles(w, zekref::kSCL, values, 1);
        }
    }
}

// ---- SCL: every Offset for (Source, Rate) pairs -------------------------------------
//
// The edges against each other, then random pairs (values: two per item).
Domain SclPairs(bool full)
{
    static const int32_t kEdges[] = {-32768, -32767, -10000, -5000, -1, 0, 1, 3, 5000, 10000, 20000, 32767};
    Domain domain;
    domain.full = full;
    domain.items = full ? 4096 : 24;
    for (int32_t s : kEdges)
        for (int32_t r : kEdges)
            domain.values.insert(domain.values.end(), {s, r});
    Random random{0x5C100002};
    while (domain.values.size() < 2 * domain.items) {
        const int32_t r = random.Word(); // the Rate is drawn first
        const int32_t s = random.Word();
        domain.values.insert(domain.values.end(), {s, r});
    }
    domain.values.resize(2 * domain.items);
    return domain;
}

void CheckSCLOffsets(Worker &w, const Domain &domain, uint64_t item)
{
    for (int32_t o = -32768; o <= 32767; ++o) {
        const int32_t values[3] = {domain.values[2 * item], domain.values[2 * item + 1], o};
        CheckIntegersAsSingles(w, zekref::kSCL, values, 0);
        CheckIntegersAsSingles(w, zekref::kSCL, values, 1);
    }
}

// ---- SCP: every Input for pairs of ranges ---------------------------------------------
//
// Input ranges (InputMin, InputMax) and scale ranges (ScaleMin, ScaleMax):
// converter ranges, engineering ranges, reversed and negative ones, spans of
// 1, 2, 3 and powers of two, the widest spans, equal limits.  Every pair
// (full) or a sixteenth of them; values: the four limits per item.
Domain ScpRangePairs(bool full)
{
    std::vector<std::pair<int32_t, int32_t>> inputs = {
        {0, 4095},     {0, 27648},  {4000, 20000}, {0, 32767},  {-27648, 27648}, {6242, 31208},
        {4095, 0},     {20000, 4000}, {-32768, 32767}, {32767, -32768}, {-32768, 0}, {-16384, 16384},
        {0, 1},        {0, 2},      {0, 3},        {1, 0},      {-1, 1},         {-3, 0},
        {100, 101},    {-7, -5},    {32766, 32767}, {-32768, -32765}, {7, 7},     {-32768, -32768}};
    for (int k = 2; k <= 14; ++k)
        inputs.emplace_back(-5, (1 << k) - 5);
    std::vector<std::pair<int32_t, int32_t>> scales = {
        {0, 100},   {0, 1000},   {0, 10000},  {0, 32767},  {-32768, 32767}, {32767, -32768},
        {100, 0},   {1000, 0},   {-100, 100}, {-1000, -10}, {-10, -7},      {-10, 9},
        {-10, 1},   {0, 1},      {0, 2},      {0, 3},       {0, -1},        {5, 3},
        {-50, 150}, {0, 27648},  {0, 4096},   {-32768, 0},  {20, 20},       {0, 0}};
    for (int k = 4; k <= 14; k += 5)
        scales.emplace_back(3, 3 + (1 << k));

    Domain domain;
    domain.full = full;
    for (size_t i = 0; i < inputs.size(); ++i)
        for (size_t j = 0; j < scales.size(); ++j)
            if (full || (i * scales.size() + j) % 16 == 0)
                domain.values.insert(domain.values.end(),
                                     {inputs[i].first, inputs[i].second, scales[j].first, scales[j].second});
    domain.items = domain.values.size() / 4;
    return domain;
}

void CheckSCPRanges(Worker &w, const Domain &domain, uint64_t item)
{
    const int32_t *limits = &domain.values[4 * item];
    for (int32_t x = -32768; x <= 32767; ++x) {
        const int32_t values[5] = {x, limits[0], limits[1], limits[2], limits[3]};
        CheckIntegersAsSingles(w, zekref::kSCP, values, 0);
        CheckIntegersAsSingles(w, zekref::kSCP, values, 1);
    }
}

// ---- SCP: random quintuples ----------------------------------------------------------
//
// Uniform words, edge values, and short spans and widths, where exact halves
// are common; an integer Output, a single one for every fourth.
Domain ScpRandomRuns(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 4096 : 64;
    return domain;
}

void CheckSCPRandom(Worker &w, const Domain &domain, uint64_t item)
{
    static const int32_t kEdges[] = {-32768, -32767, -27648, -10000, -2, -1, 0, 1, 2, 3,
                                     100,    1000,   4095,   10000,  27648, 32766, 32767};
    const int perItem = domain.full ? (1 << 20) : 16384;
    Random random{0x5C200000ull + item};
    auto word = [&] { return random.Below(4) == 0 ? random.OneOf(kEdges) : random.Word(); };
    auto near = [&](int32_t from) {
        const int32_t v = from + static_cast<int32_t>(random.Below(9)) - 4;
        return v < -32768 ? v + 65536 : v > 32767 ? v - 65536 : v;
    };
    for (int i = 0; i < perItem; ++i) {
        int32_t values[5] = {word(), word(), word(), word(), word()};
        const uint32_t shape = random.Below(8);
        if (shape == 1 || shape == 3)
            values[2] = near(values[1]); // short input span
        if (shape == 2 || shape == 3)
            values[4] = near(values[3]); // short scale width
        CheckIntegersAsSingles(w, zekref::kSCP, values, 0);
        if ((i & 3) == 0)
            CheckIntegersAsSingles(w, zekref::kSCP, values, 1);
    }
}
