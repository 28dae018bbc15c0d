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
//   zek-scaled-single [--cases N]   N cases a family (default 1000000)#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "src/instructions/scale/round_to_word.h"
#include "tests/softfloat/scaled_single.h"

namespace scaled_check {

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

namespace {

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

void PrintCase(const Case &c)
{
    for (int i = 0; i < 5; ++i)
        printf(" %c%08x", c.operands[i].isFloat != 0 ? 'f' : 'i', c.operands[i].value);
}

// Checks one case into a single and into a word; returns whether the single
// was decided.
} // namespace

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

} // namespace scaled_check

using namespace scaled_check;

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
