// The floor of every measurement: a handler of the same signature that does
// nothing, in a shared object of its own, loaded and called like the module's.
// (Its name is ZEK_FLOOR_HANDLER_NAME of paths.h.)
#include <stdint.h>

#include "../src/table/operand.h"

extern "C" __attribute__((visibility("default"))) int32_t ZEK_HANDLER_CALL
HandleNothing(int32_t enable, int32_t operandCount, Operand *operands)
{
    (void)enable;
    (void)operandCount;
    (void)operands;
    return 1;
}
