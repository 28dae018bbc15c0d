// The differences between the two host bindings, gathered in one place.
//
// Exactly one binding is chosen per build:
//   ZEK_BINDING_WINDOWS   the Windows x86 library (zek.qrb)
//   (otherwise)           the Linux shared object (libzek.so, zek.qrb.so, native)
// and, independently, how the isFloat word of an operand record is tested:
//   ZEK_ISFLOAT_LOW_BYTE  only its low byte counts (zek.qrb.so); otherwise all 32 bits.
//
// Everything else in the module is the same for every build.
#ifndef ZEK_FRAME_BINDING_H
#define ZEK_FRAME_BINDING_H

#include <stdint.h>

#if defined(ZEK_BINDING_WINDOWS)

// Handlers and the entry function remove their own arguments (stdcall).
#define ZEK_HANDLER_CALL __attribute__((stdcall))

// Command codes that differ between the bindings.
enum : int16_t { kCommandInit = 1, kCommandDeinstall = 2 };

// Frame messages begin with the newline.
#define ZEK_MESSAGE(text) "\n" text

#else

#define ZEK_HANDLER_CALL

enum : int16_t { kCommandInit = 0, kCommandDeinstall = 1 };

// Frame messages end with the newline.
#define ZEK_MESSAGE(text) text "\n"

#endif

// Command codes common to both bindings.
enum : int16_t { kCommandNothing = 3, kCommandSetMode = 4 };

// The command record as the host passes it.  Each word is 32 bits on the
// 32-bit targets; on a 64-bit development build `pointer` widens to an address
// and the words behind it move accordingly.
struct CommandRecord {
    int32_t command;
    void *pointer;
    int32_t newMode;
    int32_t word3;
    int32_t word4;
    int32_t word5;
    int32_t word6;
};

// The Init options sit in word 5 for the Linux binding and word 6 for Windows.
static inline int32_t CommandOptions(const CommandRecord *record)
{
#if defined(ZEK_BINDING_WINDOWS)
    return record->word6;
#else
    return record->word5;
#endif
}

// Whether an operand record's isFloat word marks a single.
static inline bool IsFloatWordSet(uint32_t isFloat)
{
#if defined(ZEK_ISFLOAT_LOW_BYTE)
    return (isFloat & 0xFFu) != 0;
#else
    return isFloat != 0;
#endif
}

#endif
