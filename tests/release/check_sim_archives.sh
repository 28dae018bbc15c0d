#!/usr/bin/env bash
# Checks the zek-sim archives as an engineer runs them, each unpacked in an
# empty directory and run from there:
#   check_sim_archives.sh RELEASE-DIR VERSION WORK-DIR
# Linux: zek-sim test over the examples on all four targets (its JUnit report
# checked), and the one sentence when qemu-arm is missing.  Windows, under
# wine64 (a prefix in WORK-DIR): zek-sim.exe test examples\ with its JUnit
# report (on the native target: wine64 runs no 32-bit program, so neither the
# helper), and every example's output (programs with CRLF line ends, one by
# a drive-letter path) against the Linux zek-sim's, line ends and path
# separators aside; the ARM targets' answer; the Windows programs' imports
# and exports (the 32-bit helper is built and checked here, run on Windows
# only).
# Then the commands of examples/ci/ run as a script on the Linux archive.
set -uo pipefail
release=$(cd "$1" && pwd) version=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../checks.sh"
root=$(cd "$here/../.." && pwd)

rm -rf "$work" && mkdir -p "$work/linux" "$work/windows"
work=$(cd "$work" && pwd)
tar -xzf "$release/zek-sim-$version-linux-x86_64.tar.gz" -C "$work/linux"
linux=$work/linux/zek-sim-$version-linux-x86_64
(cd "$work/windows" && python3 -m zipfile -e "$release/zek-sim-$version-windows-x64.zip" .)
windows=$work/windows/zek-sim-$version-windows-x64

# --- Linux ------------------------------------------------------------------
cd "$linux" || exit 1
./zek-sim test --junit "$work/linux-junit.xml" --target native --target arm-eabi4 --target arm-eabi5 \
  --target windows examples/ > "$work/linux-test.txt" 2>&1
check "Linux: zek-sim test examples/ on all four targets passes" '[ $? -eq 0 ]'
check "Linux: its JUnit report agrees with its output" \
  'python3 "$root/tests/sim/check_junit.py" "$work/linux-junit.xml" "$work/linux-test.txt"'
check "Linux: the report has the four targets" \
  '[ "$(grep -c "<testsuite " "$work/linux-junit.xml")" -eq 4 ]'
PATH=/nonexistent ./zek-sim --target arm-eabi4 examples/loop_check.sim > "$work/no-qemu.txt" 2>&1
status=$?
check "Linux: without qemu-arm, exit status 1 and one sentence naming qemu-user" \
  '[ $status -eq 1 ] && [ "$(wc -l < "$work/no-qemu.txt")" -eq 1 ] && grep -q "qemu-arm is not installed: .*qemu-user" "$work/no-qemu.txt"'
check "Linux: zek-sim needs no shared library but the C library's" \
  '! ldd ./zek-sim | grep -qE "libstdc|libgcc_s"'

# --- Windows programs: imports and exports -----------------------------------
x64_dump=$(x86_64-w64-mingw32-objdump -p "$windows/zek-sim.exe" 2>&1)
helper_dump=$(i686-w64-mingw32-objdump -p "$windows/tools/windows/zek-sim.exe" 2>&1)
module_dump=$(x86_64-w64-mingw32-objdump -p "$windows/tools/native/zek-native-x86_64.dll" 2>&1)
imports() { sed -n 's/^\tDLL Name: //p' <<<"$1" | tr 'A-Z' 'a-z' | LC_ALL=C sort -u | tr '\n' ' '; }
system_only() { [ -z "$(tr ' ' '\n' <<<"$1" | grep -vxE 'kernel32\.dll|msvcrt\.dll|advapi32\.dll|user32\.dll|')" ]; }
x64_imports=$(imports "$x64_dump") helper_imports=$(imports "$helper_dump")
check "Windows: zek-sim.exe is a PE32+ x86-64 program importing system DLLs only ($x64_imports)" \
  'grep -q "file format pei-x86-64" <<<"$x64_dump" && system_only "$x64_imports"'
check "Windows: the helper is a PE32 i386 program importing system DLLs only ($helper_imports)" \
  'grep -q "file format pei-i386" <<<"$helper_dump" && system_only "$helper_imports"'
