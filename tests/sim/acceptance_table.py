#!/usr/bin/env python3
"""The acceptance program's table in INSTALL.md, made from examples/acceptance.sim.

The table lies between the two marker lines below in INSTALL.md. Without
options the script checks that it is what the program gives (exit status 1
with the difference when not); --update rewrites it. The values themselves
are checked by running the program (zek-sim test examples/ in make test), so
the table, the program and the deliverables cannot drift apart.
"""
import argparse
import difflib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAM = os.path.join(ROOT, "examples", "acceptance.sim")
INSTALL = os.path.join(ROOT, "INSTALL.md")
BEGIN = "<!-- acceptance table: made from examples/acceptance.sim by tests/sim/acceptance_table.py -->\n"
END = "<!-- end of the acceptance table -->\n"


def statements(path):
    with open(path) as f:
        for line in f:
            text = " ".join(line.split("#", 1)[0].replace(",", " ").split())
            if text:
                yield text


def table(path):
    data, singles, rows = [], [], []
    pending = []  # statements since the last expectation, shown before the next one
    for text in statements(path):
        words = text.split()
        keyword = words[0]
        if keyword == "single":
            singles.append(words[1])
        if keyword in ("word", "single", "file", "control") and "=" in words:
            data.append(text)
        elif keyword == "rung":
            rows.append({"rung": " ".join(words[1:]), "before": pending, "dest": [], "flags": [], "math": []})
            pending = []
        elif text == "scan" and not pending:
            continue
        elif keyword in ("set", "toggle", "scan") and rows:
            pending.append(text)
        elif keyword == "expect" and rows:
            name, value = text[len("expect "):].split(" = ", 1)
            column = "flags" if name == "flags" else "math" if name == "math-register" else "dest"
            shown = f"`{value}`" if column != "dest" else f"`{name} = {value}`"
            if pending and column == "dest":
                shown = "after " + ", ".join(f"`{p}`" for p in pending) + ": " + shown
                pending = []
            rows[-1][column].append(shown)
    out = ["Singles (floating-point elements): " + ", ".join(f"`{n}`" for n in singles) +
           "; the files and control elements are those below; every other name a rung uses is a "
           "word (16-bit integer). Data with initial values "
           "(the rest starts at 0): " + "; ".join(f"`{d}`" for d in data) + ".\n", "\n",
           "| rung | instruction | expected Dest | flags (C V Z S) | math register |\n",
           "|---:|---|---|---|---|\n"]
    for number, row in enumerate(rows, 1):
        rung = f"`{row['rung']}`"
        if row["before"]:
            rung = "with " + ", ".join(f"`{p}`" for p in row["before"]) + ": " + rung
        cells = [str(number), rung] + ["; ".join(row[c]) or "unchanged" if c != "dest" else
                                       "; ".join(row[c]) for c in ("dest", "flags", "math")]
        out.append("| " + " | ".join(cells) + " |\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--update", action="store_true", help="rewrite the table in INSTALL.md")
    args = parser.parse_args()
    with open(INSTALL) as f:
        install = f.read()
    if BEGIN not in install or END not in install:
        sys.exit("INSTALL.md: the acceptance table's markers are missing")
    start = install.index(BEGIN) + len(BEGIN)
    end = install.index(END)
    made = table(PROGRAM)
    if install[start:end] == made:
        print("INSTALL.md: the acceptance table matches examples/acceptance.sim")
        return 0
    if args.update:
        with open(INSTALL, "w") as f:
            f.write(install[:start] + made + install[end:])
        print("INSTALL.md: the acceptance table rewritten from examples/acceptance.sim")
        return 0
    sys.stdout.writelines(difflib.unified_diff(install[start:end].splitlines(True), made.splitlines(True),
                                               "INSTALL.md", "examples/acceptance.sim"))
    print("INSTALL.md: the acceptance table differs from examples/acceptance.sim "
          "(tests/sim/acceptance_table.py --update rewrites it)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
