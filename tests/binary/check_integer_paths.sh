#!/bin/bash
# Calls with integer sources never reach a double routine (the module's own,
# soft_double.h; the toolchain's are not linked at all, see
# check_no_softfloat.sh), nor do MUL with single sources, nor DIV with finite
# ones (but for the integer quotients of 2^16 or more it leaves to the double
# steps).
#
# The call driver makes every integer-source call of MUL, DIV, DDV, ABS and
# the bit instructions, SCL and SCP (every way through them that claims no
# floating-point routine, integer and single destinations), and then MUL and
# DIV calls with single and mixed sources into every destination, under
# qemu-arm, logging each block of instructions run inside the module.  No logged
# address may lie in a double routine: the module's own (soft_double::*,
# QuotientOfDoubles) or one of the run-time library (__aeabi_d*, __aeabi_f*,
# __adddf3, __fixdfsi, ...).  Two controls must find
# such calls, or the check would prove nothing: the driver's main paths,
# which include single sources, and SCP calls with integer operands whose
# value is an exact half, which take the double steps on purpose.
#
#   check_integer_paths.sh MODULE DRIVER FLOOR TARGET EMULATOR...
# EMULATOR is the command that runs ARM programs (the build hands over its own).
set -euo pipefail
module=$1 driver=$2 floor=$3 target=$4
qemu=("${@:5}")
nm=arm-linux-gnueabi-nm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"${qemu[@]}" "$driver" "$module" "$floor" "$target" --where > "$work/where"
read -r _ low high < <(grep '^module ' "$work/where")
awk '$1 == "entry" && $3 != "floor" { print $2 }' "$work/where" > "$work/entries"

# Extent of every code symbol: from its address to the next one.
"$nm" -n "$module" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }' > "$work/symbols"

# Hexadecimal text (with or without 0x) to a number; plain awk has no strtonum.
hex='function hex(text,   i, value) {
    sub(/^0[xX]/, "", text); text = tolower(text); value = 0
    for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
    return value
}'

softfloat='^__aeabi_([df]|c[df]|u?[il]2[df])|^__[a-z]+[sd]f[0-9]$|^__fix(uns)?[sd]f[sd]i$|^__float(un)?[sd]i[sd]f$|^_ZN11soft_double|QuotientOfDoubles'

