// libgcc's integer division routines call __aeabi_idiv0 / __aeabi_ldiv0 on a
// zero divisor, and libgcc's own versions raise a signal through the C
// library.  The module never divides by zero (every divisor is tested first),
// so these versions only return 0 and keep the C library out of the link.
#if defined(__arm__)
extern "C" {

int __aeabi_idiv0(int value)
{
    return value;
}

long long __aeabi_ldiv0(long long value)
{
    return value;
}
}
#endif
