#!/usr/bin/env bash
# Checks the binary properties of the built Windows deliverable.
#   check_windows_deliverable.sh <zek.qrb> <release version>
set -u
module=$1
version=$2
source "$(dirname "$0")/../checks.sh"

objdump=i686-w64-mingw32-objdump
if [ ! -f "$module" ]; then
  fail "$module exists"
  exit 1
fi

# --- Headers, directories, exports and the table, read from the file itself --
structure=$(python3 - "$module" <<'EOF'
import struct, sys, re

data = open(sys.argv[1], 'rb').read()
failures = 0
def report(ok, text):
    global failures
    print(('ok    ' if ok else 'FAIL  ') + text)
    failures += 0 if ok else 1

def u16(o): return struct.unpack_from('<H', data, o)[0]
def u32(o): return struct.unpack_from('<I', data, o)[0]

if data[:2] != b'MZ' or data[u32(0x3C):u32(0x3C) + 4] != b'PE\0\0':
    report(False, 'MZ and PE signatures')
    sys.exit(1)
pe = u32(0x3C)
machine, nsections = u16(pe + 4), u16(pe + 6)
optsize, characteristics = u16(pe + 20), u16(pe + 22)
opt = pe + 24
report(machine == 0x14C, 'i386 machine (0x%04x)' % machine)
report(u16(opt) == 0x10B, 'PE32 optional header (magic 0x%04x)' % u16(opt))
report(characteristics & 0x2000 and characteristics & 0x0002,
       'executable DLL image (characteristics 0x%04x)' % characteristics)
entry, base = u32(opt + 16), u32(opt + 28)
ndirs = u32(opt + 92)
dirs = [(u32(opt + 96 + 8 * i), u32(opt + 100 + 8 * i)) for i in range(ndirs)]
dirs += [(0, 0)] * (16 - len(dirs))

sections = []
for i in range(nsections):
    s = opt + optsize + 40 * i
    name = data[s:s + 8].rstrip(b'\0').decode('latin-1')
    vsize, va, rawsize, rawoff = u32(s + 8), u32(s + 12), u32(s + 16), u32(s + 20)
    sections.append((name, va, vsize, rawoff, rawsize, u32(s + 36)))

def section_of(rva):
    for sec in sections:
        if sec[1] <= rva < sec[1] + max(sec[2], sec[4]):
            return sec
    return None

def file_offset(rva):
    sec = section_of(rva)
    if sec is None or rva - sec[1] >= sec[4]:
        return None
    return sec[3] + rva - sec[1]

def cstring(rva):
    o = file_offset(rva)
    return None if o is None else data[o:data.index(b'\0', o)].decode('latin-1')

CODE, EXECUTE, INIT_DATA, READ, WRITE = 0x20, 0x20000000, 0x40, 0x40000000, 0x80000000

# Nothing runs when the library is loaded.
trivial = False
if entry != 0:
    o = file_offset(entry)
    trivial = o is not None and data[o:o + 8] == bytes.fromhex('b801000000c20c00')
report(entry == 0 or trivial,
       'entry point 0 or one that only returns TRUE (0x%x)' % entry)
dllflags = u16(opt + 70)
report(dllflags & 0x0400, 'marked as having no SEH handlers (DLL characteristics 0x%04x)' % dllflags)
report(dirs[9] == (0, 0), 'no thread-local storage directory')
report(dirs[10] == (0, 0), 'no load configuration directory')
report(dirs[3] == (0, 0) and dirs[14] == (0, 0), 'no exception or runtime header directory')
names = [sec[0] for sec in sections]
report(not any(n in ('.tls', '.CRT', '.ctors', '.dtors', '.init', '.pdata') for n in names),
       'no .tls, .CRT, .ctors or .pdata section (sections: %s)' % ' '.join(names))

# Imports: none.  The linker's import directory may hold its all-zero
# terminator alone, which names no DLL.
irva, isize = dirs[1]
descriptors = 0
if isize:
    o = file_offset(irva)
    while o is not None and data[o:o + 20] != bytes(20):
        descriptors += 1
        o += 20
report(descriptors == 0, 'no import descriptor (found %d)' % descriptors)
report(dirs[11] == (0, 0) and dirs[12] == (0, 0) and dirs[13] == (0, 0),
       'no bound, delayed or address-table imports')
dll = sorted(set(m.decode('latin-1') for m in re.findall(
    rb'[A-Za-z0-9_.+-]*\.dll\b|kernel32|msvcr[t0-9]*|ucrtbase|api-ms-win', data, re.I)))
report(not dll, 'no DLL named anywhere in the file (found: %s)' % (' '.join(dll) or 'none'))

# Exports: exactly the three names.
erva, esize = dirs[0]
exports = {}
if esize:
    e = file_offset(erva)
    nfunc, nname = u32(e + 20), u32(e + 24)
    funcs, namesrva, ords = file_offset(u32(e + 28)), file_offset(u32(e + 32)), file_offset(u32(e + 36))
    for i in range(nname):
        name = cstring(u32(namesrva + 4 * i))
        exports[name] = u32(funcs + 4 * u16(ords + 2 * i))
    report(nfunc == 3, 'three exported addresses (found %d)' % nfunc)
expected = ['_FUNCTION_TABLE', '__main@8', '_main']
report(sorted(exports) == expected, 'exports exactly %s (found: %s)' % (' '.join(expected), ' '.join(sorted(exports))))
main, alias, table = exports.get('_main'), exports.get('__main@8'), exports.get('_FUNCTION_TABLE')
report(main is not None and main == alias, '_main and __main@8 at the same address')
sec = section_of(main) if main else None
report(sec is not None and sec[5] & EXECUTE and sec[5] & CODE,
       '_main lies in code (%s)' % (sec[0] if sec else 'nowhere'))
report(not any(erva <= rva < erva + esize for rva in exports.values()), 'no forwarded export')

# The table: 2064 bytes of writable initialised data at the exported address.
SIZE, ENTRY = 2064, 172
sec = section_of(table) if table else None
flags = sec[5] if sec else 0
report(sec is not None and flags & WRITE and flags & READ and flags & INIT_DATA
       and not flags & (EXECUTE | CODE),
       '_FUNCTION_TABLE in writable data, not code (%s, flags 0x%08x)' % (sec[0] if sec else 'nowhere', flags))
report(sec is not None and table + SIZE <= sec[1] + min(sec[2], sec[4]),
       '_FUNCTION_TABLE has its 2064 bytes in the file')

rrva, rsize = dirs[5]
relocated = set()
o = file_offset(rrva) if rsize else None
end = o + rsize if o is not None else 0
while o is not None and o + 8 <= end:
    page, block = u32(o), u32(o + 4)
    if block < 8:
        break
    for k in range(8, block, 2):
        word = u16(o + k)
        if word >> 12 == 3:
            relocated.add(page + (word & 0xFFF))
    o += block

t = file_offset(table) if table else None
if t is not None and t + SIZE <= len(data):
    rows = [data[t + ENTRY * i:t + ENTRY * (i + 1)] for i in range(12)]
    mnemonics = [re.sub(r'[^ -~]', '?', r[:16].rstrip(b'\0').decode('latin-1')) for r in rows]
    want = ['ABS', 'DCD', 'DDV', 'DIV', 'MUL', 'ENC', 'SCP', 'SCL', 'SQCW', 'SQCF', 'SWP', '']
    report(mnemonics == want, 'mnemonics at 172-byte steps (found: %s)' % ' '.join(mnemonics[:11]))
    report(rows[11] == bytes(ENTRY), 'the twelfth entry is all zero bytes')
    counts = [r[54] for r in rows]
    report(counts == [2, 2, 2, 3, 3, 2, 6, 4, 4, 4, 2, 0], 'one-byte operand counts at byte 54 (%s)' % counts)
    report(all(r[52:54] == b'\0\0' for r in rows), 'reserved bytes 52-53 zero')
    labels_ok = all(r[55 + 13 * k] != 0 for r, c in zip(rows, counts) for k in range(c))
    unused_zero = all(r[55 + 13 * c:] == bytes(ENTRY - 55 - 13 * c) for r, c in zip(rows, counts))
    report(labels_ok and unused_zero, 'operand descriptors from byte 55, 13 bytes each, unused ones zero')
    handlers_ok = True
    for i, r in enumerate(rows[:11]):
        va = struct.unpack_from('<I', r, 48)[0]
        hs = section_of(va - base) if va >= base else None
        handlers_ok &= hs is not None and bool(hs[5] & EXECUTE) and (table + ENTRY * i + 48) in relocated
    report(handlers_ok, 'every handler field points into code and is relocated with the image')
sys.exit(1 if failures else 0)
EOF
)
structure_status=$?
printf '%s\n' "$structure"
failures=$((failures + $(grep -c '^FAIL' <<<"$structure")))
[ $structure_status -eq 0 ] || [ "$(grep -c '^FAIL' <<<"$structure")" -ne 0 ] || fail "PE structure readable"

