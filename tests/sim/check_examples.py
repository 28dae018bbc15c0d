#!/usr/bin/env python3
"""Runs the simulator's checked outputs on one or more targets.

Checks
  - every examples/<name>.sim against examples/<name>.expected;
  - every ```sim block of docs/instructions.md against the ```output block
    that follows it;
  - that the JSON output of every example is valid JSON.

With --update the expected files and the documentation's output blocks are
rewritten from the first target's output (review the diff before keeping it).
"""
import argparse
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK = re.compile(r"```sim\n(.*?)```\n\n```output\n(.*?)```", re.S)


def run(sim, target, path, extra=()):
    command = [sim, "--target", target, *extra, path]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def diff(expected, actual, label):
    return "".join(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                        "expected", label))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True, help="the zek-sim to run")
    parser.add_argument("--target", nargs="+", default=["native"])
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()

    passed = failed = 0
    failures = []

    def check(name, target, expected, path):
        nonlocal passed, failed
        status, out, err = run(args.sim, target, path)
        if status != 0:
            failed += 1
            failures.append(f"{name} on {target}: exit status {status}\n{err}")
        elif out != expected:
            failed += 1
            failures.append(f"{name} on {target}: output differs\n" + diff(expected, out, target))
        else:
            passed += 1
        return out

    # Examples.
    examples = os.path.join(ROOT, "examples")
    for entry in sorted(os.listdir(examples)):
        if not entry.endswith(".sim"):
            continue
        program = os.path.join(examples, entry)
        expected_path = program[:-4] + ".expected"
        if args.update:
            status, out, err = run(args.sim, args.target[0], program)
            if status != 0:
                sys.exit(f"{entry}: exit status {status}\n{err}")
            with open(expected_path, "w") as f:
                f.write(out)
        with open(expected_path) as f:
            expected = f.read()
        for target in args.target:
            check("examples/" + entry, target, expected, program)
            status, out, err = run(args.sim, target, program, ["--json"])
            try:
                json.loads(out)
                passed += 1
            except ValueError as error:
                failed += 1
                failures.append(f"examples/{entry} on {target}: --json is not JSON: {error}")

    # The reference's example blocks.
    doc_path = os.path.join(ROOT, "docs", "instructions.md")
    with open(doc_path) as f:
        doc = f.read()
    blocks = list(BLOCK.finditer(doc))
    if not blocks:
        failed += 1
        failures.append("docs/instructions.md: no ```sim block followed by an ```output block")
    updated = doc
    with tempfile.TemporaryDirectory() as scratch:
        for number, block in enumerate(blocks, 1):
            line = doc.count("\n", 0, block.start()) + 1
            program = os.path.join(scratch, f"block{number}.sim")
            with open(program, "w") as f:
                f.write(block.group(1))
            name = f"docs/instructions.md block at line {line}"
            if args.update:
                status, out, err = run(args.sim, args.target[0], program)
                if status != 0:
                    sys.exit(f"{name}: exit status {status}\n{err}")
                updated = updated.replace(block.group(0),
                                          f"```sim\n{block.group(1)}```\n\n```output\n{out}```", 1)
                expected = out
            else:
                expected = block.group(2)
            for target in args.target:
                check(name, target, expected, program)
    if args.update and updated != doc:
        with open(doc_path, "w") as f:
            f.write(updated)

    for failure in failures:
        print(failure)
    print(f"simulator outputs checked on {', '.join(args.target)}")
    print(f"examples: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
