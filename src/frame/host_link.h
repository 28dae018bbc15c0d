// The host's services as the module reaches them.
//
// Until the host has delivered its services (the interface hand-over on Linux,
// the first Init on Windows) a message is dropped and a status-block request
// answers null, so nothing is ever called through a missing link.
#ifndef ZEK_FRAME_HOST_LINK_H
#define ZEK_FRAME_HOST_LINK_H

#include <stdint.h>

// Remembers the host's service table (Linux) or service entry (Windows).
void SetHostLink(void *link);

// Sends a formatted text through the host's message service.
extern "C" void EmitMessage(const char *format, ...);

// Asks the host's status-block service for the math status block.
uint16_t *RequestStatusBlock();

#endif
