#include "../../table/handlers.h"

int32_t ZEK_HANDLER_CALL HandleSQCW(int32_t, int32_t, Operand *)
{
    return 1;
}

int32_t ZEK_HANDLER_CALL HandleSQCF(int32_t, int32_t, Operand *)
{
    return 1;
}
