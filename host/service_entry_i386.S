// The service entry our host hands to the Windows module with Init.  The
// module's forwarding routines arrive here with the service's byte offset in
// EAX and the caller's arguments and return address on the stack, untouched;
// the caller removes the arguments.  The two services the module uses are
// C functions that take those arguments as they lie, so we jump to them.
//
// Assembled for the i386 Linux host (ELF) and for zek-sim.exe's 32-bit
// helper (PE, whose C names carry a leading underscore): the one difference
// is in the macros below.

#include "src/interface/host_interface.h"

#if defined(_WIN32)
#define C_NAME(name) _##name
#define FUNCTION_START(name)
#define FUNCTION_END(name)
#else
#define C_NAME(name) name
#define FUNCTION_START(name) .type name, @function
#define FUNCTION_END(name) .size name, .-name
#endif

	.text
	.globl C_NAME(ZekServiceEntry)
	FUNCTION_START(C_NAME(ZekServiceEntry))
C_NAME(ZekServiceEntry):
	cmpl $ZEK_SERVICE_MESSAGE, %eax
	je C_NAME(ZekMessageService)
	cmpl $ZEK_SERVICE_STATUS_BLOCK, %eax
	je C_NAME(ZekStatusBlockService)
	// Any other slot: note which, answer 0.
	pushl %eax
	call C_NAME(ZekUnexpectedService)
	addl $4, %esp
	xorl %eax, %eax
	ret
	FUNCTION_END(C_NAME(ZekServiceEntry))

#if !defined(_WIN32)
	.section .note.GNU-stack,"",@progbits
#endif
