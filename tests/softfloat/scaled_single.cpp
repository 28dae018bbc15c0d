// ScaledSingleOfOperands and ScaledWordOfOperands (SCP from finite
// operands into a single or a word) against the double steps: wherever
// they decide, the same single and the same word; natively, the double
// steps' error within the bound the decision rests on.  First the divisor's
// inverse for every top.
//
// The double steps are the processor's (x86-64, SSE2) natively and the
// module's own operations elsewhere.  Families, each drawn at random:
//   random    singles (now and then 16-bit integers and zeros) whose groups
//             lie 0 to 8 binary places apart
//   exact     small whole and halved limits, Input at simple fractions of
//             the range: exact values
//   midpoint  the value stepped across a boundary between two singles
//             (a midpoint) in steps finer than the error bound, so that the
//             decision turns on both sides of it; exact ties among them
//   cancel    Input near base = InputMin - k ScaleMin: the value small
//             beside ScaleMin and the InputMin term, near zero and near
//             powers of two (the boundary under one lies closer)
//   apart     groups exactly 6 and 7 places apart (the alignment's limit)
//   edges     subnormal singles, results at the bottom of the normal
//             singles and at the overflow boundary, signed zeros, equal
//             limits (the steps' guards), Input at InputMin
//
//   zek-scaled-single [--cases N]   N cases a family (default 1000000)
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "src/instructions/scale/round_to_word.h"
#include "src/instructions/scale/scaled_single.h"

