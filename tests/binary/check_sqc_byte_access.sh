#!/usr/bin/env bash
# Checks that the sequencer compare reaches its control element only by single
# bytes in a built ARM deliverable.
#   check_sqc_byte_access.sh <module.so>
#
# The control element may start at any byte address.  The ARMv5 controllers
# do not perform unaligned halfword accesses (they fault or rotate), while
# qemu-arm performs them exactly, so the suite under qemu cannot see such an
# access; the disassembly can.  All accesses to the element go through the two
# out-of-line helpers ReadControlWord and WriteControlWord (local symbols of
# the unstripped module): each must hold byte loads or stores only, and the
# sequencer code must call both.
set -u
module=${1:?usage: check_sqc_byte_access.sh <module.so>}
objdump=arm-linux-gnueabi-objdump
source "$(dirname "$0")/../checks.sh"

# Lines of the symbol table: "<address> <size> <name>" for code symbols.
symbols=$($objdump -t "$module" | awk '$3 == "F" { print $1 " " $5 " " $6 }')
if [ -z "$symbols" ]; then
  fail "the module has a symbol table (is it stripped?)"
  exit 1
fi

disassembly=$($objdump -d --no-show-raw-insn "$module")
# An optional condition code and Thumb width qualifier behind a mnemonic.
condition='(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?(\.[wn])?'

# Instructions of one function, as "mnemonic operands", from its symbol.
function_code() {
  local address=$1 size=$2 start stop
  start=$(( 16#$address & ~1 ))
  stop=$(( start + 16#$size ))
  $objdump -d --no-show-raw-insn --start-address=$start --stop-address=$stop "$module" |
    awk -F'\t' '/^ *[0-9a-f]+:\t/ { print $2 " " $3 }'
}

check_helper() {
  local kind=$1 access=$2 matches line address size name code bad
  matches=$(grep -E " [^ ]*${kind}ControlWord[^ ]*$" <<<"$symbols")
  if [ -z "$matches" ]; then
    fail "a ${kind}ControlWord helper is in the symbol table"
    return
  fi
  while read -r address size name; do
    code=$(function_code "$address" "$size")
    if [ -z "$code" ]; then
      fail "$name has code"
      continue
    fi
    # Every load or store must be a single byte (ldrb/strb, any condition);
    # the stack (push/pop, sp-based) is the only exception.
    bad=$(grep -E '^(ldr|str|ldm|stm|lda|stl|swp|pld)[a-z.]*' <<<"$code" |
          grep -vE "^(ldr|str)b${condition} " | grep -vE '(\[sp[],]|^(ldm|stm)[a-z.]* sp!?,)' ||
          true)
    if [ -z "$bad" ]; then
      pass "$name accesses memory by single bytes only"
    else
      fail "$name accesses memory by more than a byte:"
      printf '      %s\n' "$bad"
    fi
    if grep -qE "^${access}${condition} " <<<"$code"; then
      pass "$name uses $access"
    else
      fail "$name uses $access"
    fi
    # The helper must be the one the code uses, not a leftover beside an
    # inlined copy.
    if grep -qE "^ *[0-9a-f]+:"$'\t'"b(l)?[a-z]*"$'\t'"[0-9a-f]+ <${name}>" <<<"$disassembly"; then
      pass "$name is called"
    else
      fail "$name is called"
    fi
  done <<<"$matches"
}

check_helper Read ldrb
check_helper Write strb

finish_checks "control element" "$module" "control element accesses of $module are single bytes"
