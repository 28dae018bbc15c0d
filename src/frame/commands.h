// The commands of the entry function, common to both bindings.
#ifndef ZEK_FRAME_COMMANDS_H
#define ZEK_FRAME_COMMANDS_H

#include <stdint.h>

#include "binding.h"

// Carries out the command named by the low 16 bits of the command word, with
// this binding's command codes; -999 for anything it does not know.
int32_t SelectCommand(CommandRecord *record);

// Text used in the mode message for each mode number.
const char *ModeName(int32_t mode);

#endif
