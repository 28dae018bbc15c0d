// SCL and SCP whose double steps add or subtract operands exactly 33 binary
// places apart, where a lost guard bit once changed results (docs/choices.md):
// against the reference, which runs the double steps on the processor.
#include "engine.h"
#include "families.h"
#include "random_values.h"
#include "reference.h"

using zekref::Number;

namespace {

constexpr uint32_t kScaleMaxFirst = 0x2F000000u; // the family of ScaleMax singles
constexpr uint32_t kPerItem = 4096;

uint32_t SingleOfField(Random *random, uint32_t field)
{
    return (random->Below(2) ? 0x80000000u : 0u) | field << 23 | static_cast<uint32_t>(random->Next() & 0x7FFFFFu);
}

} // namespace

// Every ScaleMax of 0x2F000000..0x2F7FFFFF (full; a sixteenth in the
// sample), 4096 an item.
Domain ApartBy33Runs(bool full)
{
    Domain domain;
    domain.full = full;
    domain.items = full ? 0x800000u / kPerItem : 0x800000u / kPerItem / 16;
    return domain;
}

// Per item: SCP of Input 1 on 0..1 onto 1..ScaleMax into a single and a
// word for 4096 ScaleMax; 256 random lines whose ScaleMax lies 33 fields
// below ScaleMin and whose Input lies 33 fields from InputMin; 256 SCL of a
// single Source at Rate 10000 (the scaled product is Source itself) or a
// random integer Rate, plus an Offset 32, 33 or 34 fields away; the issue's
// cases once.
void CheckApartBy33(Worker &w, const Domain &domain, uint64_t item)
{
    const uint32_t step = domain.full ? 1 : 16;
    for (uint32_t j = 0; j < kPerItem; ++j) {
        const uint32_t scaleMax = kScaleMaxFirst + static_cast<uint32_t>(item * kPerItem + j) * step;
        const Number n[5] = {{1, 0}, {0, 0}, {1, 0}, {1, 0}, {scaleMax, 1}};
        CheckScalingOfNumbers(w, zekref::kSCP, n, 1);
        CheckScalingOfNumbers(w, zekref::kSCP, n, 0);
    }
    Random random{0x33000000ull + item};
    for (int i = 0; i < 256; ++i) {
        const uint32_t field = 40 + random.Below(170);
        const uint32_t inputField = 100 + random.Below(60);
        const Number n[5] = {{SingleOfField(&random, inputField - 33), 1},
                             {SingleOfField(&random, inputField), 1},
                             {SingleOfField(&random, inputField + random.Below(3)), 1},
                             {SingleOfField(&random, field), 1},
                             {SingleOfField(&random, field - 33), 1}};
        CheckScalingOfNumbers(w, zekref::kSCP, n, random.Below(2));
    }
    for (int i = 0; i < 256; ++i) {
        const uint32_t field = 40 + random.Below(170);
        const bool exact = random.Below(2) != 0;
        const uint32_t offsetField = random.Below(2) ? field - 32 - random.Below(3) : field + 32 + random.Below(3);
        const Number n[3] = {{SingleOfField(&random, field), 1},
                             {exact ? 10000u : static_cast<uint32_t>(random.Word()) & 0xFFFFu, 0},
                             {SingleOfField(&random, offsetField), 1}};
        CheckScalingOfNumbers(w, zekref::kSCL, n, random.Below(2));
    }
    if (item == 0) {
        const Number toWord[5] = {{0x32415680u, 1}, {0xC2840000u, 1}, {0xC28A0000u, 1}, {0xBF000000u, 1},
                                  {0xAEBB7AABu, 1}};
        CheckScalingOfNumbers(w, zekref::kSCP, toWord, 0);
    }
}