namespace {

struct Case {
    Operand operands[6];
};

Operand Single(uint32_t bits)
{
    return Operand{bits, nullptr, 1u};
}

Operand Word(int32_t word)
{
    return Operand{static_cast<uint32_t>(word) & 0xFFFFu, nullptr, 0u};
}

uint32_t SingleOf(bool negative, uint32_t significand, int32_t exponent)
{
    // significand in [2^23, 2^24), the value significand x 2^exponent.
    const int32_t field = exponent + 150;
    if (field <= 0 || field >= 255)
        return negative ? kSingleSignBit : 0u;
    return (negative ? kSingleSignBit : 0u) | static_cast<uint32_t>(field) << 23 | (significand & 0x7FFFFFu);
}

// The double an operand widens to, as bits.
uint64_t Widened(const Operand &operand)
{
    if (operand.isFloat != 0)
        return soft_double::OfSingle(operand.value);
    return soft_double::OfInteger(static_cast<int16_t>(operand.value & 0xFFFFu));
}

// The double steps, as the instruction describes them, and the single;
// natively the double result too.
uint32_t DoubleSteps(const Case &c, double *value)
{
#if defined(__x86_64__)
    double v[5];
    for (int i = 0; i < 5; ++i) {
        const uint64_t bits = Widened(c.operands[i]);
        memcpy(&v[i], &bits, 8);
    }
    double result;
    const double width = v[4] - v[3];
    if (width == 0.0) {
        result = v[3];
    } else {
        const double k = (v[2] - v[1]) / width;
        if (k == 0.0) {
            result = v[3];
        } else {
            double base = v[1];
            if (v[3] != 0.0 || !std::isfinite(k) || v[1] == 0.0)
                base = v[1] - k * v[3];
            result = (v[0] - base) / k;
        }
    }
    *value = result;
    const float single = static_cast<float>(result);
    uint32_t bits;
    memcpy(&bits, &single, 4);
    if (std::isnan(single))
        bits = kSingleDefaultNaN;
    return bits;
#else
    uint64_t v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = Widened(c.operands[i]);
    auto zero = [](uint64_t bits) { return (bits & ~kDoubleSignBit) == 0; };
    uint64_t result;
    const uint64_t width = soft_double::Difference(v[4], v[3]);
    if (zero(width)) {
        result = v[3];
    } else {
        const uint64_t k = soft_double::Quotient(soft_double::Difference(v[2], v[1]), width);
        if (zero(k)) {
            result = v[3];
        } else {
            uint64_t base = v[1];
            const bool finite = (k & ~kDoubleSignBit) < kDoubleInfinityBits;
            if (!zero(v[3]) || !finite || zero(v[1]))
                base = soft_double::Difference(v[1], soft_double::Product(k, v[3]));
            result = soft_double::Quotient(soft_double::Difference(v[0], base), k);
        }
    }
    *value = DoubleFromBits(result);
    return SingleBitsNearest(DoubleFromBits(result));
#endif
}

#if defined(__x86_64__)
// |v - value| over the error bound the decision rests on, both in units of
// 2^ey / |S| and worked out exactly (value = (Y0 S + D W) / S 2^ey); -1
// where v's last place lies too far from 2^ey for 128 bits.
double ErrorRatio(const Case &c, double v)
{
    // Each operand as m 2^e, m odd (or 0); each group in units of its lowest e.
    __int128 m[5];
    int e[5];
    for (int i = 0; i < 5; ++i) {
        const uint64_t bits = Widened(c.operands[i]);
        double w;
        memcpy(&w, &bits, 8);
        int exponent = 0;
        int64_t whole = static_cast<int64_t>(std::ldexp(std::frexp(w, &exponent), 53));
        exponent -= 53;
        while (whole != 0 && whole % 2 == 0) {
            whole /= 2;
            exponent += 1;
        }
        m[i] = whole;
        e[i] = whole != 0 ? exponent : 100000;
    }
    const int lowX = std::min(e[0], std::min(e[1], e[2])), lowY = std::min(e[3], e[4]);
    __int128 a[5];
    for (int i = 0; i < 5; ++i)
        a[i] = m[i] == 0 ? 0 : m[i] << (e[i] - (i < 3 ? lowX : lowY));
    auto abs128 = [](__int128 z) { return z < 0 ? -z : z; };
    const __int128 span = a[2] - a[1], width = a[4] - a[3], moved = a[0] - a[1];
    const __int128 numerator = a[3] * span + moved * width;
    const __int128 terms = 3 * abs128(numerator) + 3 * abs128(a[3] * span) + abs128(a[1] * width);
    const long double bound = std::ldexp(static_cast<long double>(terms), -53);
    int ev;
    const double fraction = std::frexp(v, &ev);
    const __int128 mv = static_cast<int64_t>(std::ldexp(fraction, 53));
    const int shift = ev - 53 - lowY;
    long double error;
    if (shift >= 0) {
        if (shift > 40)
            return -1;
        error = static_cast<long double>(abs128((mv * span << shift) - numerator));
    } else {
        if (-shift > 60)
            return -1;
        error = std::ldexp(static_cast<long double>(abs128(mv * span - (numerator << -shift))), shift);
    }
    return static_cast<double>(error / bound);
}
#endif

struct Tally {
    long cases = 0, decided = 0, words = 0, failures = 0, turns = 0;
    double worstRatio = 0; // of the error to its bound, natively
};

void PrintCase(const Case &c)
{
    for (int i = 0; i < 5; ++i)
        printf(" %c%08x", c.operands[i].isFloat != 0 ? 'f' : 'i', c.operands[i].value);
}

// Checks one case into a single and into a word; returns whether the single
// was decided.
bool Check(const Case &c, Tally *tally)
{
    uint32_t bits = 0, word = 0;
    const bool decided = ScaledSingleOfOperands(c.operands, &bits);
    const bool wordDecided = ScaledWordOfOperands(c.operands, &word);
    ++tally->cases;
    if (!decided && !wordDecided)
        return false;
    double value;
    const uint32_t expected = DoubleSteps(c, &value);
    if (wordDecided) {
        ++tally->words;
        const uint32_t expectedWord = RoundToWord(value);
        if (word != expectedWord && ++tally->failures <= 10) {
            printf("FAIL");
            PrintCase(c);
            printf(": word %04x, the double steps %04x\n", word, expectedWord);
        }
    }
    if (!decided)
        return false;
    ++tally->decided;
#if defined(__x86_64__)
    const double ratio = ErrorRatio(c, value);
    if (ratio > tally->worstRatio)
        tally->worstRatio = ratio;
    if (ratio >= 1.0 && ++tally->failures <= 10) {
        printf("FAIL the error is %.3f of its bound:", ratio);
        PrintCase(c);
        printf("\n");
    }
#endif
    if (bits != expected && ++tally->failures <= 10) {
        printf("FAIL");
        PrintCase(c);
        printf(": %08x, the double steps %08x\n", bits, expected);
    }
    return true;
}

struct Draw {
    std::mt19937_64 random;
    uint64_t Next() { return random(); }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random() % n); }
    bool Coin() { return (random() & 1u) != 0; }
    // A significand in [2^23, 2^24), now and then with a long run of zeros.
    uint32_t Significand()
    {
        uint32_t s = static_cast<uint32_t>(random()) & 0xFFFFFFu;
        if (Below(4) == 0)
            s &= ~((1u << Below(24)) - 1u);
        return s | 0x800000u;
    }
    Operand SingleNear(int32_t exponent)
    {
        return Single(SingleOf(Coin(), Significand(), exponent));
    }
};

