#!/bin/bash
# Every measurement of BENCHMARKS.md, from built trees.
#
#   bench/run_all.sh BUILD OUT [--quick]
# BUILD holds the native, arm-eabi4 and arm-eabi5 trees (with zek-bench,
# zek-count and zek-fastpath-sweep built in native); results go to OUT:
#   machine.txt        lscpu, compilers, emulator, valgrind
#   sizes.txt          each deliverable: file size, text, data, table
#   time-native.md     Google Benchmark, median ns per call and ratio to the floor
#   callgrind-native.tsv, qemu-<tree>.tsv     instructions per call per main path
#   qemu-<tree>-peer.tsv the same paths through bench/'s straightforward handlers
#   worst-<tree>.tsv   instructions per call over the covering sets
#   fastpath-sweep.txt integer paths against the double path, all pairs
#   tables.md          the tables of BENCHMARKS.md
# --quick skips the covering sets and the sweep.
set -euo pipefail
build=$1 out=$2 quick=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
count="$here/count_instructions.py"
qemu_arm="qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi"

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

native="$build/native"
# Pinned to one core, median of 10 repetitions.
taskset -c "$(($(nproc) - 1))" "$native/bench/zek-bench" --benchmark_repetitions=10 --benchmark_min_time=0.3 \
    --benchmark_out="$out/time-native.json" --benchmark_out_format=json > /dev/null
python3 "$here/report_bench.py" "$out/time-native.json" > "$out/time-native.md"

python3 "$count" callgrind "$native/measure/zek-count" "$native/libzek.so" "$native/measure/zek-floor.so" native 10 \
    > "$out/callgrind-native.tsv"
python3 "$count" qemu qemu-x86_64 "$native/measure/zek-count" "$native/libzek.so" "$native/measure/zek-floor.so" native --main \
    > "$out/qemu-native.tsv"
for tree in arm-eabi4 arm-eabi5; do
    module=$build/$tree/libzek.so
    [ "$tree" = arm-eabi5 ] && module=$build/$tree/zek.qrb.so
    python3 "$count" qemu "$qemu_arm" "$build/$tree/measure/zek-count" "$module" "$build/$tree/measure/zek-floor.so" "$tree" --main \
        > "$out/qemu-$tree.tsv"
    # The same paths through the straightforward double-step handlers.
    python3 "$count" qemu "$qemu_arm" "$build/$tree/measure/zek-count" "$module" "$build/$tree/measure/zek-floor.so" "$tree" \
        --peer "$build/$tree/bench/zek-peer.so" --main > "$out/qemu-$tree-peer.tsv"
done

if [ "$quick" = --quick ]; then
    python3 "$here/tables.py" "$out" > "$out/tables.md"
    exit 0
fi

families=$("$native/measure/zek-count" "$native/libzek.so" "$native/measure/zek-floor.so" native --families)
for tree in native arm-eabi5 arm-eabi4; do
    : > "$out/worst-$tree.tsv"
    for family in $families; do
        case $tree in
            native) python3 "$count" qemu qemu-x86_64 "$native/measure/zek-count" "$native/libzek.so" \
                        "$native/measure/zek-floor.so" native --covering "$family" ;;
            arm-eabi4) python3 "$count" qemu "$qemu_arm" "$build/$tree/measure/zek-count" "$build/$tree/libzek.so" \
                        "$build/$tree/measure/zek-floor.so" "$tree" --covering "$family" ;;
            arm-eabi5) python3 "$count" qemu "$qemu_arm" "$build/$tree/measure/zek-count" "$build/$tree/zek.qrb.so" \
                        "$build/$tree/measure/zek-floor.so" "$tree" --covering "$family" ;;
        esac
    done | awk 'NR == 1 || !/^family/' > "$out/worst-$tree.tsv"
done

"$native/bench/zek-fastpath-sweep" --threads "$(nproc)" > "$out/fastpath-sweep.txt"
python3 "$here/tables.py" "$out" > "$out/tables.md"
