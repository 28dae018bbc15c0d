// The host interface as the host sees it: every number, record and text rule
// that passes between a controller runtime and an instruction module.
//
// The module's frame reads its own binding's facts from here (frame/binding.h
// picks them); our host, tools, tests, fuzzers and benchmarks read both
// bindings' facts from here.  Nothing else writes them down.
#ifndef ZEK_INTERFACE_HOST_INTERFACE_H
#define ZEK_INTERFACE_HOST_INTERFACE_H

// Services by byte offset: in the Linux service table (32-bit entries, the
// table itself the first argument) and in EAX of a Windows service call.
// Macros, so that assembly can read them too.
#define ZEK_SERVICE_MESSAGE 0x14
#define ZEK_SERVICE_STATUS_BLOCK 0x18

#if !defined(__ASSEMBLER__)

#include <stddef.h>
#include <stdint.h>

#include "instruction_list.h"

// ---- Command record ---------------------------------------------------------

// The record the host passes to the entry function.  Each word is 32 bits on
// the 32-bit targets; on a 64-bit development build `pointer` widens to an
// address and the words behind it move accordingly.
struct CommandRecord {
    int32_t command; // word 0; the command code is its low 16 bits
    void *pointer;   // word 1, in or out
    int32_t newMode; // word 2
    int32_t word3;
    int32_t word4;
    int32_t word5; // Init options, Linux
    int32_t word6; // Init options, Windows
};

enum : uint32_t { kCommandCodeMask = 0xFFFFu };

// Command codes both bindings share.
enum : int16_t { kCommandNothing = 3, kCommandSetMode = 4 };

// Linux: a negative command word hands over the services (-2) or asks for the
// table's address (any other); either then goes through the selection.
enum : int32_t { kCommandHandOver = -2, kCommandTableQuery = -1 };

// Init option bit 0: fetch the status block at the first gated instruction.
enum : int32_t { kInitOptionAutoAcquire = 0x1 };

// Results of the entry function and of every handler.
enum : int32_t {
    kResultOk = 0,
    kResultNoStatusBlock = 1000,
    kResultUnrecognised = -999,
    kHandlerDone = 1,
};

// ---- The two bindings ---------------------------------------------------------

// What differs between the Linux and the Windows binding at the entry.
struct BindingFacts {
    int16_t commandInit;
    int16_t commandDeinstall;
    int32_t CommandRecord::*options; // the Init options word
    bool newlineFirst;               // messages begin, not end, with the newline
};

constexpr BindingFacts kLinuxBinding = {0, 1, &CommandRecord::word5, false};
constexpr BindingFacts kWindowsBinding = {1, 2, &CommandRecord::word6, true};

// Windows: only a command word of exactly this value carries the service entry.
enum : int32_t { kWindowsServiceCommandWord = kWindowsBinding.commandInit };

// The newline rule as text: the frame's messages are literals built with these.
#define ZEK_LINUX_MESSAGE(text) text "\n"
#define ZEK_WINDOWS_MESSAGE(text) "\n" text
static_assert(ZEK_WINDOWS_MESSAGE("x")[0] == '\n' && kWindowsBinding.newlineFirst &&
                  ZEK_LINUX_MESSAGE("x")[1] == '\n' && !kLinuxBinding.newlineFirst,
              "the newline rule and the binding facts agree");

// Windows handlers and entry remove their own arguments.  The convention
// exists only on 32-bit x86; other hosts read the Windows layout, never call it.
#if defined(__i386__)
#define ZEK_WINDOWS_CALL __attribute__((stdcall))
#else
#define ZEK_WINDOWS_CALL
#endif

// ---- Host services ------------------------------------------------------------

enum : uint32_t { kServiceMessage = ZEK_SERVICE_MESSAGE, kServiceStatusBlock = ZEK_SERVICE_STATUS_BLOCK };
enum { kServiceSlots = 46, kServiceSlotBytes = 4 };

// A service's entry in the Linux table.
constexpr int ServiceSlot(uint32_t offset)
{
    return static_cast<int>(offset / kServiceSlotBytes);
}

// The status-block service's three arguments.
enum : int32_t { kStatusRequestA = 2, kStatusRequestB = 0, kStatusRequestC = 0 };

// ---- Math status block ----------------------------------------------------------

// Words of the host's block the module uses, by index.
enum {
    kStatusFlagsWord = 0,
    kStatusSelectWord = 2,
    kStatusMathLowWord = 6,
    kStatusMathHighWord = 7,
    kStatusFaultWord = 10,
};

// Arithmetic flags (flags word).
enum : uint16_t {
    kFlagCarry = 0x0001,
    kFlagOverflow = 0x0002,
    kFlagZero = 0x0004,
    kFlagSign = 0x0008,
    kArithmeticFlags = 0x000F,
};

// Overflow-select bit (select word, read only) and fault bit (fault word).
enum : uint16_t { kSelectWrapBit = 0x4000, kFaultOverflowBit = 0x4000 };

// ---- Operating modes ------------------------------------------------------------

