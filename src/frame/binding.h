// The differences between the two host bindings, as this build takes them.
//
// Exactly one binding is chosen per build:
//   ZEK_BINDING_WINDOWS   the Windows x86 library (zek.qrb)
//   (otherwise)           the Linux shared object (libzek.so, zek.qrb.so, native)
// and, independently, how the isFloat word of an operand record is tested:
//   ZEK_ISFLOAT_LOW_BYTE  only its low byte counts (zek.qrb.so); otherwise all 32 bits.
//
// The facts themselves are in the host interface; this header picks one
// binding's.  Everything else in the module is the same for every build.
#ifndef ZEK_FRAME_BINDING_H
#define ZEK_FRAME_BINDING_H

#include <stdint.h>

#include "../interface/host_interface.h"

#if defined(ZEK_BINDING_WINDOWS)

static constexpr const BindingFacts &kBinding = kWindowsBinding;
#define ZEK_HANDLER_CALL ZEK_WINDOWS_CALL
#define ZEK_MESSAGE(text) ZEK_WINDOWS_MESSAGE(text)
typedef WindowsHandler InstructionHandler;
typedef WindowsInstructionDef InstructionDef;
typedef WindowsOperandDef OperandDef;
// The table is exported by name (exports_windows.def).
#define ZEK_TABLE_PLACEMENT
// The library carries its version in a resource (version_windows.rc.in);
// the linker keeps what the compiler keeps.
#define ZEK_VERSION_NOTE 0
#define ZEK_KEEP __attribute__((used))

#else

static constexpr const BindingFacts &kBinding = kLinuxBinding;
#define ZEK_HANDLER_CALL
#define ZEK_MESSAGE(text) ZEK_LINUX_MESSAGE(text)
typedef LinuxHandler InstructionHandler;
typedef LinuxInstructionDef InstructionDef;
typedef LinuxOperandDef OperandDef;
// The table lies alone in its own writable section.
#define ZEK_TABLE_PLACEMENT __attribute__((section(ZEK_LINUX_TABLE_SECTION)))
// The shared object carries its version in an ELF note as well; `retain`
// keeps the linker from dropping an unreferenced section.
#define ZEK_VERSION_NOTE 1
#define ZEK_KEEP __attribute__((used, retain))

#endif

enum : int16_t { kCommandInit = kBinding.commandInit, kCommandDeinstall = kBinding.commandDeinstall };

static inline int32_t CommandOptions(const CommandRecord *record)
{
    return record->*kBinding.options;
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
