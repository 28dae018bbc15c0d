// Windows binding: the host hands over one code address, its service entry,
// and the module reaches every service through a forwarding routine that
// names the service by its byte offset in EAX (forwarders_windows.S).
#include "host_link.h"
#include "../interface/host_interface.h"

// Read by the forwarding routines; null until the first Init delivers it.
extern "C" void *ZekServiceEntry;
void *ZekServiceEntry = nullptr;

// The forwarding routine of the status-block service (offset 0x18).  The
// caller removes the arguments.
extern "C" __attribute__((cdecl)) void *ZekHostService18(int32_t a, int32_t b, int32_t c);

void SetHostLink(void *link)
{
    ZekServiceEntry = link;
}

uint16_t *RequestStatusBlock()
{
    return static_cast<uint16_t *>(ZekHostService18(kStatusRequestA, kStatusRequestB, kStatusRequestC));
}
