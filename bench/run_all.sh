#!/bin/bash
# Every measurement of BENCHMARKS.md, from built trees.
#
#   bench/run_all.sh BUILD OUT [--quick]
# BUILD holds the native-bench tree (the native build with zek-bench,
# zek-count and zek-fastpath-sweep) and the arm-eabi4 and arm-eabi5 trees;
# results go to OUT:
#   machine.txt        lscpu, compilers, emulator, valgrind
#   sizes.txt          each deliverable: file size, text, data, table
#   time-native.md     Google Benchmark, median ns per call and ratio to the floor
#   callgrind-native.tsv, qemu-<tree>.tsv     instructions per call per main path
#   qemu-<tree>-peer.tsv the same paths through measure/'s straightforward handlers
#   worst-<tree>.tsv   instructions per call over the covering sets
#   fastpath-sweep.txt integer paths against the double path, all pairs
#   tables.md          the tables of BENCHMARKS.md
#   counts.tsv         every count of them, one a line (make bench copies it
#                      to bench/counts.tsv, which make lint compares the
#                      pages with)
# --quick skips the covering sets and the sweep.
set -euo pipefail
build=$1 out=$2 quick=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
count="$here/count_instructions.py"
# The ARM emulator command, from its one definition.
qemu_arm=$(sed -n 's/^ZEK_EMULATOR_ARM=//p' "$here/../cmake/emulators.conf")

native="$build/native-bench"
# The counter of qemu's log, a program of this machine (zek-sim's counter too).
export ZEK_COUNT_LOG="$native/measure/zek-count-log"
# The directory, the emulator and the deliverable of a tree.
tree_dir() { if [ "$1" = native ]; then echo "$native"; else echo "$build/$1"; fi; }
emulator_of() { if [ "$1" = native ]; then echo qemu-x86_64; else echo "$qemu_arm"; fi; }
module_of() { if [ "$1" = arm-eabi5 ]; then echo "$build/$1/zek.qrb.so"; else echo "$(tree_dir "$1")/libzek.so"; fi; }

{
    lscpu | grep -E 'Model name|^CPU\(s\)|Thread|MHz|Hypervisor|L1d|L2|L3'
    g++ --version | head -1
    arm-linux-gnueabi-g++ --version | head -1
    i686-w64-mingw32-g++ --version | head -1
    qemu-arm --version | head -1
    valgrind --version
    dpkg-query -W -f '${Package} ${Version}\n' libbenchmark-dev 2>/dev/null || true
} > "$out/machine.txt"

python3 "$here/sizes.py" "$build" > "$out/sizes.txt"

# Pinned to one core, median of 10 repetitions.
taskset -c "$(($(nproc) - 1))" "$native/bench/zek-bench" --benchmark_repetitions=10 --benchmark_min_time=0.3 \
    --benchmark_out="$out/time-native.json" --benchmark_out_format=json > /dev/null
python3 "$here/report_bench.py" "$out/time-native.json" > "$out/time-native.md"

python3 "$count" callgrind "$native/measure/zek-count" "$native/libzek.so" "$native/measure/zek-floor.so" native 10 \
    > "$out/callgrind-native.tsv"
for tree in native arm-eabi4 arm-eabi5; do
    python3 "$count" qemu "$(emulator_of $tree)" "$(tree_dir $tree)/measure/zek-count" "$(module_of $tree)" \
        "$(tree_dir $tree)/measure/zek-floor.so" "$tree" --main > "$out/qemu-$tree.tsv"
    if [ "$tree" != native ]; then
        # The same paths through the straightforward double-step handlers.
        python3 "$count" qemu "$qemu_arm" "$(tree_dir $tree)/measure/zek-count" "$(module_of $tree)" \
            "$(tree_dir $tree)/measure/zek-floor.so" "$tree" --peer "$(tree_dir $tree)/measure/zek-peer.so" --main \
            > "$out/qemu-$tree-peer.tsv"
    fi
done

if [ "$quick" = --quick ]; then
    python3 "$here/tables.py" "$out" > "$out/tables.md"
    exit 0
fi

families=$("$native/measure/zek-count" "$native/libzek.so" "$native/measure/zek-floor.so" native --families)
for tree in native arm-eabi5 arm-eabi4; do
    : > "$out/worst-$tree.tsv"
    for family in $families; do
        python3 "$count" qemu "$(emulator_of $tree)" "$(tree_dir $tree)/measure/zek-count" "$(module_of $tree)" \
            "$(tree_dir $tree)/measure/zek-floor.so" "$tree" --covering "$family"
    done | awk 'NR == 1 || !/^family/' > "$out/worst-$tree.tsv"
done

"$native/bench/zek-fastpath-sweep" --threads "$(nproc)" > "$out/fastpath-sweep.txt"
python3 "$here/tables.py" "$out" > "$out/tables.md"
python3 "$here/counts.py" "$out" > "$out/counts.tsv"
