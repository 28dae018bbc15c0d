// Windows binding: the 46 forwarding routines through which the module
// reaches the host's services.  Each names its service by its byte offset in
// EAX and jumps to the host's service entry, so the host sees the caller's
// arguments and return address as they were; the result comes back in EAX
// and the caller removes the arguments.
//
// Until an Init has delivered the entry there is nothing to jump to: the call
// then returns 0 at once, so a message is dropped and a status-block request
// answers null.

	.text

	.irp offset, 00,04,08,0C,10,14,18,1C,20,24,28,2C,30,34,38,3C,40,44,48,4C,50,54,58,5C,60,64,68,6C,70,74,78,7C,80,84,88,8C,90,94,98,9C,A0,A4,A8,AC,B0,B4
	.globl _ZekHostService\offset
	.p2align 2
_ZekHostService\offset:
	movl $0x\offset, %eax
	jmp ZekForwardToHost
	.endr

	// The message service is the module's EmitMessage.
	.globl _EmitMessage
	.set _EmitMessage, _ZekHostService14

	.p2align 2
ZekForwardToHost:
	// Flags only: no register but EAX may differ from the caller's.
	cmpl $0, _ZekServiceEntry
	je 1f
	jmp *_ZekServiceEntry
1:	xorl %eax, %eax
	ret