check "Windows: the helper loads the DLL with LoadLibraryExW and GetProcAddress" \
  'grep -q LoadLibraryExW <<<"$helper_dump" && grep -q GetProcAddress <<<"$helper_dump"'
check "Windows: the helper carries the Windows binding's service entry" \
  'grep -q " _ZekServiceEntry$" <<<"$(i686-w64-mingw32-nm "$windows/tools/windows/zek-sim.exe" 2>&1)"'
check "Windows: the development module exports mainEntry4 alone" \
  '[ "$(sed -n "/^\[Ordinal\/Name Pointer\] Table/,/^\$/s/^\t\[ *[0-9]*\] //p" <<<"$module_dump")" = mainEntry4 ]'

# --- Windows: zek-sim.exe under wine64 ------------------------------------------
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
cd "$windows" || exit 1
# Programs as a Windows checkout has them: CRLF line ends.
sed -i 's/$/\r/' examples/*.sim
mkdir -p out
{
  echo '@echo off'
  echo 'zek-sim.exe test --target native --junit junit.xml examples\ > out\test.txt 2>&1'
  echo '>out\test.status echo %ERRORLEVEL%'
  for program in "$root"/examples/*.sim; do
    base=$(basename "$program" .sim)
    echo "zek-sim.exe examples\\$base.sim > out\\$base.txt 2>&1"
    echo ">out\\$base.status echo %ERRORLEVEL%"
  done
  echo 'zek-sim.exe %CD%\examples\loop_check.sim > out\absolute.txt 2>&1'
  echo 'echo %CD%> out\cd.txt'
  echo 'zek-sim.exe --target arm-eabi4 examples\loop_check.sim > out\arm.txt 2>&1'
  echo '>out\arm.status echo %ERRORLEVEL%'
} | sed 's/$/\r/' > run.bat
timeout 300 "$wine" cmd /c run.bat > "$work/wine.log" 2>&1
check "Windows: zek-sim.exe test --target native examples\\ passes under wine64" \
  '[ "$(tr -d "\r " < out/test.status)" = 0 ]'
tr -d '\r' < out/test.txt > "$work/windows-test.txt"
check "Windows: its JUnit report agrees with its output" \
  'python3 "$root/tests/sim/check_junit.py" junit.xml "$work/windows-test.txt"'
normal() { tr -d '\r' < "$1" | sed 's|\\|/|g'; }
differ=()
for program in "$root"/examples/*.sim; do
  base=$(basename "$program" .sim)
  (cd "$linux" && ./zek-sim "examples/$base.sim" > "$work/linux-$base.txt" 2>&1; echo $? > "$work/linux-$base.status")
  if ! diff <(normal "out/$base.txt") <(normal "$work/linux-$base.txt") > "$work/diff-$base.txt" ||
     [ "$(tr -d '\r ' < "out/$base.status")" != "$(cat "$work/linux-$base.status")" ]; then
    differ+=("$base")
  fi
done
check "Windows: every example's output and exit status are the Linux zek-sim's (differing: ${differ[*]:-none})" \
  '[ ${#differ[@]} -eq 0 ]'
cd_path=$(tr -d '\r' < out/cd.txt | sed 's|\\|/|g')
check "Windows: a program named by a drive-letter path with backslashes runs the same" \
  'diff <(normal out/absolute.txt | sed "s|$cd_path/||g") <(normal "$work/linux-loop_check.txt") > /dev/null'
check "Windows: --target arm-eabi4 answers in one sentence that it needs Linux with qemu-user" \
  '[ "$(tr -d "\r " < out/arm.status)" = 1 ] && [ "$(normal out/arm.txt | wc -l)" -eq 1 ] && normal out/arm.txt | grep -q "need Linux with qemu-user"'

# --- The CI files' commands -------------------------------------------------------
check "CI: the commands of examples/ci/ run on the Linux archive" \
  'python3 "$here/run_ci_commands.py" "$root/examples/ci" "$release/zek-sim-$version-linux-x86_64.tar.gz" "$work/ci" > "$work/ci.log" 2>&1 || { cat "$work/ci.log"; false; }'

finish_checks "zek-sim archive" "$release" "all zek-sim archive checks passed"
