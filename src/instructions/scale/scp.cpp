#include "../../table/handlers.h"

int32_t ZEK_HANDLER_CALL HandleSCP(int32_t, int32_t, Operand *)
{
    return 1;
}
