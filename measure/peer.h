// What the straightforward handlers share: the plain double steps as a
// first implementation would write them, compiled -O2 with the module's
// flags, for instruction counts to compare the module with.  The driver
// hands them the status block through PeerUseStatusBlock.
#ifndef ZEK_MEASURE_PEER_H
#define ZEK_MEASURE_PEER_H

#include <stdint.h>

#include "../src/interface/host_interface.h"
#include "../src/table/operand.h"

#define ZEK_PEER_EXPORT extern "C" __attribute__((visibility("default")))

namespace peer {

extern uint16_t *statusBlock;

// Handler call check, the block, and the four arithmetic flags cleared.
inline bool Begin(int32_t enable, int32_t operandCount, int32_t count)
{
    if (enable == 0 || operandCount != count || statusBlock == nullptr)
        return false;
    statusBlock[kStatusFlagsWord] = static_cast<uint16_t>(statusBlock[kStatusFlagsWord] & ~kArithmeticFlags);
    return true;
}

inline void SetFlag(uint16_t flag)
{
    statusBlock[kStatusFlagsWord] = static_cast<uint16_t>(statusBlock[kStatusFlagsWord] | flag);
}

inline void Overflow()
{
    SetFlag(kFlagOverflow);
    statusBlock[kStatusFaultWord] = static_cast<uint16_t>(statusBlock[kStatusFaultWord] | kFaultOverflowBit);
}

inline bool WrapSelected()
{
    return (statusBlock[kStatusSelectWord] & kSelectWrapBit) != 0;
}

inline void LoadMathRegister(int32_t low, int32_t high)
{
    statusBlock[kStatusMathLowWord] = static_cast<uint16_t>(low);
    statusBlock[kStatusMathLowWord + 1] = static_cast<uint16_t>(high);
}

inline double Number(const Operand *operand)
{
    if (OperandIsFloat(operand))
        return static_cast<double>(__builtin_bit_cast(float, operand->value));
    return static_cast<double>(static_cast<int16_t>(operand->value & 0xFFFF));
}

// Truncation toward zero into 32 bits, NaN 0, beyond the range the limit.
inline int32_t Truncate(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0)
        return INT32_MAX;
    if (value <= -2147483649.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline void StoreWord(const Operand *dest, int32_t value)
{
    *static_cast<uint16_t *>(dest->address) = static_cast<uint16_t>(value);
}

// The nearest single; every NaN the one quiet NaN.
inline void StoreSingle(const Operand *dest, double value)
{
    const float single = static_cast<float>(value);
    *static_cast<uint32_t *>(dest->address) = value != value ? 0x7FC00000u : __builtin_bit_cast(uint32_t, single);
}

} // namespace peer

#endif
