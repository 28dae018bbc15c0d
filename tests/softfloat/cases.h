// The verifier's cases: operand pairs for each own double operation, made
// from an index alone, so that any range of them can be made again on any
// build (natively against the processor, under the ARM emulator against
// results the native run recorded).
#ifndef ZEK_TESTS_SOFTFLOAT_CASES_H
#define ZEK_TESTS_SOFTFLOAT_CASES_H

#include <stdint.h>

namespace softfloat {

enum Op { kAdd, kSub, kMul, kDiv, kWiden, kNarrow, kInteger, kRound, kWidenedSum, kExactSum, kExactSingle, kFiniteProduct, kOpCount };

// The specialised steps of the scaling instructions (src/instructions/scale):
//   round   RoundToWord(a): the low 16 bits of truncating a +- 0.5
//   wsum    a + b for two operands, each a word or a finite single
//           (bit 32 of a case's operand: a single), SumOfWidened
//   xsum    a + b for a double a and an operand b, ExactSumWithWidened
//           and beyond it ApartSumWithWidened (SCP's sums)
//   xsingle the same rounded on to single, SingleOfSum, from
//           ExactSumWithWidened alone (SCL's sum)
//   fprod   a x b for a double a and a nonzero operand b, ProductWithFinite
// Each falls back to the general operation where the specialisation
// declines, as the instructions do; the cases are drawn where it applies.

const char *OpName(int op);
int OpByName(const char *name); // -1 when unknown

struct Case {
    uint64_t a;
    uint64_t b;
};

// Case number `index` of `op`.  Binary operations cycle through families:
// every exponent difference 0..64 crossed with four kinds of cancellation
// (none sought, and pairs that cancel about 1, 2 or many leading bits),
// fraction patterns that put the sticky bits at every place, ties, operands
// near the subnormal and overflow boundaries, special values and random bit
// patterns.  The conversions take the index itself as the operand below
// 2^32 (every single, every integer), structured values above.
Case MakeCase(int op, uint64_t index);

// The own operation's result bits (src/instructions).
uint64_t OwnResult(int op, Case c);

// The family a binary case belongs to, for the coverage table.
int FamilyOf(uint64_t index);
int ExponentDifferenceOf(uint64_t index); // -1 outside the structured families

} // namespace softfloat

#endif