enum : int32_t {
    kModeFault = -1,
    kModeRemoteProgram = 0,
    kModeProgram = 1,
    kModeTest = 2,
    kModeRemoteTest = 3,
    kModeRun = 4,
    kModeRemoteRun = 5,
};

// Names of the modes, indexed by mode number plus one.
constexpr const char *const kModeNames[] = {"FAULT", "REM_PROG", "PROG", "TEST",
                                             "REM_TEST", "RUN", "REM_RUN"};
static_assert(sizeof kModeNames / sizeof kModeNames[0] == kModeRemoteRun - kModeFault + 1,
              "one name per mode");

// ---- Control element ------------------------------------------------------------

// The three words of a sequencer's control element (packed controller data,
// at any byte address), by index.
enum : unsigned { kControlStatusWord = 0, kControlLengthWord = 1, kControlPositionWord = 2 };

// Bits of the status word, by number, and the names a program gives them.
enum : int { kControlEnableBit = 15, kControlDoneBit = 13, kControlErrorBit = 11, kControlFoundBit = 8 };
struct ControlStatusBit {
    const char *name;
    int number;
};
constexpr ControlStatusBit kControlStatusBits[] = {
    {"enable", kControlEnableBit}, {"done", kControlDoneBit}, {"error", kControlErrorBit}, {"found", kControlFoundBit}};

// The largest length and position; a sequencer's files have elements 0..it.
enum : int16_t { kControlLastPosition = 255 };

// ---- Operand record ---------------------------------------------------------------

// One operand of a handler call; the records of a call lie back to back in the
// order of the table row.  12 bytes on the 32-bit targets; on a 64-bit
// development build `address` is 8 bytes wide and the record 24.
struct Operand {
    uint32_t value;   // a 16-bit integer in the low half, or the bits of a single
    void *address;    // the operand's storage in controller data
    uint32_t isFloat; // nonzero when the operand is a single
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(Operand) == 12, "operand record is 12 bytes");
#endif

// The handler call of each binding: (enable, operand count, operand records).
typedef int32_t (*LinuxHandler)(int32_t enable, int32_t operandCount, Operand *operands);
typedef int32_t(ZEK_WINDOWS_CALL *WindowsHandler)(int32_t enable, int32_t operandCount,
                                                  Operand *operands);

// ---- Definition table ----------------------------------------------------------------

// Operand type codes.
enum : uint16_t {
    kTypeWordIn = 0x05,
    kTypeWordOut = 0x06,
    kTypeNumberIn = 0x0D,
    kTypeNumberOut = 0x0E,
    kTypeWordFile = 0x16,
    kTypeControl = 0x82,
};

// One entry per listed instruction (instruction_list.h) and the empty entry
// that ends the table; the table test pins the host's 2400 and 2064 bytes.
enum { kMaxOperands = 9, kTableEntries = kListedInstructions + 1 };

// Linux layout: natural alignment (200-byte entries, 16-byte operand
// descriptors from byte 56).  `handler` is a code address: 32 bits on the
// targets, pointer-wide on a 64-bit development build (which moves every later
// field by four bytes).
struct LinuxOperandDef {
    char label[12];
    uint16_t typeCode;
    uint16_t maxElements;
};

struct LinuxInstructionDef {
    char mnemonic[16];
    char description[32];
    LinuxHandler handler;
    uint16_t reserved;
    uint16_t operandCount;
    LinuxOperandDef operands[kMaxOperands];
};

// Windows layout: packed (172-byte entries, 13-byte descriptors from byte 55,
// a one-byte operand count).
struct __attribute__((packed)) WindowsOperandDef {
    char label[9];
    uint16_t typeCode;
    uint16_t maxElements;
};

struct __attribute__((packed)) WindowsInstructionDef {
    char mnemonic[16];
    char description[32];
    WindowsHandler handler;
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
static_assert(sizeof(LinuxInstructionDef) == 200, "Linux entry is 200 bytes");
static_assert(offsetof(LinuxInstructionDef, handler) == 48, "Linux handler at byte 48");
static_assert(offsetof(LinuxInstructionDef, operandCount) == 54, "Linux count at byte 54");
static_assert(offsetof(LinuxInstructionDef, operands) == 56, "Linux operands at byte 56");
static_assert(offsetof(CommandRecord, pointer) == 4 && offsetof(CommandRecord, newMode) == 8 &&
                  offsetof(CommandRecord, word5) == 20 && offsetof(CommandRecord, word6) == 24,
              "the command record: 32-bit words");
#endif

// Exported names: the Linux entry; the Windows entry, its alias and the table.
#define ZEK_LINUX_ENTRY_NAME "mainEntry4"
#define ZEK_WINDOWS_ENTRY_NAME "_main"
#define ZEK_WINDOWS_ENTRY_ALIAS "__main@8"
#define ZEK_WINDOWS_TABLE_NAME "_FUNCTION_TABLE"
// The section that holds the Linux table, alone.
#define ZEK_LINUX_TABLE_SECTION "QRBDEF"

#endif // !__ASSEMBLER__

#endif
