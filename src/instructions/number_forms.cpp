#include "number_forms.h"

int32_t TruncateToInt32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0)
        return INT32_MAX;
    // Everything above -2^31 - 1 truncates into range.
    if (value <= -2147483649.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t SingleBitsNearest(double value)
{
    if (value != value)
        return 0x7FC00000u;
    return BitsFromSingle(static_cast<float>(value));
}
