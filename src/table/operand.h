// How the module reads an operand record (the record is in the host interface).
#ifndef ZEK_TABLE_OPERAND_H
#define ZEK_TABLE_OPERAND_H

#include "../frame/binding.h"

static inline bool OperandIsFloat(const Operand *operand)
{
    return IsFloatWordSet(operand->isFloat);
}

#endif