// A group of operands at `base` and 0 .. spread places above it.
Operand Member(Draw &draw, int32_t base, uint32_t spread)
{
    const uint32_t pick = draw.Below(32);
    if (pick == 0)
        return Single(draw.Coin() ? kSingleSignBit : 0u);
    if (pick == 1)
        return Word(static_cast<int16_t>(draw.Next()));
    return draw.SingleNear(base + static_cast<int32_t>(draw.Below(spread + 1)));
}

void RandomFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(120)) - 80;
        const int32_t ey = static_cast<int32_t>(draw.Below(120)) - 80;
        for (int j = 0; j < 3; ++j)
            c.operands[j] = Member(draw, ex, 8);
        for (int j = 3; j < 5; ++j)
            c.operands[j] = Member(draw, ey, 8);
        Check(c, tally);
    }
}

// A whole or halved number times 2^scale as a single.
Operand Whole(int32_t value, int32_t scale)
{
    if (value == 0)
        return Single(0u);
    const uint32_t magnitude = Magnitude(value);
    const int shift = __builtin_clz(magnitude) - 8;
    return Single(SingleOf(value < 0, magnitude << shift, scale - shift));
}

void ExactFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const int32_t sx = static_cast<int32_t>(draw.Below(40)) - 20, sy = static_cast<int32_t>(draw.Below(40)) - 20;
        const int32_t x0 = static_cast<int32_t>(draw.Below(20001)) - 10000;
        const int32_t parts = 1 + static_cast<int32_t>(draw.Below(16));
        const int32_t span = parts * (1 + static_cast<int32_t>(draw.Below(2000))) * (draw.Coin() ? 1 : -1);
        const int32_t at = static_cast<int32_t>(draw.Below(static_cast<uint32_t>(3 * parts + 1))) - parts;
        const int32_t y0 = static_cast<int32_t>(draw.Below(20001)) - 10000;
        const int32_t y1 = static_cast<int32_t>(draw.Below(20001)) - 10000;
        c.operands[0] = Whole(x0 + span / parts * at, sx);
        c.operands[1] = Whole(x0, sx);
        c.operands[2] = Whole(x0 + span, sx);
        c.operands[3] = Whole(y0, sy);
        c.operands[4] = Whole(y1, sy);
        if (draw.Below(8) == 0)
            c.operands[draw.Below(5)] = Word(static_cast<int16_t>(draw.Below(2001)) - 1000);
        Check(c, tally);
    }
}

// Steps Input one unit at a time across a target; counts the decision's turns.
void Window(const Case &start, int32_t ex, int32_t center, int32_t reach, Tally *tally)
{
    bool previous = false;
    for (int32_t j = -reach; j <= reach; ++j) {
        const int64_t x = static_cast<int64_t>(center) + j;
        if (x <= -(int64_t{1} << 24) || x >= (int64_t{1} << 24))
            continue;
        Case c = start;
        c.operands[0] = Whole(static_cast<int32_t>(x), ex);
        const bool decided = Check(c, tally);
        if (j > -reach && decided != previous)
            ++tally->turns;
        previous = decided;
    }
}

