// Windows binding: the library's entry function, exported as `_main` and as
// `__main@8` (exports_windows.def).  It removes its own two arguments.
#include "commands.h"
#include "host_link.h"

extern "C" int32_t ZEK_HANDLER_CALL _main(CommandRecord *record, int32_t /*unused*/)
{
    // Only a command word of exactly 1 carries the host's service entry, and
    // it is taken before the command runs so the Init message already goes
    // through it.  A null entry is stored as well: the host has withdrawn its
    // services, and from then on messages are dropped and status requests
    // answer null rather than reach a stale address.
    if (record->command == kWindowsServiceCommandWord)
        SetHostLink(record->pointer);
    return SelectCommand(record);
}
