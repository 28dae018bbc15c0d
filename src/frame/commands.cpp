/*
 * Carries out the entry function's commands by their low 16 bits. Init records the auto-acquire
 * option, Deinstall moves the gate's state, and SetMode keeps currentMode. Entering a program mode
 * releases the math status block; entering a test or run mode from a program mode fetches it.
 * Unknown codes give kResultUnrecognised.
 */
#include "commands.h"

#include "host_link.h"
#include "math_status.h"
#include "module_name.h"

namespace {

// Printed for a mode number the module has no name for.
const char kUnknownModeName[] = "UNKNOWN";

int32_t currentMode = kModeProgram;

// Unsigned comparisons, so that negative mode numbers count as large.
bool IsProgramMode(int32_t mode)
{
    // As unsigned, -1 becomes 0xFFFFFFFF and so is never a program mode.
    return static_cast<uint32_t>(mode) <= static_cast<uint32_t>(kModeProgram);
}

bool IsTestOrRunMode(int32_t mode)
{
    // The subtraction wraps modes below kModeTest to large values, so one comparison tests the
    // whole kModeTest..kModeRemoteRun span.
    return static_cast<uint32_t>(mode) - static_cast<uint32_t>(kModeTest) <=
           static_cast<uint32_t>(kModeRemoteRun - kModeTest);
}

int32_t Init(const CommandRecord *record)
{
    SetAutoAcquire((CommandOptions(record) & kInitOptionAutoAcquire) != 0);
    EmitMessage(ZEK_MESSAGE("%s: Init OK"), kModuleName);
    return kResultOk;
}

int32_t Deinstall()
{
    MarkDeinstalled();
    EmitMessage(ZEK_MESSAGE("%s: Deinstalled OK."), kModuleName);
    return kResultOk;
}

int32_t SetMode(const CommandRecord *record)
{
    const int32_t newMode = record->newMode;
    const int32_t oldMode = currentMode;
    int32_t result = kResultOk;

    // The block is fetched only on leaving a program mode; a change between test and run modes
    // keeps it.
    if (IsProgramMode(newMode))
        ReleaseMathStatus();
    else if (IsTestOrRunMode(newMode) && IsProgramMode(oldMode))
        result = SetMathStatPtrs();

    currentMode = newMode;
    EmitMessage(ZEK_MESSAGE("%s: SetMode(old=%s, new=%s)"), kModuleName, ModeName(oldMode),
                ModeName(newMode));
    return result;
}

} // namespace

const char *ModeName(int32_t mode)
{
    if (mode < kModeFault || mode > kModeRemoteRun)
        return kUnknownModeName;
    return kModeNames[mode - kModeFault];
}

int32_t SelectCommand(CommandRecord *record)
{
    const int16_t code = static_cast<int16_t>(static_cast<uint32_t>(record->command) & kCommandCodeMask);
    switch (code) {
    case kCommandInit:
        return Init(record);
    case kCommandDeinstall:
        return Deinstall();
    case kCommandNothing:
        return kResultOk;
    case kCommandSetMode:
        return SetMode(record);
    default:
        return kResultUnrecognised;
    }
}