# Runs the driver in MODE under the trace; prints "calls N" and then one
# "SYMBOL" line per distinct executed routine, "soft SYMBOL" for double ones.
# qemu logs each translation block as it runs it (nochain: every run of a
# block, not only its first), by the block's first address.  That address
# names the routine the whole block lies in: a block ends at every branch,
# and no routine of the module runs on into the next without one; a call
# enters a routine by a branch, so each handler entry starts a block and the
# calls are counted exactly.  (Logging every instruction, -singlestep, gives
# the same routines and counts at five times the cost.)
# The log runs to hundreds of megabytes: it goes through a named pipe to the
# reader as qemu writes it, never to the disk, where a full or slow disk would
# cut it short; qemu's exit status and the reader's are both checked.
trace() {
    local log="$work/log" reader status=0
    rm -f "$log" && mkfifo "$log"
    # Blocks run from the first handler entry on (before it the module
    # only answered the host's commands).
    awk -v entries="$work/entries" "$hex"'
        BEGIN { while ((getline e < entries) > 0) entry[hex(e)] = 1 }
        {
            if (match($0, /\[[0-9a-f]+\/[0-9a-f]+\//) == 0) next
            split(substr($0, RSTART + 1, RLENGTH - 2), f, "/")
            if (!(f[2] in known)) known[f[2]] = hex(f[2])
            pc = known[f[2]]
            if (pc in entry) { calls++; started = 1 }
            if (started) seen[pc] = 1
        }
        END {
            print "calls", calls + 0
            for (pc in seen) printf "pc %d\n", pc
        }' "$log" > "$work/pcs" &
    reader=$!
    "${qemu[@]}" -d exec,nochain -dfilter "$low..$(printf '%#x' $((high - 1)))" \
        -D "$log" "$driver" "$module" "$floor" "$target" "$@" > "$work/plan" || status=$?
    if [ $status -ne 0 ]; then
        # The reader may still wait for a writer to open the pipe.
        kill "$reader" 2> /dev/null || true
        wait "$reader" || true
        echo "FAIL: the traced driver ($*) exited with status $status" >&2
        exit 1
    fi
    wait "$reader" || { echo "FAIL: reading the trace of the driver ($*) failed" >&2; exit 1; }
    grep -c '^call ' "$work/plan" | sed 's/^/planned /'
    echo "singles $(grep -c '^call integer-single#' "$work/plan" || true)"
    grep '^calls ' "$work/pcs"
    # Attribute each address to the routine it lies in.
    awk -v base="$low" -v pattern="$softfloat" "$hex"'
        FNR == NR { address[n] = hex($1) + hex(base); name[n] = $2; n++; next }
        $1 == "pc" {
            pc = $2; lo = 0; hi = n - 1; found = -1
            while (lo <= hi) {
                mid = int((lo + hi) / 2)
                if (address[mid] <= pc) { found = mid; lo = mid + 1 } else hi = mid - 1
            }
            routine = found < 0 ? "?" : name[found]
            if (!(routine in reported)) {
                reported[routine] = 1
                print (routine ~ pattern ? "soft " : "") routine
            }
        }' "$work/symbols" "$work/pcs" | sort
}

trace --integer-only > "$work/integer"
trace --exact-singles > "$work/singles"
trace --main > "$work/main"
trace --covering scp-half > "$work/half"

status=0
planned=$(awk '$1 == "planned" { print $2 }' "$work/integer")
calls=$(awk '$1 == "calls" { print $2 }' "$work/integer")
if [ "$planned" -lt 1000 ] || [ "$planned" != "$calls" ]; then
    echo "FAIL: $planned integer calls planned, $calls traced"
    status=1
fi
# SCL and SCP into a single destination are among them (named so).
singles=$(awk '$1 == "singles" { print $2 }' "$work/integer")
if [ "$singles" -lt 500 ]; then
    echo "FAIL: only $singles integer-source SCL and SCP calls into a single"
    status=1
fi
for handler in HandleMUL HandleDIV HandleDDV HandleABS HandleDCD HandleENC HandleSQCW HandleSQCF HandleSWP \
    HandleSCL HandleSCP; do
    if ! grep -q "$handler" "$work/integer"; then
        echo "FAIL: the integer calls never ran $handler"
        status=1
    fi
done
planned=$(awk '$1 == "planned" { print $2 }' "$work/singles")
single_calls=$(awk '$1 == "calls" { print $2 }' "$work/singles")
if [ "$planned" -lt 1000 ] || [ "$planned" != "$single_calls" ]; then
    echo "FAIL: $planned single-source calls planned, $single_calls traced"
    status=1
fi
for handler in HandleMUL HandleDIV; do
    if ! grep -q "$handler" "$work/singles"; then
        echo "FAIL: the single-source calls never ran $handler"
        status=1
    fi
done
if grep '^soft ' "$work/singles"; then
    echo "FAIL: MUL and DIV with single sources reached the double routines above"
    status=1
fi
if grep '^soft ' "$work/integer"; then
    echo "FAIL: integer-source calls reached the double routines above"
    status=1
fi
if ! grep -q '^soft ' "$work/main"; then
    echo "FAIL: the single-source calls reached no double routine: the check is blind"
    status=1
fi
if ! grep -q HandleSCP "$work/half" || ! grep -q '^soft ' "$work/half"; then
    echo "FAIL: SCP at exact halves reached no double routine: the check is blind to the scaling paths"
    status=1
fi
echo "integer-source calls: $calls ($singles SCL and SCP into a single); routines they ran:"
grep -v '^\(planned\|singles\|calls\|soft\)' "$work/integer" | tr '\n' ' '
echo
echo "MUL and DIV single-source calls: $single_calls; no double routine"
echo "single-source calls reached: $(grep '^soft ' "$work/main" | cut -d' ' -f2 | tr '\n' ' ')"
echo "SCP at exact halves ($(awk '$1 == "calls" { print $2 }' "$work/half") calls) reached: $(grep '^soft ' "$work/half" | cut -d' ' -f2 | tr '\n' ' ')"
[ $status -eq 0 ] && echo "PASS: no integer-source call reached a double routine"
exit $status