// ScaleMin Y0 2^ey and ScaleMax w = 1 .. 6 units away, InputMin 0 or a
// single of Input's exponent, InputMax 2^0 .. 2^6 times as large: the value
// Y0 + (X - X0) w / S moves by w / S units of 2^ey (as little as 2^-29) a
// unit of Input.  Input is aimed at the midpoint nearest to where a random
// Input puts the value (a half unit past a whole one, ScaleMin's binade),
// and stepped across it.  InputMax 2^23 2^k, InputMin 0 and w = 1, 2, 4
// make the midpoint an exact tie.
void MidpointFamily(Draw &draw, long cases, Tally *tally)
{
    const int32_t reach = 48;
    for (long i = 0; i < cases; i += 2 * reach + 1) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(100)) - 60;
        const int32_t ey = static_cast<int32_t>(draw.Below(100)) - 60;
        const bool tie = draw.Below(4) == 0;
        const bool negative = draw.Coin();
        const uint32_t y0 = draw.Significand();
        const int32_t w = tie ? 1 << draw.Below(3) : 1 + static_cast<int32_t>(draw.Below(6));
        if (y0 + static_cast<uint32_t>(w) >= (1u << 24))
            continue;
        c.operands[3] = Single(SingleOf(negative, y0, ey));
        c.operands[4] = Single(SingleOf(negative, y0 + static_cast<uint32_t>(w), ey));
        const int32_t k = static_cast<int32_t>(draw.Below(tie ? 3 : 7));
        const int32_t x0 = tie || draw.Coin() ? 0 : static_cast<int32_t>(draw.Below(1u << 22)) - (1 << 21);
        const uint32_t x1 = tie ? 0x800000u : draw.Significand();
        c.operands[1] = Whole(x0, ex);
        c.operands[2] = Single(SingleOf(false, x1, ex + k));
        const double span = std::ldexp(static_cast<double>(x1), k) - x0;
        const double guess = static_cast<double>(0x800000u + draw.Below(0x800000u));
        const double moved = (guess - x0) * w / span; // units of the value past ScaleMin
        const double aim = x0 + (std::floor(moved) + 0.5) * span / w;
        if (!(aim > 0x800000 + reach && aim < 0x1000000 - reach))
            continue;
        Window(c, ex, static_cast<int32_t>(std::llround(aim)), reach, tally);
    }
}

// Input near the line's zero: ScaleMin large beside the value, base large
// beside Input - base.
void CancelFamily(Draw &draw, long cases, Tally *tally)
{
    const int32_t reach = 16;
    for (long i = 0; i < cases; i += 2 * reach + 1) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(100)) - 60;
        const int32_t ey = static_cast<int32_t>(draw.Below(100)) - 60;
        c.operands[1] = draw.SingleNear(ex + static_cast<int32_t>(draw.Below(4)));
        c.operands[2] = draw.SingleNear(ex + static_cast<int32_t>(draw.Below(4)));
        c.operands[3] = draw.SingleNear(ey + static_cast<int32_t>(draw.Below(4)));
        c.operands[4] = draw.SingleNear(ey + static_cast<int32_t>(draw.Below(4)));
        // The zero of the line, x = x0 - y0 (x1 - x0) / (y1 - y0), in units of 2^ex.
        double v[5];
        for (int j = 1; j < 5; ++j) {
            const uint64_t bits = Widened(c.operands[j]);
            memcpy(&v[j], &bits, 8);
        }
        if (v[4] == v[3] || v[2] == v[1])
            continue;
        double aim = std::ldexp(v[1] - v[3] * (v[2] - v[1]) / (v[4] - v[3]), -ex);
        if (draw.Coin()) {
            // Half the time at a power of two m steps of Input away from the
            // zero, where the boundary below lies half as far as above.
            const double slope = std::ldexp((v[4] - v[3]) / (v[2] - v[1]), ex); // value per unit of Input
            const double away = slope * static_cast<double>(1 + draw.Below(1u << 20));
            int exponent;
            std::frexp(away, &exponent);
            aim += std::ldexp(away < 0 ? -1.0 : 1.0, exponent - 1) / slope;
        }
        if (!(std::fabs(aim) < 16000000.0))
            continue;
        Window(c, ex, static_cast<int32_t>(std::llround(aim)), reach, tally);
    }
}

void ApartFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const int32_t ex = static_cast<int32_t>(draw.Below(100)) - 60;
        const int32_t ey = static_cast<int32_t>(draw.Below(100)) - 60;
        for (int j = 0; j < 5; ++j)
            c.operands[j] = draw.SingleNear(j < 3 ? ex : ey);
        // One operand of a group (or both of the scale limits' ends) 6 or 7 places up.
        const int32_t far = 6 + static_cast<int32_t>(draw.Below(2));
        const uint32_t which = draw.Below(5);
        c.operands[which] = draw.SingleNear((which < 3 ? ex : ey) + far);
        if (draw.Coin())
            c.operands[(which + 1) % 5] = draw.SingleNear(((which + 1) % 5 < 3 ? ex : ey) - far + 6);
        Check(c, tally);
    }
}

