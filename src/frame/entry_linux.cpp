// Linux binding: the shared object's one exported function.
#include "commands.h"
#include "host_link.h"
#include "../table/definition_table.h"

extern "C" __attribute__((visibility("default"))) int32_t mainEntry4(CommandRecord *record)
{
    // Negative commands deliver the host's services or ask for the table, and
    // then still go through the selection on their low 16 bits.
    if (record->command < 0) {
        if (record->command == kCommandHandOver)
            SetHostLink(record->pointer);
        else
            record->pointer = DefinitionTableAddress();
    }
    return SelectCommand(record);
}
