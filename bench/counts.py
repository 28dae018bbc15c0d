#!/usr/bin/env python3
"""The instruction counts of a bench run as one table, bench/counts.tsv:
what BENCHMARKS.md and docs/instructions.md quote, and what
tests/lint/check_quoted_counts.py compares them with (make bench writes it
anew; it is committed with the pages that quote it).

  counts.py OUT > bench/counts.tsv

Rows: "path NAME TREE COUNT" for the main paths (TREE callgrind-native,
callgrind-native-ratio, arm-eabi4, arm-eabi5, arm-eabi5-ratio: the columns of
the per-path table), "worst KEY TREE MIN..MAX" for the covering sets, "worst
KEY inputs N"; tab-separated.
"""
import os
import sys

from tables import read_tsv  # bench/tables.py, beside this script

HEADER = ("# Instructions per call, from make bench (bench/counts.py); "
          "tests/lint/check_quoted_counts.py compares the pages with it.\n"
          "kind\tname\ttree\tcount")


def rows(out):
    callgrind = read_tsv(os.path.join(out, "callgrind-native.tsv"))
    arm = {tree: {r[0]: r for r in read_tsv(os.path.join(out, "qemu-%s.tsv" % tree))}
           for tree in ("arm-eabi4", "arm-eabi5")}
    for row in callgrind:
        name = row[0]
        yield "path", name, "callgrind-native", row[1]
        yield "path", name, "callgrind-native-ratio", row[2]
        for tree in ("arm-eabi4", "arm-eabi5"):
            if name in arm[tree]:
                yield "path", name, tree, arm[tree][name][1]
        if name in arm["arm-eabi5"]:
            yield "path", name, "arm-eabi5-ratio", arm["arm-eabi5"][name][2]
    seen = set()
    for tree in ("native", "arm-eabi4", "arm-eabi5"):
        for row in read_tsv(os.path.join(out, "worst-%s.tsv" % tree)):
            if row[0] not in seen:
                seen.add(row[0])
                yield "worst", row[0], "inputs", row[1]
            yield "worst", row[0], tree, "%s..%s" % (row[2], row[3])


def main(out):
    print(HEADER)
    for row in rows(out):
        print("\t".join(row))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
