// The Windows binding's side of an i386 host, whichever loader placed the
// DLL (our PE loader in the i386 Linux host, the system's in zek-sim.exe's
// 32-bit helper): the calls into the module with its calling convention,
// and the services it reaches through our service entry
// (service_entry_i386.S) with the service's offset in EAX.
#include <stdarg.h>

#include <string>

#include "host.h"

#if !defined(__i386__)
#error "the Windows binding's calls need an i386 host"
#endif

extern "C" {
// The code address handed to the module with Init.
void ZekServiceEntry();

// Reached from ZekServiceEntry with the module's stack, which is aligned to
// 4 bytes only; each realigns before it does anything else.
__attribute__((force_align_arg_pointer)) void ZekMessageService(const char *format, ...);
__attribute__((force_align_arg_pointer)) void *ZekStatusBlockService(int32_t a, int32_t b,
                                                                      int32_t c);
__attribute__((force_align_arg_pointer)) void ZekUnexpectedService(uint32_t offset);
}

void ZekMessageService(const char *format, ...)
{
    if (zekhost::ModuleHost::current == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = zekhost::FormatMessage(format, arguments);
    va_end(arguments);
    zekhost::ModuleHost::current->RecordMessage(text);
}

void *ZekStatusBlockService(int32_t a, int32_t b, int32_t c)
{
    if (zekhost::ModuleHost::current == nullptr)
        return nullptr;
    return zekhost::ModuleHost::current->AnswerStatusRequest(a, b, c);
}

void ZekUnexpectedService(uint32_t offset)
{
    if (zekhost::ModuleHost::current != nullptr)
        zekhost::ModuleHost::current->RecordUnexpectedService(offset);
}

namespace zekhost {

void *HostServiceLink()
{
    return reinterpret_cast<void *>(&ZekServiceEntry);
}

int32_t CallEntry(const LoadedModule &module, CommandRecord *record)
{
    typedef int32_t(ZEK_WINDOWS_CALL * Entry)(CommandRecord *, int32_t);
    return reinterpret_cast<Entry>(module.entry)(record, 0);
}

int32_t CallHandlerAt(void *handler, int32_t enable, int32_t operandCount, Operand *operands)
{
    return reinterpret_cast<WindowsHandler>(handler)(enable, operandCount, operands);
}

} // namespace zekhost
