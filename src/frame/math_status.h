// Access to the host's math status block: the fetch, the release and the gate
// through which the instructions that use the block make sure they have it.
#ifndef ZEK_FRAME_MATH_STATUS_H
#define ZEK_FRAME_MATH_STATUS_H

#include <stdint.h>

// Arithmetic flags (word 0).
enum : uint16_t {
    kFlagCarry = 0x0001,
    kFlagOverflow = 0x0002,
    kFlagZero = 0x0004,
    kFlagSign = 0x0008,
    kArithmeticFlags = 0x000F,
};

// Overflow-select bit (word 2) and fault bit (word 10).
enum : uint16_t { kSelectWrapBit = 0x4000, kFaultOverflowBit = 0x4000 };

enum : int32_t { kResultOk = 0, kResultNoStatusBlock = 1000 };

// The words of the block an instruction may touch, valid after the gate.
struct MathStatusWords {
    uint16_t *flags;          // word 0
    uint16_t *overflowSelect; // word 2, read only
    uint16_t *mathRegister;   // words 6 (low half) and 7 (high half)
    uint16_t *fault;          // word 10
};

// Sets flags in word 0, leaving every other bit as it is.
static inline void SetFlags(const MathStatusWords *status, uint16_t flags)
{
    *status->flags = static_cast<uint16_t>(*status->flags | flags);
}

// Fetches the block from the host; 0, or 1000 (after the error message).
int32_t SetMathStatPtrs();

// Entering a program mode: the block is no longer available.
void ReleaseMathStatus();

// Init option bit 0.
void SetAutoAcquire(bool enabled);

// Deinstall: a block still held stays in use.
void ClearStatusAcquired();

// The gate: true when the block is available (fetched on the way if allowed).
bool PassMathStatusGate(MathStatusWords *words);

#endif
