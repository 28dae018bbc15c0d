// The Linux binding's calls into a loaded module, whichever loader placed it
// (dlopen, or LoadLibrary for zek-sim.exe's development module): the entry
// takes the command record, the handlers the plain C convention.
#include "host.h"

namespace zekhost {

// No Windows module is loaded here, so there is no Windows service entry.
void *HostServiceLink()
{
    return nullptr;
}

int32_t CallEntry(const LoadedModule &module, CommandRecord *record)
{
    typedef int32_t (*Entry)(CommandRecord *);
    return reinterpret_cast<Entry>(module.entry)(record);
}

int32_t CallHandlerAt(void *handler, int32_t enable, int32_t operandCount, Operand *operands)
{
    return reinterpret_cast<LinuxHandler>(handler)(enable, operandCount, operands);
}

} // namespace zekhost
