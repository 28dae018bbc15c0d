// The eleven instruction handlers named by the definition table.
#ifndef ZEK_TABLE_HANDLERS_H
#define ZEK_TABLE_HANDLERS_H

#include "operand.h"

#define ZEK_DECLARE_HANDLER(name) \
    int32_t ZEK_HANDLER_CALL name(int32_t enable, int32_t operandCount, Operand *operands)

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
