// The instruction handlers named by the definition table.
#ifndef ZEK_TABLE_HANDLERS_H
#define ZEK_TABLE_HANDLERS_H

#include "../interface/instruction_list.h"
#include "operand.h"

#define ZEK_DECLARE_HANDLER(name) \
    int32_t ZEK_HANDLER_CALL name(int32_t enable, int32_t operandCount, Operand *operands)

// One handler per row of the instruction list; each row's operand
// enumeration is there too.
#define ZEK_DECLARE_ROW_HANDLER(mnemonic, description, operandList, descriptors, rules) \
    ZEK_DECLARE_HANDLER(Handle##mnemonic);
ZEK_INSTRUCTIONS(ZEK_DECLARE_ROW_HANDLER)
#undef ZEK_DECLARE_ROW_HANDLER

#endif
