#include "math_status.h"

#include "binding.h"
#include "host_link.h"
#include "module_name.h"

namespace {

uint16_t *statusBlock = nullptr;
uint16_t *overflowSelectWord = nullptr;
uint16_t *mathRegisterWords = nullptr;
uint16_t *faultWord = nullptr;
bool statusAcquired = false;
bool autoAcquire = false;

} // namespace

int32_t SetMathStatPtrs()
{
    statusBlock = RequestStatusBlock();
    if (statusBlock == nullptr) {
        EmitMessage(ZEK_MESSAGE("%s: SetMathStatPtrs() ec=%d"), kModuleName,
                    static_cast<int>(kResultNoStatusBlock));
        return kResultNoStatusBlock;
    }
    overflowSelectWord = statusBlock + kStatusSelectWord;
    mathRegisterWords = statusBlock + kStatusMathLowWord;
    faultWord = statusBlock + kStatusFaultWord;
    statusAcquired = true;
    return kResultOk;
}

void ReleaseMathStatus()
{
    statusBlock = nullptr;
}

void SetAutoAcquire(bool enabled)
{
    autoAcquire = enabled;
}

void ClearStatusAcquired()
{
    statusAcquired = false;
}

bool PassMathStatusGate(MathStatusWords *words)
{
    if (statusBlock == nullptr) {
        // A block once fetched comes back only through a change of mode.
        if (statusAcquired || !autoAcquire)
            return false;
        if (SetMathStatPtrs() != kResultOk)
            return false;
    }
    words->flags = statusBlock + kStatusFlagsWord;
    words->overflowSelect = overflowSelectWord;
    words->mathRegister = mathRegisterWords;
    words->fault = faultWord;
    return true;
}