void EdgesFamily(Draw &draw, long cases, Tally *tally)
{
    for (long i = 0; i < cases; ++i) {
        Case c;
        const uint32_t kind = draw.Below(6);
        int32_t ex = static_cast<int32_t>(draw.Below(60)) - 30;
        int32_t ey = static_cast<int32_t>(draw.Below(60)) - 30;
        if (kind == 0)
            ex = -149 - static_cast<int32_t>(draw.Below(8)); // subnormal inputs
        if (kind == 1)
            ey = -149 - static_cast<int32_t>(draw.Below(8)); // subnormal scale limits
        if (kind == 2)
            ey = -150 + static_cast<int32_t>(draw.Below(12)); // results about 2^-126
        if (kind == 3)
            ey = 98 + static_cast<int32_t>(draw.Below(8)); // results about 2^128
        for (int j = 0; j < 5; ++j) {
            const int32_t e = (j < 3 ? ex : ey) + static_cast<int32_t>(draw.Below(4));
            if (e < -149) {
                // A subnormal single: its fraction alone.
                c.operands[j] = Single((draw.Coin() ? kSingleSignBit : 0u) |
                                       (draw.Significand() >> static_cast<uint32_t>(-149 - e + 1)));
            } else if (e > 104) {
                c.operands[j] = Single(SingleOf(draw.Coin(), draw.Significand(), 104));
            } else {
                c.operands[j] = draw.SingleNear(e);
            }
        }
        if (kind == 4) {
            // Zeros of either sign, equal limits, Input at InputMin.
            const uint32_t pick = draw.Below(6);
            if (pick == 0)
                c.operands[2] = c.operands[1];
            if (pick == 1)
                c.operands[4] = c.operands[3];
            if (pick == 2)
                c.operands[0] = c.operands[1];
            for (int j = 0; j < 5; ++j)
                if (draw.Below(3) == 0)
                    c.operands[j] = Single(draw.Coin() ? kSingleSignBit : 0u);
        }
        if (kind == 5) {
            // ScaleMax just below the overflow: values about 2^128 and beyond.
            c.operands[3] = Single(draw.Coin() ? 0u : SingleOf(false, draw.Significand(), 104));
            c.operands[4] = Single(0x7F7FFFFFu - draw.Below(64));
            c.operands[1] = Single(0u);
            c.operands[2] = Whole(1 << 10, 0);
            c.operands[0] = Whole((1 << 10) + static_cast<int32_t>(draw.Below(8)), 0);
        }
        Check(c, tally);
    }
}

} // namespace

int main(int argc, char **argv)
{
    long cases = 1000000;
    if (argc == 3 && strcmp(argv[1], "--cases") == 0)
        cases = atol(argv[2]);
    else if (argc != 1) {
        fprintf(stderr, "usage: zek-scaled-single [--cases N]\n");
        return 2;
    }
    struct Family {
        const char *name;
        void (*run)(Draw &, long, Tally *);
    } families[] = {{"random", RandomFamily},     {"exact", ExactFamily}, {"midpoint", MidpointFamily},
                    {"cancel", CancelFamily},     {"apart", ApartFamily}, {"edges", EdgesFamily}};
    long failures = 0;
    bool thin = false;
    // The divisor's inverse for every top: never above 2^31 / top, at most one below.
    for (uint32_t top = (1u << 15) + 1u; top <= (1u << 16); ++top) {
        const uint32_t inverse = scaled_single::InverseFromTable(top);
        const uint32_t floor = (1u << 31) / top;
        if (inverse > floor || inverse + 1u < floor) {
            if (++failures <= 10)
                printf("FAIL the inverse of %u is %u, 2^31 / top %u\n", top, inverse, floor);
        }
    }
    for (const Family &family : families) {
        Draw draw{std::mt19937_64(20261215)};
        Tally tally;
        family.run(draw, cases, &tally);
        printf("%-9s %10ld cases, %10ld decided (words %10ld), %6ld turns, error <= %.3f of the bound, %ld failed\n",
               family.name, tally.cases, tally.decided, tally.words, tally.turns, tally.worstRatio, tally.failures);
        failures += tally.failures;
        // Every family decides some cases and leaves some; the windows turn.
        if (tally.decided == 0 || tally.decided == tally.cases || tally.words == 0)
            thin = true;
        if ((family.run == MidpointFamily || family.run == CancelFamily) && tally.turns == 0)
            thin = true;
    }
    printf("%ld passed, %ld failed\n", failures == 0 && !thin ? 1L : 0L, failures == 0 && !thin ? 0L : 1L);
    return failures == 0 && !thin ? 0 : 1;
}
