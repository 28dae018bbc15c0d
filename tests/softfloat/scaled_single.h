// zek-scaled-single's parts: the cases, their check against the double
// steps (scaled_single.cpp) and the families that draw them
// (scaled_single_families.cpp).
#ifndef ZEK_TESTS_SOFTFLOAT_SCALED_SINGLE_H
#define ZEK_TESTS_SOFTFLOAT_SCALED_SINGLE_H

#include <stdint.h>

#include <random>

#include "src/instructions/scale/scaled_single.h"

namespace scaled_check {

struct Case {
    Operand operands[6];
};

struct Tally {
    long cases = 0, decided = 0, words = 0, failures = 0, turns = 0;
    double worstRatio = 0; // of the error to its bound, natively
};

// Checks one case into a single and into a word; returns whether the single
// was decided.
bool Check(const Case &c, Tally *tally);

Operand Single(uint32_t bits);
Operand Word(int32_t word);
// A single of significand (in [2^23, 2^24)) x 2^exponent; a zero outside
// the normal range.
uint32_t SingleOf(bool negative, uint32_t significand, int32_t exponent);
// The double an operand widens to, as bits.
uint64_t Widened(const Operand &operand);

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
    Operand SingleNear(int32_t exponent) { return Single(SingleOf(Coin(), Significand(), exponent)); }
};

void RandomFamily(Draw &draw, long cases, Tally *tally);
void ExactFamily(Draw &draw, long cases, Tally *tally);
void MidpointFamily(Draw &draw, long cases, Tally *tally);
void CancelFamily(Draw &draw, long cases, Tally *tally);
void ApartFamily(Draw &draw, long cases, Tally *tally);
void EdgesFamily(Draw &draw, long cases, Tally *tally);

} // namespace scaled_check

#endif
