#include "math_status.h"

#include "prologue.h"

#include "binding.h"
#include "host_link.h"
#include "module_name.h"

namespace {

// Where the module stands with the host's block.  Two facts make the state:
// whether a block is in hand, and whether a fetch has succeeded since the
// last Deinstall.
//
//   Idle                  no block, none fetched: the gate fetches itself
//                         when auto-acquire is on
//   Held                  a fetched block, in use
//   Released              the block given up in a program mode: the gate
//                         waits for a change of mode to fetch it again
//   HeldAfterDeinstall    a block still in use after Deinstall
//
// A successful fetch leads to Held from every state.  Losing the block (a
// program mode, or a fetch the host answers with null) leads from Held to
// Released and from HeldAfterDeinstall to Idle; Deinstall leads from Held to
// HeldAfterDeinstall and from Released to Idle.  Other events leave the
// state as it is.
enum GateState : uint8_t {
    kGateIdle,
    kGateReleased,
    kGateHeld,
    kGateHeldAfterDeinstall,
};

// The two held states come last, so one comparison tells them.
bool HoldsBlock(GateState state)
{
    return state >= kGateHeld;
}

GateState StateWithoutBlock(GateState state)
{
    switch (state) {
    case kGateHeld:
        return kGateReleased;
    case kGateHeldAfterDeinstall:
        return kGateIdle;
    default:
        return state;
    }
}

GateState StateAfterDeinstall(GateState state)
{
    switch (state) {
    case kGateHeld:
        return kGateHeldAfterDeinstall;
    case kGateReleased:
        return kGateIdle;
    default:
        return state;
    }
}

GateState gateState = kGateIdle;
bool autoAcquire = false;
uint16_t *statusBlock = nullptr; // meaningful in the held states only

// Every change of state goes through here, so that the block the gate reads
// is the fetched one exactly in the held states.
void EnterGateState(GateState state)
{
    gateState = state;
    heldStatusBlock = HoldsBlock(state) ? statusBlock : nullptr;
}

} // namespace

uint16_t *heldStatusBlock = nullptr;

int32_t SetMathStatPtrs()
{
    uint16_t *const block = RequestStatusBlock();
    if (block == nullptr) {
        EnterGateState(StateWithoutBlock(gateState));
        EmitMessage(ZEK_MESSAGE("%s: SetMathStatPtrs() ec=%d"), kModuleName,
                    static_cast<int>(kResultNoStatusBlock));
        return kResultNoStatusBlock;
    }
    statusBlock = block;
    EnterGateState(kGateHeld);
    return kResultOk;
}

void ReleaseMathStatus()
{
    EnterGateState(StateWithoutBlock(gateState));
}

void SetAutoAcquire(bool enabled)
{
    autoAcquire = enabled;
}

void MarkDeinstalled()
{
    EnterGateState(StateAfterDeinstall(gateState));
}

uint16_t *AcquireStatusBlockAtGate()
{
    if (HoldsBlock(gateState))
        return statusBlock;
    if (gateState == kGateReleased || !autoAcquire)
        return nullptr;
    if (SetMathStatPtrs() != kResultOk)
        return nullptr;
    return statusBlock;
}

int32_t FetchStatusBlockAndRun(GatedHandler handler, int32_t enable, int32_t operandCount, Operand *operands)
{
    if (AcquireStatusBlockAtGate() == nullptr)
        return kHandlerDone;
    return handler(enable, operandCount, operands);
}
