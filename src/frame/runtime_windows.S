// Windows binding: the library links no C runtime, yet the compiler may still
// emit calls to these for block copies and clears.  Written here in assembly
// so that no compiler can turn their loops back into calls to themselves.
// The direction flag is clear on entry, as the calling convention promises.

	.text

	.globl _memcpy
	.p2align 2
_memcpy:
	pushl %edi
	pushl %esi
	movl 12(%esp), %edi
	movl 16(%esp), %esi
	movl 20(%esp), %ecx
	movl %edi, %eax
	rep movsb
	popl %esi
	popl %edi
	ret

	.globl _memmove
	.p2align 2
_memmove:
	pushl %edi
	pushl %esi
	movl 12(%esp), %edi
	movl 16(%esp), %esi
	movl 20(%esp), %ecx
	movl %edi, %eax
	// Copy backwards only when the destination starts inside the source.
	cmpl %esi, %edi
	jbe 1f
	leal (%esi,%ecx), %edx
	cmpl %edx, %edi
	jae 1f
	leal -1(%esi,%ecx), %esi
	leal -1(%edi,%ecx), %edi
	std
	rep movsb
	cld
	jmp 2f
1:	rep movsb
2:	popl %esi
	popl %edi
	ret

	.globl _memset
	.p2align 2
_memset:
	pushl %edi
	movl 8(%esp), %edi
	movzbl 12(%esp), %eax
	movl 16(%esp), %ecx
	movl %edi, %edx
	rep stosb
	movl %edx, %eax
	popl %edi
	ret
