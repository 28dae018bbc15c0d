#!/usr/bin/env python3
"""The instruction counts the pages quote are the measured ones: every count
of BENCHMARKS.md's per-path and worst-case tables against bench/counts.tsv,
the table make bench writes (bench/counts.py); with --instructions also every
current count of docs/instructions.md's cost table (each must be a count of
that instruction on an ARM build in bench/counts.tsv: that table's numbers
come from covering sets measured after the worst-case table, so it is not
yet part of make lint).

  check_quoted_counts.py SOURCE_ROOT [--instructions]

After a change to the module: make bench, commit bench/counts.tsv, and copy
build/bench/tables.md's tables into BENCHMARKS.md; this check names each
quoted count that differs.
"""
import os
import re
import sys


def read_counts(path):
    counts = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or line.startswith("kind\t") or not line.strip():
                continue
            kind, name, tree, value = line.rstrip("\n").split("\t")
            counts[(kind, name, tree)] = value
    return counts


def table_after(lines, heading):
    """The rows (lists of cells) of the first table after a heading line."""
    try:
        at = lines.index(heading)
    except ValueError:
        return None
    rows = []
    for line in lines[at + 1:]:
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    return rows[2:]  # past the header and its rule


def check_benchmarks(text, counts, problems):
    lines = text.splitlines()
    checked = 0
    paths = table_after(lines, "### Per path: time natively, instructions per call on every build")
    if paths is None:
        problems.append("BENCHMARKS.md: no per-path table")
        return 0
    columns = [(3, "callgrind-native"), (4, "callgrind-native-ratio"), (5, "arm-eabi4"), (6, "arm-eabi5"),
               (7, "arm-eabi5-ratio")]
    quoted = set()
    for row in paths:
        quoted.add(row[0])
        for column, tree in columns:
            want = counts.get(("path", row[0], tree))
            if want is None:
                problems.append("BENCHMARKS.md: %s, %s: %s quoted, not in bench/counts.tsv" % (row[0], tree, row[column]))
            elif row[column] != want:
                problems.append("BENCHMARKS.md: %s, %s: %s quoted, %s measured" % (row[0], tree, row[column], want))
            checked += 1
    for kind, name, _ in counts:
        if kind == "path" and name not in quoted:
            problems.append("BENCHMARKS.md: the path %s of bench/counts.tsv is missing" % name)
            quoted.add(name)
    worst = table_after(lines, "### Worst case over the covering sets (instructions per call)") or []
    for row in worst:
        for column, tree in [(1, "inputs"), (2, "native"), (3, "arm-eabi4"), (4, "arm-eabi5")]:
            cell = row[column].replace("**", "")
            want = counts.get(("worst", row[0], tree))
            if cell != "-" and cell != want:
                problems.append("BENCHMARKS.md: worst %s, %s: %s quoted, %s measured" % (row[0], tree, cell, want))
            checked += 1
    return checked


def ranges_of(cell):
    """The current counts of a cost-table cell: numbers and ranges (thousands
    with a thin space), without those in parentheses (earlier versions) and
    after "about" (rounded)."""
    cell = re.sub(r"\([^)]*\)", "", cell)
    cell = re.sub(r"\d+\.\d+\.\d+('s)?", "", cell)  # a version
    cell = re.sub(r"(\d) (\d{3})", r"\1\2", cell)
    cell = re.sub(r"about \d+", "", cell)
    cell = re.sub(r"2\^\d+", "", cell)        # a quotient's size, not a count
    cell = re.sub(r"\d+\.\d+ / \d+\.\d+", "", cell)  # operands
    cell = re.sub(r"\d+\.\.\d+ onto \d+\.\.\d+", "", cell)
    return [int(n) for n in re.findall(r"\d+", cell)]


def check_instructions(text, counts, problems):
    """Each current count of the cost table is a measured count of that
    instruction on an ARM build: a main path's, or an end of a covering
    set's range."""
    lines = text.splitlines()
    table = None
    for at, line in enumerate(lines):
        if line.startswith("| instruction | integer sources | singles involved |"):
            table = at
    if table is None:
        problems.append("docs/instructions.md: no cost table")
        return 0
    checked = 0
    for line in lines[table + 2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        mnemonics = [m.strip() for m in cells[0].split(",")]
        measured = set()
        for (kind, name, tree), value in counts.items():
            if not tree.startswith("arm-eabi") or tree.endswith("-ratio"):
                continue
            family = name.split()[0].split("-")[0].upper()
            if name.split()[0] in mnemonics or family in mnemonics or (family == "SQC" and "SQCW" in mnemonics):
                for number in re.findall(r"\d+", value):
                    measured.add(int(number))
        for cell in cells[1:]:
            for number in ranges_of(cell):
                checked += 1
                if number not in measured:
                    problems.append("docs/instructions.md: %s: %d quoted, no ARM count of bench/counts.tsv"
                                    % (cells[0], number))
    return checked


def main(root, instructions):
    counts = read_counts(os.path.join(root, "bench", "counts.tsv"))
    problems = []
    with open(os.path.join(root, "BENCHMARKS.md")) as f:
        checked = check_benchmarks(f.read(), counts, problems)
    if instructions:
        with open(os.path.join(root, "docs", "instructions.md")) as f:
            checked += check_instructions(f.read(), counts, problems)
    for problem in problems:
        print("  quoted counts: " + problem)
    if checked == 0:
        print("  quoted counts: none found")
        return 1
    if not problems:
        print("  quoted counts: %d, each as bench/counts.tsv measured" % checked)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["--instructions"]):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:] == ["--instructions"]))
