// The toolchain's double subtraction against the module's own on the
// smallest case known to differ on ARM: 0x1.fffffep-33 - 1.0, whose IEEE
// result is 0xBFEFFFFFFFE00000 (docs/choices.md).  Prints both; fails only
// if the own result is not the IEEE one.
#include <stdio.h>
#include <string.h>

#include "src/instructions/soft_double.h"

int main()
{
    const uint64_t small = 0x3DEFFFFFE0000000ull; // 0x1.fffffep-33, the single 0x2FFFFFFF widened
    const uint64_t one = 0x3FF0000000000000ull;
    volatile double a, b; // not folded by the compiler: the run-time routine computes it
    memcpy(const_cast<double *>(&a), &small, 8);
    memcpy(const_cast<double *>(&b), &one, 8);
    const double toolchain = a - b;
    uint64_t toolchainBits;
    memcpy(&toolchainBits, &toolchain, 8);
    const uint64_t own = soft_double::Difference(small, one);
    printf("0x1.fffffep-33 - 1.0: IEEE 0xbfefffffffe00000, own %#llx, toolchain %#llx%s\n",
           static_cast<unsigned long long>(own), static_cast<unsigned long long>(toolchainBits),
           toolchainBits != own ? " (the toolchain's routine is one unit off)" : "");
    const bool right = own == 0xBFEFFFFFFFE00000ull;
    printf("%d passed, %d failed\n", right ? 1 : 0, right ? 0 : 1);
    return right ? 0 : 1;
}
