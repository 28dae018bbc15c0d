#!/usr/bin/env bash
# Runs one generated case set through the identity runner of each host build
# tree (native in process, the ARM builds under qemu-arm, the Windows DLL in
# the i386 host under qemu-i386), checks each against the reference, and
# requires every output to be byte-identical to the native one.
#
#   compare.sh BUILD_ROOT COUNT SEED OUT_DIR [TREE...]
# TREEs default to: native arm-eabi4 arm-eabi5 windows-host
set -euo pipefail

root=$1 count=$2 seed=$3 out=$4
shift 4
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(native arm-eabi4 arm-eabi5 windows-host)

mkdir -p "$out"
cases="$out/cases.txt"

runner_of() { echo "$root/$1/tests/identity/zek-identity"; }
# The emulator commands, from their one definition.
emulators="$(dirname "$0")/../../cmake/emulators.conf"
emulator_named() { sed -n "s/^$1=//p" "$emulators"; }
emulator_of() {
  case "$1" in
    *arm*) emulator_named ZEK_EMULATOR_ARM ;;
    *win*) emulator_named ZEK_EMULATOR_I386 ;;
    *) echo "" ;;
  esac
}

# The reference model checks each tree's output where it is compiled with
# the processor's double arithmetic.  Compiled for ARM it would run its
# double steps through the toolchain's software routines, whose addition is
# wrong at an exponent difference of 33 (docs/choices.md): there the ARM
# outputs are held to the native one, byte for byte, which the reference
# checks.
check_of() {
  case "$1" in
    *arm*) echo "" ;;
    *) echo --check ;;
  esac
}

first=${trees[0]}
# The first tree generates the case file; all trees then read it.
$(emulator_of "$first") "$(runner_of "$first")" --seed "$seed" --count "$count" \
  --write-cases "$cases" > /dev/null 2> "$out/generate.log"

status=0
for tree in "${trees[@]}"; do
  runner=$(runner_of "$tree")
  if [ ! -x "$runner" ]; then
    echo "identity: no runner in $root/$tree (build that tree first)"
    status=1
    continue
  fi
  start=$(date +%s%N)
  if ! $(emulator_of "$tree") "$runner" --cases "$cases" $(check_of "$tree") > "$out/$tree.txt" 2> "$out/$tree.log"; then
    echo "identity: $tree differs from the reference:"
    head -20 "$out/$tree.log"
    status=1
  fi
  end=$(date +%s%N)
  tenths=$(( (end - start) / 100000000 ))
  printf 'identity: %-13s %s (%d.%d s)\n' "$tree" "$(tail -1 "$out/$tree.log")" $((tenths / 10)) $((tenths % 10))
done

reference="$out/$first.txt"
for tree in "${trees[@]:1}"; do
  [ -f "$out/$tree.txt" ] || continue
  if cmp -s "$reference" "$out/$tree.txt"; then
    echo "identity: $tree output identical to $first ($(wc -l < "$out/$tree.txt") cases)"
  else
    echo "identity: $tree output DIFFERS from $first:"
    diff <(cat "$reference") <(cat "$out/$tree.txt") | head -10
    line=$(cmp "$reference" "$out/$tree.txt" | sed -n 's/.* line \([0-9]*\).*/\1/p')
    [ -n "$line" ] && echo "  first differing case: $(sed -n "${line}p" "$cases")"
    status=1
  fi
done

if [ $status -eq 0 ]; then
  echo "${#trees[@]} passed, 0 failed"
else
  echo "identity failed"
fi
exit $status
