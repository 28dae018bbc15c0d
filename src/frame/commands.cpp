#include "commands.h"

#include "host_link.h"
#include "math_status.h"
#include "module_name.h"

namespace {

enum : int32_t { kModeFault = -1, kModeRemoteProgram = 0, kModeProgram = 1, kModeRemoteRun = 5 };

// Indexed by mode number plus one.
const char *const kModeNames[] = {"FAULT", "REM_PROG", "PROG", "TEST", "REM_TEST", "RUN", "REM_RUN"};

// Printed for a mode number the module has no name for.
const char kUnknownModeName[] = "UNKNOWN";

int32_t currentMode = kModeProgram;

// Unsigned comparisons, so that negative mode numbers count as large.
bool IsProgramMode(int32_t mode)
{
    return static_cast<uint32_t>(mode) <= static_cast<uint32_t>(kModeProgram);
}

bool IsTestOrRunMode(int32_t mode)
{
    return static_cast<uint32_t>(mode) - 2u <= static_cast<uint32_t>(kModeRemoteRun - 2);
}

int32_t Init(const CommandRecord *record)
{
    SetAutoAcquire((CommandOptions(record) & 1) != 0);
    EmitMessage(ZEK_MESSAGE("%s: Init OK"), kModuleName);
    return 0;
}

int32_t Deinstall()
{
    ClearStatusAcquired();
    EmitMessage(ZEK_MESSAGE("%s: Deinstalled OK."), kModuleName);
    return 0;
}

int32_t SetMode(const CommandRecord *record)
{
    const int32_t newMode = record->newMode;
    const int32_t oldMode = currentMode;
    int32_t result = 0;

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
    return kModeNames[mode + 1];
}

int32_t SelectCommand(CommandRecord *record)
{
    const int16_t code = static_cast<int16_t>(static_cast<uint32_t>(record->command) & 0xFFFFu);
    switch (code) {
    case kCommandInit:
        return Init(record);
    case kCommandDeinstall:
        return Deinstall();
    case kCommandNothing:
        return 0;
    case kCommandSetMode:
        return SetMode(record);
    default:
        return kResultUnrecognised;
    }
}
