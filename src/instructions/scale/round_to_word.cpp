#include "round_to_word.h"

#include "../number_forms.h"

uint16_t RoundToWord(double value)
{
    // The half is an ordinary double addition, not a rounding function: its
    // own rounding decides values just below a half (0.49999999999999994
    // gives 1).  -0.0 counts as not negative; a NaN takes the second branch
    // and truncates to 0 (so does NaN + 0.5: the sign test reads the bits,
    // where a NaN is not negative).
    const double shifted = DoubleIsNegative(value) ? DoubleDifference(value, 0.5) : DoubleSum(value, 0.5);
    const int32_t whole = TruncateToInt32(shifted);
    return LowWord(whole);
}
