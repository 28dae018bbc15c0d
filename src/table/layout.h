// The two byte layouts of the instruction definition table.
//
// The host reads the table; the module never does.  The Linux layout is the
// natural one (200-byte entries, 16-byte operand descriptors from byte 56);
// the Windows layout is packed (172-byte entries, 13-byte descriptors from
// byte 55, a one-byte operand count).  Both are declared on every build so the
// test host can decode either.
#ifndef ZEK_TABLE_LAYOUT_H
#define ZEK_TABLE_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "operand.h"

enum : uint16_t {
    kTypeWordIn = 0x05,
    kTypeWordOut = 0x06,
    kTypeNumberIn = 0x0D,
    kTypeNumberOut = 0x0E,
    kTypeWordFile = 0x16,
    kTypeControl = 0x82,
};

enum { kMaxOperands = 9, kTableEntries = 12 };

struct LinuxOperandDef {
    char label[12];
    uint16_t typeCode;
    uint16_t maxElements;
};

// `handler` is a code address: 32 bits on the targets, pointer-wide on a
// 64-bit development build (which moves every later field by four bytes).
struct LinuxInstructionDef {
    char mnemonic[16];
    char description[32];
    InstructionHandler handler;
    uint16_t reserved;
    uint16_t operandCount;
    LinuxOperandDef operands[kMaxOperands];
};

struct __attribute__((packed)) WindowsOperandDef {
    char label[9];
    uint16_t typeCode;
    uint16_t maxElements;
};

struct __attribute__((packed)) WindowsInstructionDef {
    char mnemonic[16];
    char description[32];
    InstructionHandler handler;
    uint16_t reserved;
    uint8_t operandCount;
    WindowsOperandDef operands[kMaxOperands];
};

static_assert(sizeof(LinuxOperandDef) == 16, "Linux operand descriptor is 16 bytes");
static_assert(sizeof(WindowsOperandDef) == 13, "Windows operand descriptor is 13 bytes");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(WindowsInstructionDef) == 172, "Windows entry is 172 bytes");
static_assert(offsetof(WindowsInstructionDef, operandCount) == 54, "Windows count at byte 54");
static_assert(offsetof(WindowsInstructionDef, operands) == 55, "Windows operands at byte 55");
static_assert(sizeof(WindowsInstructionDef) * kTableEntries == 2064, "Windows table is 2064 bytes");
static_assert(sizeof(LinuxInstructionDef) == 200, "Linux entry is 200 bytes");
static_assert(offsetof(LinuxInstructionDef, handler) == 48, "Linux handler at byte 48");
static_assert(offsetof(LinuxInstructionDef, operandCount) == 54, "Linux count at byte 54");
static_assert(offsetof(LinuxInstructionDef, operands) == 56, "Linux operands at byte 56");
static_assert(sizeof(LinuxInstructionDef) * kTableEntries == 2400, "Linux table is 2400 bytes");
#endif

// The layout this build publishes.
#if defined(ZEK_BINDING_WINDOWS)
typedef WindowsInstructionDef InstructionDef;
typedef WindowsOperandDef OperandDef;
#else
typedef LinuxInstructionDef InstructionDef;
typedef LinuxOperandDef OperandDef;
#endif

#endif
