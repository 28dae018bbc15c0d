// The Linux service table: the message and status-block services in their
// slots, every other slot a routine that records its call.  Each host has a
// table of its own; a service finds its host behind the table address the
// module passes as first argument, so hosts on several threads never meet.
#include <stdarg.h>

#include <utility>

#include "host.h"

namespace zekhost {

namespace {

ModuleHost *HostOf(void *table)
{
    return static_cast<LinuxServiceTable *>(table)->host;
}

void MessageService(void *table, const char *format, va_list arguments)
{
    HostOf(table)->RecordMessage(FormatMessage(format, arguments));
}

void *StatusBlockService(void *table, int32_t a, int32_t b, int32_t c)
{
    return HostOf(table)->AnswerStatusRequest(a, b, c);
}

// One routine per slot, so the record can say which slot was called.
template <int Slot> void *UnexpectedService(void *table)
{
    HostOf(table)->RecordUnexpectedService(Slot * kServiceSlotBytes);
    return nullptr;
}

template <int... Slots> void FillUnexpected(void **entries, std::integer_sequence<int, Slots...>)
{
    ((entries[Slots] = reinterpret_cast<void *>(&UnexpectedService<Slots>)), ...);
}

} // namespace

void FillLinuxServiceTable(LinuxServiceTable *table, ModuleHost *host)
{
    FillUnexpected(table->entries, std::make_integer_sequence<int, kServiceSlots>());
    table->entries[ServiceSlot(kServiceMessage)] = reinterpret_cast<void *>(&MessageService);
    table->entries[ServiceSlot(kServiceStatusBlock)] = reinterpret_cast<void *>(&StatusBlockService);
    table->host = host;
}

} // namespace zekhost
