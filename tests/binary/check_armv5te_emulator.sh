#!/usr/bin/env bash
# Shows that the emulator the ARM suite runs under refuses what an ARMv5TE
# processor lacks:
#   check_armv5te_emulator.sh <armv7-only program> <emulator command...>
# The program runs on the emulator's default processor (the same command
# without its -cpu MODEL) and must be refused (an undefined instruction) by
# the suite's.
set -u
program=$1
shift
suite=("$@")
default=()
for ((k = 0; k < ${#suite[@]}; k++)); do
  if [ "${suite[k]}" = -cpu ]; then
    k=$((k + 1))
    continue
  fi
  default+=("${suite[k]}")
done
if ! "${default[@]}" "$program"; then
  echo "FAIL  the ARMv7 program does not even run on the emulator's default processor"
  exit 1
fi
echo "ok    the ARMv7 program runs on the emulator's default processor"
if "${suite[@]}" "$program" 2> /dev/null; then
  echo "FAIL  the suite's emulator (${suite[*]}) runs an ARMv7 instruction: it is no ARMv5TE model"
  exit 1
fi
echo "ok    the suite's emulator (${suite[*]}) refuses the ARMv7 instruction"
