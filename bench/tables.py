#!/usr/bin/env python3
"""The markdown tables of BENCHMARKS.md from the files bench/run_all.sh wrote.

  tables.py OUT
"""
import os
import re
import sys


def read_tsv(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return rows[1:]


def read_time(path):
    times = {}
    if os.path.exists(path):
        for line in open(path):
            m = re.match(r"\| (.+?) \| ([\d.]+) \| ([\d.]+) \|", line)
            if m:
                times[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return times


def main(out):
    times = read_time(os.path.join(out, "time-native.md"))
    callgrind = {r[0]: r for r in read_tsv(os.path.join(out, "callgrind-native.tsv"))}
    arm4 = {r[0]: r for r in read_tsv(os.path.join(out, "qemu-arm-eabi4.tsv"))}
    arm5 = {r[0]: r for r in read_tsv(os.path.join(out, "qemu-arm-eabi5.tsv"))}
    print("### Per path: time natively, instructions per call on every build\n")
    print("| path | native ns/call | x floor | native instr. (callgrind) | x floor "
          "| libzek.so instr. (qemu-arm) | zek.qrb.so instr. (qemu-arm) | x floor |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, row in callgrind.items():
        ns, ratio = times.get(name, (float("nan"), float("nan")))
        a4 = arm4.get(name, ["", "?"])[1]
        a5 = arm5.get(name, ["", "?", "?"])
        print("| %s | %.2f | %.1f | %s | %s | %s | %s | %s |" % (
            name, ns, ratio, row[1], row[2], a4, a5[1], a5[2]))
    print()
    trees = [("native", "x86-64 (qemu-x86_64)"), ("arm-eabi4", "libzek.so"), ("arm-eabi5", "zek.qrb.so")]
    worst = {}
    order = []
    for tree, _ in trees:
        for row in read_tsv(os.path.join(out, "worst-%s.tsv" % tree)):
            key = row[0]
            if key not in order:
                order.append(key)
            worst.setdefault(key, {})[tree] = row
    if order:
        print("### Worst case over the covering sets (instructions per call)\n")
        print("| family [operand kinds] | inputs | " +
              " | ".join("%s min..max" % label for _, label in trees) + " | input of the ARM maximum |")
        print("|---|---:|" + "---:|" * len(trees) + "---|")
        for key in order:
            cells = []
            for tree, _ in trees:
                row = worst[key].get(tree)
                cells.append("%s..**%s**" % (row[2], row[3]) if row else "-")
            inputs = next(iter(worst[key].values()))[1]
            arm = worst[key].get("arm-eabi5") or next(iter(worst[key].values()))
            print("| %s | %s | %s | `%s` |" % (key, inputs, " | ".join(cells), arm[5].split(" | ")[-1]))
        print()
    sizes = read_tsv(os.path.join(out, "sizes.txt"))
    if sizes:
        print("### Deliverables (bytes)\n")
        print("| deliverable | file | .text | .rodata | data | table | .bss | symbol tables |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|")
        for row in sizes:
            print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
