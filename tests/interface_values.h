// The host interface's numbers and texts as the tests state them: written
// here apart from src/interface/host_interface.h, which the module and our
// host both read, so that a wrong value there fails a test.
#ifndef ZEK_TESTS_INTERFACE_VALUES_H
#define ZEK_TESTS_INTERFACE_VALUES_H

#include <stdint.h>

namespace zektest {

namespace commands {
constexpr int32_t kNothing = 3, kSetMode = 4, kHandOver = -2, kTableQuery = -1;
constexpr int32_t kLinuxInit = 0, kLinuxDeinstall = 1, kWindowsInit = 1, kWindowsDeinstall = 2;
} // namespace commands
namespace results {
constexpr int32_t kOk = 0, kNoStatusBlock = 1000, kUnrecognised = -999, kHandlerDone = 1;
} // namespace results
namespace modes {
constexpr int32_t kFault = -1, kRemoteProgram = 0, kProgram = 1, kTest = 2, kRemoteTest = 3, kRun = 4,
                  kRemoteRun = 5;
// Their names in the module's messages, from kFault on.
constexpr const char *kNames[] = {"FAULT", "REM_PROG", "PROG", "TEST", "REM_TEST", "RUN", "REM_RUN"};
} // namespace modes
namespace services {
constexpr uint32_t kMessage = 0x14, kStatusBlock = 0x18, kSlots = 46, kSlotBytes = 4;
constexpr int32_t kRequestA = 2, kRequestB = 0, kRequestC = 0;
} // namespace services
// The math status block's words by index, and their bits.
namespace words {
constexpr int kFlags = 0, kSelect = 2, kMathLow = 6, kMathHigh = 7, kFault = 10;
} // namespace words
namespace bits {
constexpr uint16_t kCarry = 0x0001, kOverflow = 0x0002, kZero = 0x0004, kSign = 0x0008;
constexpr uint16_t kSelectWrap = 0x4000, kFaultOverflow = 0x4000;
} // namespace bits
// The definition table: operands per entry, entries (the last one empty).
namespace tables {
constexpr int kMaxOperands = 9, kEntries = 12;
} // namespace tables

} // namespace zektest

#endif