# --- Cross-check the exports with the toolchain's own reader ------------------
private=$($objdump -p "$module")
listed=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
check "objdump lists the exports _FUNCTION_TABLE __main@8 _main (found: $listed)" '[ "$listed" = "_FUNCTION_TABLE __main@8 _main " ]'
check "objdump reads no imported DLL" '! sed -n "/The Import Tables/,/Export Tables/p" <<<"$private" | grep -qiE "DLL Name:|\.dll"'

# --- The code ------------------------------------------------------------------
disassembly=$($objdump -d --no-show-raw-insn "$module")
# Instructions, one per line: address, mnemonic and operands.
instructions=$(awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ { print $1 " " $2 }' <<<"$disassembly")
segment=$(grep -E '%[fg]s:' <<<"$instructions" | head -n 3)
check "nothing reached through fs: or gs: (no SEH, no TLS)" '[ -z "$segment" ]'
[ -z "$segment" ] || printf '      %s\n' "$segment"

# Double arithmetic is SSE2 only, so the x87 control word cannot matter.  An x87
# load or store of a function result is exact and is only noted; any x87
# arithmetic, conversion, comparison or control-word access fails.
x87=$(awk '{ print $2 }' <<<"$instructions" | grep -E '^f[a-z0-9]+$' | sort -u)
x87moves='^(fld|flds|fldl|fldt|fst|fsts|fstl|fstp|fstps|fstpl|fstpt)$'
x87bad=$(grep -vE "$x87moves" <<<"$x87" | grep -v '^$' | tr '\n' ' ')
check "no x87 arithmetic, conversion or control-word access (found: ${x87bad:-none})" '[ -z "$x87bad" ]'
x87loads=$(grep -E "$x87moves" <<<"$x87" | tr '\n' ' ')
if [ -n "$x87loads" ]; then
  where=$(awk '/^[0-9a-f]+ <.*>:$/ { f = $2 } $2 ~ /^f(ld|st)/ { print f }' <<<"$(awk -F'\t' '/^[0-9a-f]+ </ { print; next } NF >= 2 { print $1, $2 }' <<<"$disassembly")" | sort -u | tr '\n' ' ')
  printf 'note  x87 moves of function results: %s in %s\n' "$x87loads" "$where"
fi
check "uses SSE2 double arithmetic" 'grep -qE "^[^ ]+ (addsd|subsd|mulsd|divsd|cvtsi2sd|cvttsd2si|comisd|ucomisd)\b" <<<"$instructions"'

# No static constructors: the linker's constructor list, when its symbol is
# there to find, holds only its -1 head and 0 tail.
ctor=$(sed -n 's/^\([0-9a-f]*\) <_*CTOR_LIST__>:$/\1/p' <<<"$disassembly" | head -n 1)
if [ -n "$ctor" ]; then
  words=$($objdump -s -j .text --start-address=0x$ctor --stop-address=$((16#$ctor + 8)) "$module" | awk '/^ [0-9a-f]+ / { print $2 $3 }')
  check "no static constructors (constructor list $words)" '[ "$words" = "ffffffff00000000" ]'
fi

# --- The version stamp, read by the toolchain's resource reader ------------------
resources=$(i686-w64-mingw32-windres -J coff -O rc -i "$module" 2>&1)
IFS=. read -r major minor patch <<<"$version"
check "version resource: FILEVERSION and PRODUCTVERSION $major, $minor, $patch, 0" \
  'grep -qE "^ *FILEVERSION $major, $minor, $patch, 0$" <<<"$resources" &&
   grep -qE "^ *PRODUCTVERSION $major, $minor, $patch, 0$" <<<"$resources"'
for value in "FileVersion\", \"$version" "ProductVersion\", \"$version" "ProductName\", \"zek" \
             "FileDescription\", \"zek " "LegalCopyright\", \"Copyright "; do
  check "version resource: \"$value\"" 'grep -qF "VALUE \"$value" <<<"$resources"'
done
check "the plain string \"zek $version\"" 'grep -aq "zek $version" "$module"'

finish_checks binary "$module" "all binary checks passed for $module"
