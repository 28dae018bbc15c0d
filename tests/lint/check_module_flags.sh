#!/usr/bin/env bash
# The module is compiled with the warning flags as errors on every toolchain
# that builds a deliverable, and the sanitizer build of the native suite has
# the checks it is meant to have.  Reads the flags CMake wrote for each tree.
#   check_module_flags.sh BUILD_ROOT
set -euo pipefail
root=$1
status=0
checked=0
for tree in native arm-eabi4 arm-eabi5 windows-dll; do
  flags="$root/$tree/CMakeFiles/zek_module.dir/flags.make"
  if [ ! -f "$flags" ]; then
    echo "  module flags: $tree not configured, skipped"
    continue
  fi
  checked=$((checked + 1))
  line=$(grep '^CXX_FLAGS' "$flags")
  for flag in -Wall -Wextra -Wconversion -Wshadow -Werror -ffp-contract=off -fno-exceptions -fno-rtti; do
    if ! grep -q -- " $flag\b" <<< " $line"; then
      echo "  module flags: $tree lacks $flag"
      status=1
    fi
  done
done
if [ $checked -eq 0 ]; then
  echo "  module flags: no deliverable's tree configured under $root: nothing checked (make build first)"
  exit 1
fi
[ $status -eq 0 ] && echo "  module flags: -Wall -Wextra -Wconversion -Wshadow -Werror on $checked deliverable trees"

# The sanitizer tree: each check named below must stop a program that breaks it.
flags="$root/native-sanitize/CMakeFiles/zek_module.dir/flags.make"
if [ -f "$flags" ]; then
  sanitize=$(grep -o -- '-fsanitize=[^ ]*\|-fno-sanitize-recover=[^ ]*' "$flags" | tr '\n' ' ')
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  declare -A programs=(
    [float-cast-overflow]='volatile double d = 1e20; return (int)d;'
    [shift]='volatile int s = 40; return 1 << s;'
    [signed-integer-overflow]='volatile int i = 2147483647; return i + 1;'
    [alignment]='char b[8] = {}; volatile int *p = (int *)(b + 1); return *p;'
  )
  for check in "${!programs[@]}"; do
    printf 'int main() { %s }\n' "${programs[$check]}" > "$work/$check.cpp"
    g++ -O0 $sanitize "$work/$check.cpp" -o "$work/$check" 2> "$work/$check.log"
    if "$work/$check" > /dev/null 2>> "$work/$check.log" || ! grep -q 'runtime error' "$work/$check.log"; then
      echo "  sanitizer build: $check is not caught with: $sanitize"
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "  sanitizer build ($sanitize): float-cast-overflow, shift, signed-integer-overflow, alignment caught"
else
  echo "  sanitizer build: not configured, skipped"
fi
exit $status
