// The eleven instruction handlers named by the definition table.
#ifndef ZEK_TABLE_HANDLERS_H
#define ZEK_TABLE_HANDLERS_H

#include "operand.h"

#define ZEK_DECLARE_HANDLER(name) \
    int32_t ZEK_HANDLER_CALL name(int32_t enable, int32_t operandCount, Operand *operands)

// Each handler's operands in the order of its table row; kCount is the row's
// operand count (the table is built from it, and checks that every operand
// below kCount has a descriptor and none above it has).
struct AbsOperands {
    enum : int32_t { kSource, kDest, kCount };
};
struct DecodeOperands { // DCD and ENC
    enum : int32_t { kSource, kDest, kCount };
};
struct DdvOperands {
    enum : int32_t { kSource, kDest, kCount };
};
struct DivOperands {
    enum : int32_t { kSourceA, kSourceB, kDest, kCount };
};
struct MulOperands {
    enum : int32_t { kSourceA, kSourceB, kDest, kCount };
};
struct ScpOperands {
    enum : int32_t { kInput, kInputMin, kInputMax, kScaleMin, kScaleMax, kOutput, kCount };
};
struct SclOperands {
    enum : int32_t { kSource, kRate, kOffset, kDest, kCount };
};
struct SequencerOperands { // SQCW and SQCF
    enum : int32_t { kFile, kMask, kReference, kControl, kCount };
};
struct SwapOperands {
    enum : int32_t { kFile, kLength, kCount };
};

ZEK_DECLARE_HANDLER(HandleABS);
ZEK_DECLARE_HANDLER(HandleDCD);
ZEK_DECLARE_HANDLER(HandleDDV);
ZEK_DECLARE_HANDLER(HandleDIV);
ZEK_DECLARE_HANDLER(HandleMUL);
ZEK_DECLARE_HANDLER(HandleENC);
ZEK_DECLARE_HANDLER(HandleSCP);
ZEK_DECLARE_HANDLER(HandleSCL);
ZEK_DECLARE_HANDLER(HandleSQCW);
ZEK_DECLARE_HANDLER(HandleSQCF);
ZEK_DECLARE_HANDLER(HandleSWP);

#endif
