// The service entry our host hands to the Windows module with Init.  The
// module's forwarding routines arrive here with the service's byte offset in
// EAX and the caller's arguments and return address on the stack, untouched;
// the caller removes the arguments.  The two services the module uses are
// C functions that take those arguments as they lie, so we jump to them.

#include "src/interface/host_interface.h"

	.text
	.globl ZekServiceEntry
	.type ZekServiceEntry, @function
ZekServiceEntry:
	cmpl $ZEK_SERVICE_MESSAGE, %eax
	je ZekMessageService
	cmpl $ZEK_SERVICE_STATUS_BLOCK, %eax
	je ZekStatusBlockService
	// Any other slot: note which, answer 0.
	pushl %eax
	call ZekUnexpectedService
	addl $4, %esp
	xorl %eax, %eax
	ret
	.size ZekServiceEntry, .-ZekServiceEntry

	.section .note.GNU-stack,"",@progbits
