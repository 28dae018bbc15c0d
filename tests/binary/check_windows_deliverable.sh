#!/usr/bin/env bash
# Checks the binary properties of the built Windows deliverable.
#   check_windows_deliverable.sh <zek.qrb> <release version> <zek-pe-info command...>
# The file's structure is read by zek-pe-info (our host's PE reader; the
# command may start with its emulator), the code and the version resource by
# the toolchain's objdump and windres.
set -u
module=$1
version=$2
pe_info=("${@:3}")
source "$(dirname "$0")/../checks.sh"

objdump=i686-w64-mingw32-objdump
if [ ! -f "$module" ]; then
  fail "$module exists"
  exit 1
fi

# The lines of zek-pe-info's output that start with a word, and the value of
# KEY=VALUE on a line.
lines() { awk -v start="$1 " 'index($0, start) == 1' <<<"$info"; }
value() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }
# Whether the named section carries a flag word (code, execute, write, ...).
section_has() { lines "section $1" | grep -qE " $2( |$)"; }

# --- Headers, directories, exports and the table -------------------------------
structure_checks() {
  local header machine characteristics dll entry code names import_count dll_names
  header=$(lines header)
  machine=$(value machine "$header")
  check "i386 machine ($machine)" '[ "$machine" = 0x014c ]'
  check "PE32 optional header (magic $(value magic "$header"))" '[ "$(value magic "$header")" = 0x010b ]'
  characteristics=$(value characteristics "$header")
  check "executable DLL image (characteristics $characteristics)" \
    '(( (characteristics & 0x2002) == 0x2002 ))'

  # Nothing runs when the library is loaded.
  entry=$(lines entry-point)
  code=$(value code "$entry")
  check "entry point 0 or one that only returns TRUE ($(value rva "$entry"))" \
    '[ "$(value rva "$entry")" = 0x0 ] || [ "$code" = b801000000c20c00 ]'
  dll=$(value dll-characteristics "$header")
  check "marked as having no SEH handlers (DLL characteristics $dll)" '(( dll & 0x0400 ))'
  check "no thread-local storage directory" '[ -z "$(lines "directory tls")" ]'
  check "no load configuration directory" '[ -z "$(lines "directory load-config")" ]'
  check "no exception or runtime header directory" \
    '! lines directory | grep -qE "^directory (exception|runtime-header) "'
  names=$(lines section | awk '{ print $2 }' | paste -sd ' ')
  check "no .tls, .CRT, .ctors or .pdata section (sections: $names)" \
    '! grep -qE "(^| )\.(tls|CRT|ctors|dtors|init|pdata)( |$)" <<<"$names"'

  # Imports: none.  The linker's import directory may hold its all-zero
  # terminator alone, which names no DLL.
  import_count=$(lines import | wc -l)
  check "no import descriptor (found $import_count)" '[ "$import_count" -eq 0 ]'
  check "no bound, delayed or address-table imports" \
    '! lines directory | grep -qE "^directory (bound-import|delay-import|import-addresses) "'
  dll_names=$(grep -aoiE '[A-Za-z0-9_.+-]*\.dll\b|kernel32|msvcr[t0-9]*|ucrtbase|api-ms-win' "$module" |
              sort -u | paste -sd ' ')
  check "no DLL named anywhere in the file (found: ${dll_names:-none})" '[ -z "$dll_names" ]'

  # Exports: exactly the entry, its alias and the table, under their names.
  local count exports roles entry_line alias_line entry_section table_line table_section
  count=$(lines exported-addresses | awk '{ print $2 }')
  check "three exported addresses (found $count)" '[ "$count" = 3 ]'
  exports=$(lines export | awk '{ print $2 }' | sort | paste -sd ' ')
  roles=$(lines export | sed 's/.* role=//' | sort | paste -sd ' ')
  check "exports exactly the entry, its alias and the table (found: $exports)" \
    '[ "$roles" = "entry entry-alias table" ]'
  entry_line=$(lines export | grep ' role=entry$')
  alias_line=$(lines export | grep ' role=entry-alias$')
  check "the entry ${entry_line:+$(awk '{ print $2 }' <<<"$entry_line") }and its alias${alias_line:+ $(awk '{ print $2 }' <<<"$alias_line")} at the same address" \
    '[ -n "$entry_line" ] && [ "$(value rva "$entry_line")" = "$(value rva "$alias_line")" ]'
  entry_section=$(value section "$entry_line")
  check "the entry lies in code (${entry_section:-nowhere})" \
    'section_has "$entry_section" execute && section_has "$entry_section" code'
  pass "no forwarded export (zek-pe-info refuses one)"

  # The table: writable initialised data at the exported address, each row
  # decoded by zek-pe-info through the record our host reads.
  table_line=$(lines table)
  table_section=$(value section "$table_line")
  check "the table in writable data, not code (${table_section:-nowhere}, flags $(value flags "$(lines "section $table_section")"))" \
    '[ -n "$table_line" ] && section_has "$table_section" write && section_has "$table_section" read &&
     section_has "$table_section" initialised-data && ! section_has "$table_section" execute &&
     ! section_has "$table_section" code'
  check "the table has its $(value bytes "$table_line") bytes in the file" \
    '[ "$(value in-file "$table_line")" = yes ]'
  local rows mnemonics counts
  rows=$(lines row)
  mnemonics=$(sed 's/.* mnemonic=\([^ ]*\).*/\1/' <<<"$rows" | paste -sd ' ')
  check "mnemonics in table order (found: $mnemonics)" \
    '[ "$mnemonics" = "ABS DCD DDV DIV MUL ENC SCP SCL SQCW SQCF SWP -" ]'
  check "the twelfth entry is all zero bytes" '[ "$(value zero "$(tail -n 1 <<<"$rows")")" = yes ]'
  counts=$(sed 's/.* operands=\([^ ]*\).*/\1/' <<<"$rows" | paste -sd ' ')
  check "one-byte operand counts ($counts)" '[ "$counts" = "2 2 2 3 3 2 6 4 4 4 2 0" ]'
  check "reserved bytes zero" '! grep -v " reserved=0 " <<<"$rows" | grep -q .'
  check "operand descriptors labelled, unused ones zero" \
    '! grep -vE " labels=yes unused-zero=yes " <<<"$rows" | grep -q .'
  # Every row but the last, the empty one that ends the table, has a handler.
  local code_sections row handlers_ok=yes
  code_sections=" $(lines section | awk '/ execute( |$)/ { print $2 }' | paste -sd ' ') "
  while read -r row; do
    [[ "$code_sections" == *" $(value handler-section "$row") "* ]] &&
      [ "$(value relocated "$row")" = yes ] || handlers_ok=no
  done < <(sed '$d' <<<"$rows")
  check "every handler field points into code and is relocated with the image" \
    '[ -n "$rows" ] && [ "$handlers_ok" = yes ]'
}

