// The service entry our host hands to the Windows module with Init.  The
// module's forwarding routines arrive here with the service's byte offset in
// EAX and the caller's arguments and return address on the stack, untouched;
// the caller removes the arguments.  The two services the module uses are
// C functions that take those arguments as they lie, so we jump to them.

	.text
	.globl ZekServiceEntry
	.type ZekServiceEntry, @function
ZekServiceEntry:
	cmpl $0x14, %eax
	je ZekMessageService
	cmpl $0x18, %eax
	je ZekStatusBlockService
	// Any other slot: note which, answer 0.
	pushl %eax
	call ZekUnexpectedService
	addl $4, %esp
	xorl %eax, %eax
	ret
	.size ZekServiceEntry, .-ZekServiceEntry

	.section .note.GNU-stack,"",@progbits
