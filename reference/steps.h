// What an instruction of the model did, step by step, for the tools that
// show it: each intermediate value in the order the steps compute it, the
// step that decided the result with its named outcome, and the integer a
// word store keeps the low 16 bits of.  The Compute* functions fill one when they are given one.
#ifndef ZEK_REFERENCE_STEPS_H
#define ZEK_REFERENCE_STEPS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "outcomes.h"

namespace zekref {

struct StepNote {
    std::string name;     // "k", "product", "remainder"
    double value = 0.0;   // doubles as computed; integers exactly (|n| < 2^53)
    bool isInteger = false;
    std::string remark;   // "outside the word range: overflow", "at the limit: not rounded"
    bool decides = false; // this step decided the result
};

struct StepRecord {
    std::vector<StepNote> steps;
    Outcome outcome = Outcome::kNone; // what decided the result
    // A word store: the integer before its low 16 bits are kept.
    bool hasUnwrapped = false;
    int64_t unwrapped = 0;
    // A double truncated to 32 bits lay outside their range (or was a NaN).
    bool outside32 = false;
    double outside32Value = 0.0;

    void Note(const char *name, double value, const char *remark = "");
    void NoteInteger(const char *name, int64_t value, const char *remark = "");
    // Marks the last step noted as the one that decided the result, which
    // takes the outcome's remark.
    void Decides(Outcome decided);
};

} // namespace zekref

#endif