if info=$("${pe_info[@]}" "$module" 2>&1); then
  structure_checks
else
  fail "zek-pe-info reads the file ($info)"
fi

# --- Cross-check the exports with the toolchain's own reader ------------------
private=$($objdump -p "$module")
listed=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | paste -sd ' ')
# The names zek-pe-info found for the entry, its alias and the table.
interface_names=$(lines export | grep -v ' role=none$' | awk '{ print $2 }' | sort | paste -sd ' ')
check "objdump lists the exports ${interface_names:-of the interface} (found: $listed)" \
  '[ -n "$listed" ] && [ "$listed" = "$interface_names" ]'
check "objdump reads no imported DLL" '! sed -n "/The Import Tables/,/Export Tables/p" <<<"$private" | grep -qiE "DLL Name:|\.dll"'

# --- The code ------------------------------------------------------------------
disassembly=$($objdump -d --no-show-raw-insn "$module")
# Instructions, one per line: address, mnemonic and operands.
instructions=$(awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ { print $1 " " $2 }' <<<"$disassembly")
segment=$(grep -E '%[fg]s:' <<<"$instructions" | head -n 3)
check "nothing reached through fs: or gs: (no SEH, no TLS)" '[ -z "$segment" ]'
[ -z "$segment" ] || printf '      %s\n' "$segment"

# Every double operation is the module's own integer code: no x87 or SSE
# arithmetic, conversion or comparison, so no control word or rounding mode
# can matter.  An x87 load or store of a function result is exact (the
# module's NaNs are quiet) and is only noted.
x87=$(awk '{ print $2 }' <<<"$instructions" | grep -E '^f[a-z0-9]+$' | sort -u)
x87moves='^(fld|flds|fldl|fldt|fst|fsts|fstl|fstp|fstps|fstpl|fstpt)$'
x87bad=$(grep -vE "$x87moves" <<<"$x87" | grep -v '^$' | tr '\n' ' ')
check "no x87 arithmetic, conversion or control-word access (found: ${x87bad:-none})" '[ -z "$x87bad" ]'
x87loads=$(grep -E "$x87moves" <<<"$x87" | tr '\n' ' ')
if [ -n "$x87loads" ]; then
  where=$(awk '/^[0-9a-f]+ <.*>:$/ { f = $2 } $2 ~ /^f(ld|st)/ { print f }' <<<"$(awk -F'\t' '/^[0-9a-f]+ </ { print; next } NF >= 2 { print $1, $2 }' <<<"$disassembly")" | sort -u | tr '\n' ' ')
  printf 'note  x87 moves of function results: %s in %s\n' "$x87loads" "$where"
fi
sse=$(awk '{ print $2 }' <<<"$instructions" \
  | grep -E '^(add|sub|mul|div|sqrt|min|max|u?comi|cmp[a-z]*)[sp][sd]$|^cvt' | sort -u | tr '\n' ' ')
check "no SSE arithmetic, conversion or comparison either (found: ${sse:-none})" '[ -z "$sse" ]'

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
