#!/bin/bash
# An ARM deliverable contains no floating-point routine of the toolchain's
# run-time library: every double and single operation is the module's own
# integer code (src/instructions/soft_double.h).  The deliverable keeps its
# symbol table, so the routines libgcc brought in are listed by name; the
# integer division helpers may stay.
#   check_no_softfloat.sh MODULE
set -uo pipefail
module=$1
nm=arm-linux-gnueabi-nm
symbols=$("$nm" "$module") || { echo "FAIL: $nm could not read $module"; exit 1; }
softfloat='^__aeabi_([df]|c[df]|u?[il]2[df])|^__[a-z]+[sdt]f[0-9]$|^__fix(uns)?[sdt]f[sdt]i$|^__float(un)?[sdt]i[sdt]f$|^_arm_.*[sd]f'
status=0
# Not blind: the symbol table is there (the handlers are named).
if ! grep -q HandleSCP <<<"$symbols"; then
    echo "FAIL: no HandleSCP in the symbol table of $module: the check would see nothing"
    status=1
fi
routines=$(awk 'NF >= 2 { print $NF }' <<<"$symbols" | grep -E '^_?_' | sort -u)
found=$(grep -E "$softfloat" <<<"$routines")
if [ -n "$found" ]; then
    echo "FAIL: floating-point routines of the toolchain in $module:"
    printf '  %s\n' $found
    status=1
fi
echo "run-time routines linked: $(grep -E '^__(aeabi|[a-z]+[0-9]$)' <<<"$routines" | tr '\n' ' ')"
if [ $status -eq 0 ]; then
    echo "no floating-point routine of the toolchain in $module"
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
fi
exit $status
