#!/usr/bin/env bash
# Checks the binary properties of a built ARM deliverable.
#   check_arm_deliverable.sh <module.so> <eabi-version 4|5> <release version>
set -u
module=$1
eabi=$2
version=$3
source "$(dirname "$0")/../checks.sh"

readelf=arm-linux-gnueabi-readelf
objdump=arm-linux-gnueabi-objdump
header=$($readelf -h "$module")
dynamic=$($readelf -d "$module")
sections=$($readelf -S -W "$module")

check "ELF32" 'grep -q "Class:[[:space:]]*ELF32" <<<"$header"'
check "ARM machine" 'grep -q "Machine:[[:space:]]*ARM" <<<"$header"'
check "shared object" 'grep -q "Type:[[:space:]]*DYN" <<<"$header"'

flags=$(sed -n 's/.*Flags:[[:space:]]*\(0x[0-9a-fA-F]*\).*/\1/p' <<<"$header")
check "EABI version $eabi in the header flags ($flags)" '[ $(( (flags >> 24) & 0xFF )) -eq "$eabi" ]'
check "no hard-float ABI flag" '[ $(( flags & 0x400 )) -eq 0 ]'
if [ "$eabi" = 5 ]; then
  check "soft-float ABI flag" '[ $(( flags & 0x200 )) -ne 0 ]'
fi
attributes=$($readelf -A "$module")
check "no FP or SIMD architecture attribute" '! grep -qE "Tag_(FP_arch|Advanced_SIMD_arch|ABI_VFP_args)" <<<"$attributes"'
# Every VFP/NEON instruction is a coprocessor 10/11 access or a v-prefixed
# mnemonic in the disassembly.
disassembly=$($objdump -d "$module")
vfp=$(grep -P '^\s+[0-9a-f]+:\s+[0-9a-f]{8}\s+(v[a-z]+|f[a-z]+[sd]|fmstat|fmrx|fmxr|(mcr|mrc|ldc|stc)[a-z0-9]*\s+(p10|p11|10|11)\b)' <<<"$disassembly" | head -n 3)
check "no VFP or NEON instructions" '[ -z "$vfp" ]'
[ -z "$vfp" ] || printf '      %s\n' "$vfp"

globals=$($readelf --dyn-syms -W "$module" | awk '$5 == "GLOBAL" || $5 == "WEAK" { print $7 " " $8 }')
defined=$(awk '$1 != "UND" { print $2 }' <<<"$globals" | sort)
check "exactly one defined global dynamic symbol, mainEntry4 (found: $(echo $defined))" '[ "$defined" = "mainEntry4" ]'
undefined=$(awk '$1 == "UND" { print $2 }' <<<"$globals" | sort | tr '\n' ' ')
check "no undefined dynamic symbols (found: ${undefined:-none})" '[ -z "$undefined" ]'

needed=$(grep -o 'Shared library: \[[^]]*\]' <<<"$dynamic" | sed 's/.*\[\(.*\)\]/\1/' | tr '\n' ' ')
check "no NEEDED library but possibly libc (found: ${needed:-none})" '[ -z "$(tr " " "\n" <<<"$needed" | grep -v "^libc\.so" | grep -v "^$")" ]'
check "no libstdc++" '! grep -q "libstdc++" <<<"$needed" && ! $readelf --dyn-syms -W "$module" | grep -q " _Z"'
check "nothing runs at load: no DT_INIT, DT_INIT_ARRAY, DT_PREINIT_ARRAY" '! grep -qE "\((INIT|INIT_ARRAY|PREINIT_ARRAY)\)" <<<"$dynamic"'
check "no .init_array, .ctors or .init section" '! grep -qE "\] \.(init_array|ctors|init|preinit_array) " <<<"$sections"'

qrbdef=$(grep -E "\] QRBDEF " <<<"$sections")
check "section QRBDEF exists" '[ -n "$qrbdef" ]'
read -r _ type _ _ size _ sflags _ <<<"$(sed 's/^ *\[ *[0-9]*\]//' <<<"$qrbdef")"
check "QRBDEF is PROGBITS data" '[ "$type" = "PROGBITS" ]'
check "QRBDEF is writable data, not code (flags $sflags)" '[[ "$sflags" == *W* && "$sflags" == *A* && "$sflags" != *X* ]]'
check "QRBDEF is 2400 bytes (0x$size)" '[ $((16#$size)) -eq 2400 ]'
index=$(sed -n 's/^ *\[ *\([0-9]*\)\] QRBDEF .*/\1/p' <<<"$sections")
inside=$($readelf -s -W "$module" | awk -v ndx="$index" '$7 == ndx && $4 == "OBJECT" { print $3 " " $8 }')
check "QRBDEF holds the table alone (objects: $(echo $inside))" '[ "$(wc -l <<<"$inside")" -eq 1 ] && [ "$(cut -d" " -f1 <<<"$inside")" -eq 2400 ]'

# The version stamp: a note owned by "zek" of type 1 whose text is the version,
# in its own read-only section outside the table, and the plain string.
notes=$($readelf -n -W "$module")
note_hex=$(printf '%s\0' "$version" | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
check "ELF note owned by zek, type NT_VERSION, text $version" \
  'grep -A2 "^Displaying notes found in: .note.zek.version" <<<"$notes" | grep -qE "^ +zek +0x0*$(printf %x $((${#version} + 1)))[[:space:]]+NT_VERSION" &&
   grep -A3 "^Displaying notes found in: .note.zek.version" <<<"$notes" | grep -q "description data: $note_hex *$"'
note_section=$(grep -E "\] \.note\.zek\.version " <<<"$sections")
note_flags=$(awk '{ print $(NF-3) }' <<<"$note_section")
check "the note has a read-only section of its own, outside QRBDEF (flags ${note_flags:-none})" \
  '[ -n "$note_section" ] && [[ "$note_flags" == *A* && "$note_flags" != *W* && "$note_flags" != *X* ]]'
check "the plain string \"zek $version\"" 'grep -aq "zek $version" "$module"'
program_headers=$($readelf -l -W "$module")
check "the note is in a PT_NOTE segment" 'grep -q "^ *NOTE " <<<"$program_headers"'

finish_checks binary "$module" "all binary checks passed for $module"
