// The families of the sweep: for each, the domain it iterates over and its
// check of one item (see the table in main.cpp).
#ifndef ZEK_TESTS_SWEEP_FAMILIES_H
#define ZEK_TESTS_SWEEP_FAMILIES_H

#include "engine.h"
#include "random_values.h"

// Operands of the scaling families: a single of the given bits, and a word
// of the given value with random bits above its 16, which no handler may read.
inline zekref::Number Single(uint32_t bits)
{
    return {bits, 1};
}

inline zekref::Number Integer(int32_t value, Random *random)
{
    return {static_cast<uint16_t>(value) | static_cast<uint32_t>(random->Next()) << 16, 0};
}

// arithmetic_families.cpp
Domain FirstOperands(bool full);
void CheckMUL(Worker &w, const Domain &domain, uint64_t item);
void CheckDIV(Worker &w, const Domain &domain, uint64_t item);
Domain EveryWord(bool full);
void CheckDDV(Worker &w, const Domain &domain, uint64_t item);
Domain AbsSources(bool full);
void CheckABS(Worker &w, const Domain &domain, uint64_t item);
Domain RandomRuns(bool full); // 4096 runs of random cases, 256 in the sample
void CheckFloats(Worker &w, const Domain &domain, uint64_t item);

// MUL and DIV of `a` and `b` into one Dest, against the reference.
void CheckMulDiv(Worker &w, zekref::Number a, zekref::Number b, uint32_t destIsFloat, const Preset &preset);
void CheckTwoOperandsDivideOnly(Worker &w, zekref::Number a, zekref::Number b, uint32_t destIsFloat,
                                const Preset &preset);

// single_arith_families.cpp: MUL and DIV with single sources on their
// integer paths against the double steps.
Domain SinglePatternRuns(bool full);
void CheckSinglePatterns(Worker &w, const Domain &domain, uint64_t item);
Domain ExponentPairs(bool full);
void CheckExponentPairs(Worker &w, const Domain &domain, uint64_t item);
Domain WordsAgainstSingles(bool full);
void CheckWordsAgainstSingles(Worker &w, const Domain &domain, uint64_t item);

// bits_families.cpp
void CheckBits(Worker &w, const Domain &domain, uint64_t item);
Domain SqcGrid(bool full);
void CheckSQC(Worker &w, const Domain &domain, uint64_t item);

// scaling_families.cpp
void CheckScaleIntegers(Worker &w, const Domain &domain, uint64_t item);
Domain SclSources(bool full);
void CheckSCL(Worker &w, const Domain &domain, uint64_t item);
Domain SclPairs(bool full);
void CheckSCLOffsets(Worker &w, const Domain &domain, uint64_t item);
Domain ScpRangePairs(bool full);
void CheckSCPRanges(Worker &w, const Domain &domain, uint64_t item);
Domain ScpRandomRuns(bool full);
void CheckSCPRandom(Worker &w, const Domain &domain, uint64_t item);
// scaling_single_families.cpp
Domain SclSingleRuns(bool full);
void CheckSCLSingles(Worker &w, const Domain &domain, uint64_t item);
Domain ScpSingleRuns(bool full);
void CheckSCPSingles(Worker &w, const Domain &domain, uint64_t item);
Domain ScaleSingleEdgeRuns(bool full);
void CheckScaleSingleEdges(Worker &w, const Domain &domain, uint64_t item);
Domain QuotientRuns(bool full);
void CheckQuotients(Worker &w, const Domain &domain, uint64_t item);
// apart33_families.cpp: additions of operands 33 binary places apart.
Domain ApartBy33Runs(bool full);
void CheckApartBy33(Worker &w, const Domain &domain, uint64_t item);
// scl_approximation_families.cpp: SCL into a single around the
// approximation's boundaries.
Domain SclApproximationRuns(bool full);
void CheckSCLApproximation(Worker &w, const Domain &domain, uint64_t item);
// SCL or SCP of `n` (3 or 5 numbers as given), against the reference.
void CheckScalingOfNumbers(Worker &w, int which, const zekref::Number *n, uint32_t destIsFloat);

#endif
