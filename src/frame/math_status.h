// Access to the host's math status block: the fetch, the release and the gate
// through which the instructions that use the block make sure they have it.
#ifndef ZEK_FRAME_MATH_STATUS_H
#define ZEK_FRAME_MATH_STATUS_H

#include <stdint.h>

#include "../interface/host_interface.h"

// The words of the block an instruction may touch, valid after the gate.
struct MathStatusWords {
    uint16_t *block;          // the block itself
    uint16_t *flags;          // the flags word
    uint16_t *overflowSelect; // the select word, read only
    uint16_t *mathRegister;   // the math register, low half first
    uint16_t *fault;          // the fault word
};

// Sets flags in the flags word, leaving every other bit as it is.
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

// Deinstall: the fetch is forgotten, but a block still held stays in use
// until the next program mode (see the states in math_status.cpp).
void MarkDeinstalled();

static inline MathStatusWords MathStatusWordsOf(uint16_t *block)
{
    return {block, block + kStatusFlagsWord, block + kStatusSelectWord, block + kStatusMathLowWord,
            block + kStatusFaultWord};
}

// The block while the module holds it, else null: the gate's test on every
// call, read inline.
// (Hidden on ELF, so that the module reaches it without the GOT; a DLL
// exports nothing unasked.  Only declared here: its definition in
// math_status.cpp is constant-initialized, which the header check cannot see.)
#if defined(ZEK_GATE_BLOCK_PER_THREAD)
// bench/fastpath_sweep.cpp runs the handlers on many threads at once, each
// with a block of its own; never in a module.
extern thread_local uint16_t *heldStatusBlock;
#elif defined(_WIN32)
extern uint16_t *heldStatusBlock; // NOLINT(bugprone-dynamic-static-initializers)
#else
extern __attribute__((visibility("hidden"))) uint16_t *heldStatusBlock; // NOLINT(bugprone-dynamic-static-initializers)
#endif

// The gate where no block is held: the block once fetched (when the module
// may fetch it), else null.  The gate itself is RunGated (prologue.h).
uint16_t *AcquireStatusBlockAtGate();

#endif
