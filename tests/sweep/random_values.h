// Random numbers for the sweeps, the same on every run.
#ifndef ZEK_TESTS_SWEEP_RANDOM_VALUES_H
#define ZEK_TESTS_SWEEP_RANDOM_VALUES_H

#include <stdint.h>

#include "split_mix.h"

struct Random : SplitMix64 {
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // A 16-bit integer, every value equally likely.
    int32_t Word() { return static_cast<int32_t>(Below(65536)) - 32768; }
    // One of `count` listed values.
    template <typename T, uint32_t count> T OneOf(const T (&values)[count]) { return values[Below(count)]; }
};

// Single bit patterns rich in special values: zeros, subnormals, infinities,
// NaNs, halves, integers near the 16- and 32-bit limits, the single range.
uint32_t InterestingSingle(Random *random);

#endif
