// The pseudo-random sequence of the sweeps and the identity cases: SplitMix64,
// the same numbers on every run and every build.
#ifndef ZEK_REFERENCE_SPLIT_MIX_H
#define ZEK_REFERENCE_SPLIT_MIX_H

#include <stdint.h>

struct SplitMix64 {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

#endif
