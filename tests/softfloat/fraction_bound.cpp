// SingleBitsOfFraction against its plain form: the same single, and the same
// decision whether a double within the error bound certainly rounds to it.
//
// The plain form compares distance x 2^(53 - fractionBits) with the bound in
// 64 bits (the bound rounded up to a multiple of the power of two first);
// the module rounds the bound to 2^-45 units once and compares in 32 bits.
// For fractions of every length (0, 15, 30 and 45 fraction bits) and
// denominators from 1 to 2^17 - 1, each case is tried with the bounds on
// either side of where the plain form's decision turns (distance x 2^shift
// and its neighbours, and their neighbours a unit of 2^8 away), with 0 and
// with 2^39 - 1.
//
//   zek-fraction-bound [--cases N]     N fractions (default 1000000)
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>

#include "src/instructions/scale/single_of_fraction.h"

namespace {

struct Plain {
    bool certain;
    uint32_t bits;
    uint32_t distance;
    int shift;
};

// The steps of SingleBitsOfFraction with the bound in 64 bits.
Plain PlainBitsOfFraction(uint64_t magnitude, uint32_t denominator, uint64_t errorBound)
{
    const uint32_t high = static_cast<uint32_t>(magnitude >> 15);
    uint32_t remainder = high % denominator;
    const uint32_t low = remainder << 15 | static_cast<uint32_t>(magnitude & 0x7FFFu);
    remainder = low % denominator;
    uint64_t scaled = static_cast<uint64_t>(high / denominator) << 15 | low / denominator;
    int fractionBits = 0;
    while (scaled < (uint64_t{1} << 24)) {
        const uint32_t next = remainder << 15;
        scaled = scaled << 15 | next / denominator;
        remainder = next % denominator;
        fractionBits += 15;
    }
    const int excess = 64 - __builtin_clzll(scaled) - 25;
    const uint32_t q = static_cast<uint32_t>(scaled >> excess);
    const uint32_t dropped = static_cast<uint32_t>(scaled) & ((1u << excess) - 1u);
    const uint32_t unit = denominator << excess;
    const uint32_t past = dropped * denominator + remainder;
    uint32_t distance = (q & 1u) != 0 ? past : unit - past;
    if (q == (1u << 24) && past + unit / 2 < distance)
        distance = past + unit / 2;
    Plain plain;
    plain.distance = distance;
    plain.shift = 53 - fractionBits;
    plain.certain = distance >= ((errorBound + (uint64_t{1} << plain.shift) - 1) >> plain.shift);
    uint32_t significand = q >> 1;
    if ((q & 1u) != 0 && (past != 0 || (significand & 1u) != 0))
        significand += 1;
    plain.bits = (static_cast<uint32_t>(24 + excess - fractionBits + 126) << 23) + significand;
    return plain;
}

} // namespace

int main(int argc, char **argv)
{
    long cases = 1000000;
    if (argc == 3 && strcmp(argv[1], "--cases") == 0)
        cases = atol(argv[2]);
    else if (argc != 1) {
        fprintf(stderr, "usage: zek-fraction-bound [--cases N]\n");
        return 2;
    }
    const uint64_t kBoundLimit = (uint64_t{1} << 39) - 1;
    std::mt19937_64 random(20261215);
    long checks = 0, failures = 0;
    int seen[4] = {0, 0, 0, 0};
    for (long i = 0; i < cases; ++i) {
        // A denominator of 1 to 17 bits, a value of 2^-17 up to 2^36.
        const int denominatorBits = 1 + static_cast<int>(random() % 17);
        const uint32_t denominator =
            static_cast<uint32_t>(random() & ((uint64_t{1} << denominatorBits) - 1)) | 1u << (denominatorBits - 1);
        const int magnitudeBits = 1 + static_cast<int>(random() % 36);
        uint64_t magnitude = random() & ((uint64_t{1} << magnitudeBits) - 1);
        magnitude |= uint64_t{1} << (magnitudeBits - 1);
        if (magnitude * 131072u < denominator)
            continue;
        const Plain reference = PlainBitsOfFraction(magnitude, denominator, 0);
        ++seen[(53 - reference.shift) / 15];
        const uint64_t turn = static_cast<uint64_t>(reference.distance) << (reference.shift > 39 ? 39 : reference.shift);
        const uint64_t bounds[] = {0, 1, turn - 1, turn, turn + 1, turn - 256, turn + 256, turn + 257, kBoundLimit};
        for (uint64_t bound : bounds) {
            if (bound > kBoundLimit || (bound > turn + 257 && bound != kBoundLimit))
                continue;
            const Plain plain = PlainBitsOfFraction(magnitude, denominator, bound);
            uint32_t bits = 0;
            const bool certain = SingleBitsOfFraction(magnitude, denominator, bound, &bits);
            ++checks;
            if (certain != plain.certain || (certain && bits != plain.bits)) {
                if (++failures <= 10)
                    printf("FAIL %llu / %u, bound %llu: %s %08x, plain %s %08x\n",
                           static_cast<unsigned long long>(magnitude), denominator,
                           static_cast<unsigned long long>(bound), certain ? "certain" : "declined", bits,
                           plain.certain ? "certain" : "declined", plain.bits);
            }
        }
    }
    printf("%ld checks (fractions of 0, 15, 30, 45 bits: %d, %d, %d, %d), %ld failed\n", checks, seen[0], seen[1],
           seen[2], seen[3], failures);
    return failures == 0 && seen[0] > 0 && seen[1] > 0 && seen[2] > 0 && seen[3] > 0 ? 0 : 1;
}
