#!/usr/bin/env python3
"""Runs the simulator's checked outputs on one or more targets.

Checks
  - every examples/<name>.sim against examples/<name>.expected;
  - every ```sim block of docs/instructions.md against the ```output block
    that follows it;
  - every ```console block of docs/simulator.md and docs/instructions.md, a
    "$ zek-sim ..." command and its output, when its target is among those
    checked;
  - that the JSON output of every example is valid JSON;
  - an example meant to fail (examples-failing/NAME.status holds its exit status)
    gives that status, on every target;
  - that the ```sim blocks of docs/simulator.md that begin with
    "# examples/NAME.sim" are that file, word for word.

A cost expectation is checked only on the ARM targets, so the result of an
"expect cost" line is left out of the comparison.

Every output begins with "module version: VERSION", the module file's
version, which must be the release version (the file VERSION); the expected
outputs of examples/ and docs/instructions.md leave that line out.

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
CONSOLE = re.compile(r"```console\n\$ zek-sim ([^\n]*)\n(.*?)```", re.S)
with open(os.path.join(ROOT, "VERSION")) as f:
    VERSION = f.read().strip()
HEADER = f"module version: {VERSION}\n"
MODULE = []  # --module PATH, for a zek-sim that lies in a build tree


NO_MATH_STATUS = ("MUL did nothing: the module holds no math status block, which it fetches on a change "
                  "from a program mode into a test or run mode (add 'init' and 'mode RUN' before the scan, "
                  "or 'init auto-acquire')")
COST_TABLE = ("ARM instructions executed by the module, per rung and scan ({T}: {M} under {E})\n"
              "scan    total\n{SCANS}rung  line   least    most  instruction\n")
# --cost on an ARM target: the program (standard input), more options, the
# exit status, standard output and standard error exactly; {T} the target,
# {M} its module file, {E} the emulator as the JSON names it.  With --json,
# the run's "cost" and "warnings" are compared as JSON, leaving out the
# counts ("rungs", "total", "worst"), which the module's code decides.
COST_CASES = [
    ("word a\nscan\n", [], 0,
     HEADER + COST_TABLE.replace("{SCANS}", "   1        0\n") + "no rung ran: the program has no rung\n", ""),
    ("word a\n", [], 0,
     HEADER + COST_TABLE.replace("{SCANS}", "") + "no rung ran: the program has no scan\n", ""),
    ("word a\nscan 2\nrung MUL 3 4 a\n", [], 0,
     HEADER + COST_TABLE.replace("{SCANS}", "   1        0\n   2        0\n") +
     "no rung ran: no scan follows a rung\n",
     "<stdin>:3: warning: rung 1: MUL never runs: no scan follows it\n"),
    ("word a\nrung FOO a\nscan\n", [], 2, "",
     "<stdin>:2:6: error: unknown instruction 'FOO' (the module has: ABS DCD DDV DIV MUL ENC SCP SCL SQCW "
     "SQCF SWP)\n"),
    ("word a\nrung MUL 3 4 a\nscan 2\nrung DCD 3 a\n", ["--json"], 0, {"cost": {
        "moduleVersion": VERSION, "target": "{T}", "module": "{M}", "emulator": "{E}",
        "unit": "ARM instructions executed by the module",
        "scans": [{"scan": 1, "warnings": [{"rung": 1, "line": 2, "kind": "no-math-status",
                                            "message": NO_MATH_STATUS}]},
                  {"scan": 2, "warnings": []}],
        "rungs": [{"rung": 1, "line": 2, "text": "MUL 3 4 a"}]},
        "warnings": [{"rung": 2, "line": 4, "kind": "never-run",
                      "message": "DCD never runs: no scan follows it"}]}, ""),
    ("word a\nrung FOO a\nscan\n", ["--json"], 2, {
        "errors": [{"file": "<stdin>", "line": 2, "column": 6,
                    "message": "unknown instruction 'FOO' (the module has: ABS DCD DDV DIV MUL ENC SCP SCL SQCW "
                               "SQCF SWP)"}], "moreErrors": 0}, ""),
]


def without_counts(value):
    """A --cost JSON document without the figures the module's code decides."""
    if isinstance(value, dict):
        return {key: without_counts(item) for key, item in value.items()
                if key not in ("total", "worst", "least", "most") and
                not (key == "rungs" and isinstance(item, list) and all(isinstance(n, int) for n in item))}
    if isinstance(value, list):
        return [without_counts(item) for item in value]
    return value


def check_cost_cases(sim, target):
    """The failures of COST_CASES on one ARM target."""
    failures = []
    module = {"arm-eabi4": "libzek.so", "arm-eabi5": "zek.qrb.so"}[target]
    emulator = json.loads(subprocess.run([sim, "--target", target, "--cost", "--json", "-"], input="word a\n",
                                         capture_output=True, text=True).stdout)["cost"]["emulator"]

    def fill(value):
        if isinstance(value, str):
            return value.replace("{T}", target).replace("{M}", module).replace("{E}", emulator)
        if isinstance(value, dict):
            return {key: fill(item) for key, item in value.items()}
        return [fill(item) for item in value] if isinstance(value, list) else value

    for program, options, status, out, err in COST_CASES:
        result = subprocess.run([sim, "--target", target, "--cost", *options, "-"], input=program,
                                capture_output=True, text=True)
        shown = result.stdout
        if isinstance(out, dict):
            try:
                document = json.loads(result.stdout)
                if "cost" in out:
                    document = {"cost": document["cost"], "warnings": document["warnings"]}
                shown = without_counts(document)
            except (ValueError, KeyError):
                pass
        if (result.returncode, shown, result.stderr) != (status, fill(out), fill(err)):
            failures.append(f"--cost {' '.join(options)} on {target} with {program!r}: exit status "
                            f"{result.returncode}, expected {status}\ngot:\n{shown}\n{result.stderr}\n"
                            f"expected:\n{fill(out)}\n{fill(err)}")
    return failures


def run(sim, target, path, extra=()):
    command = [sim, "--target", target, *MODULE, *extra, path]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


COST_RESULT = re.compile(r"^(expect cost\b.*?)  +(ok|FAILED:.*|not checked:.*)$", re.M)


def without_header(out):
    """The output after its version line, the results of cost expectations
    left out; None when the version line is wrong."""
    return COST_RESULT.sub(r"\1", out[len(HEADER):]) if out.startswith(HEADER) else None


def expected_status(program):
    """0, or what examples-failing/NAME.status holds for an example meant to fail."""
    path = os.path.join(ROOT, program)[:-4] + ".status"
    if not program.endswith(".sim") or not os.path.exists(path):
        return 0
    with open(path) as f:
        return int(f.read())


def diff(expected, actual, label):
    return "".join(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                        "expected", label))


def check_console_blocks(args, doc_name, failures, passed, failed):
    """Runs every "$ zek-sim ..." console block of docs/DOC_NAME on the
    checked targets and compares the output; with --update rewrites it."""
    doc_path = os.path.join(ROOT, "docs", doc_name)
    with open(doc_path) as f:
        doc = f.read()
    updated = doc
    for block in CONSOLE.finditer(doc):
        words = block.group(1).split()
        target = words[words.index("--target") + 1] if "--target" in words else "native"
        if target not in args.target:
            continue
        line = doc.count("\n", 0, block.start()) + 1
        name = f"docs/{doc_name} command at line {line}"
        extra = MODULE if target == "native" else []
        result = subprocess.run([args.sim, *extra, *words], capture_output=True, text=True, cwd=ROOT)
        status = expected_status(words[-1])
        if args.update and result.returncode == status:
            updated = updated.replace(block.group(0),
                                      f"```console\n$ zek-sim {block.group(1)}\n{result.stdout}```", 1)
            continue
        if result.returncode != status:
            failed += 1
            failures.append(f"{name}: exit status {result.returncode}, expected {status}\n{result.stderr}")
        elif without_header(result.stdout) is None:
            failed += 1
            failures.append(f"{name}: the first line is not {HEADER.strip()!r}")
        elif without_header(result.stdout) != COST_RESULT.sub(
                r"\1", re.sub(r"^module version: [^\n]*\n", "", block.group(2))):
            failed += 1
            failures.append(f"{name}: output differs\n" +
                            diff(block.group(2), result.stdout, " ".join(words)))
        else:
            passed += 1
    if args.update and updated != doc:
        with open(doc_path, "w") as f:
            f.write(updated)
    return passed, failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True, help="the zek-sim to run")
    parser.add_argument("--target", nargs="+", default=["native"])
    parser.add_argument("--module", help="the module to load for the native target")
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()
    if args.module:
        MODULE.extend(["--module", args.module])

    passed = failed = 0
    failures = []

    def check(name, target, expected, path):
        nonlocal passed, failed
        status, out, err = run(args.sim, target, path)
        body = without_header(out)
        if status != expected_status(name):
            failed += 1
            failures.append(f"{name} on {target}: exit status {status}, expected {expected_status(name)}\n{err}")
        elif body is None:
            failed += 1
            failures.append(f"{name} on {target}: the first line is not {HEADER.strip()!r}: {out[:80]!r}")
        elif body != expected:
            failed += 1
            failures.append(f"{name} on {target}: output differs\n" + diff(expected, body, target))
        else:
            passed += 1
        return body

    # Examples, and those meant to fail (examples-failing/, with NAME.status).
    for folder, entry in [(folder, entry) for folder in ("examples", "examples-failing")
                          for entry in sorted(os.listdir(os.path.join(ROOT, folder)))]:
        examples = os.path.join(ROOT, folder)
        if not entry.endswith(".sim"):
            continue
        program = os.path.join(examples, entry)
        expected_path = program[:-4] + ".expected"
        if args.update:
            status, out, err = run(args.sim, args.target[0], program)
            if status != expected_status(folder + "/" + entry) or without_header(out) is None:
                sys.exit(f"{entry}: exit status {status}\n{err}")
            with open(expected_path, "w") as f:
                f.write(out[len(HEADER):])
        with open(expected_path) as f:
            expected = COST_RESULT.sub(r"\1", f.read())
        for target in args.target:
            check(folder + "/" + entry, target, expected, program)
            status, out, err = run(args.sim, target, program, ["--json"])
            try:
                json.loads(out)
                passed += 1
            except ValueError as error:
                failed += 1
                failures.append(f"{folder}/{entry} on {target}: --json is not JSON: {error}")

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
                if status != 0 or without_header(out) is None:
                    sys.exit(f"{name}: exit status {status}\n{err}")
                out = without_header(out)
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

    # The ```sim blocks of docs/simulator.md that show an example file.
    doc_path = os.path.join(ROOT, "docs", "simulator.md")
    with open(doc_path) as f:
        doc = f.read()
    for block in re.finditer(r"```sim\n# (examples(?:-failing)?/[\w.]+\.sim)\n(.*?)```", doc, re.S):
        with open(os.path.join(ROOT, block.group(1))) as f:
            shown = f"# {block.group(1)}\n{block.group(2)}"
            if f.read() == shown:
                passed += 1
            else:
                failed += 1
                failures.append(f"docs/simulator.md: the block of {block.group(1)} is not that file")

    # The commands shown in the documentation, run from the root.
    for doc_name in ("simulator.md", "instructions.md"):
        passed, failed = check_console_blocks(args, doc_name, failures, passed, failed)

    # --cost as JSON: one count per rung and scan, totals and the worst rung
    # that agree with them (the text form is checked in docs/simulator.md).
    for target in [t for t in args.target if t.startswith("arm-")]:
        result = subprocess.run([args.sim, "--target", target, "--cost", "--json",
                                 os.path.join(ROOT, "examples", "mul_ddv.sim")],
                                capture_output=True, text=True)
        try:
            cost = json.loads(result.stdout)["cost"]
            counts = [(scan["scan"], rung, count) for scan in cost["scans"]
                      for rung, count in enumerate(scan["rungs"], 1)]
            worst = max(counts, key=lambda c: c[2])
            assert result.returncode == 0 and cost["moduleVersion"] == VERSION
            assert all(scan["total"] == sum(scan["rungs"]) for scan in cost["scans"])
            assert (cost["worst"]["scan"], cost["worst"]["rung"], cost["worst"]["instructions"]) == worst
            assert all(count > 0 for _, _, count in counts) and len(counts) == 4
            passed += 1
        except (ValueError, KeyError, AssertionError) as error:
            failed += 1
            failures.append(f"--cost --json on {target}: {error!r}\n{result.stdout}{result.stderr}")

    # --cost's command line, exactly.
    for target in [t for t in args.target if t.startswith("arm-")]:
        cost_failures = check_cost_cases(args.sim, target)
        failures += cost_failures
        failed += len(cost_failures)
        passed += len(COST_CASES) - len(cost_failures)

    # Cost expectations on the ARM targets: checked against the counts of
    # every scan before them (the worst), the same counts --cost shows.
    for target in [t for t in args.target if t.startswith("arm-")]:
        program = os.path.join(ROOT, "examples", "mul_ddv.sim")
        cost = subprocess.run([args.sim, "--target", target, "--cost", "--json", program],
                              capture_output=True, text=True)
        with tempfile.TemporaryDirectory() as scratch:
            budget = os.path.join(scratch, "budget.sim")
            with open(program) as f:
                text = f.read()
            with open(budget, "w") as f:
                f.write(text + "expect cost <= 1\nexpect cost rung 2 <= 1000\nexpect cost rung 1 <= 1\n")
            result = subprocess.run([args.sim, "--target", target, budget], capture_output=True, text=True)
        try:
            scans = json.loads(cost.stdout)["cost"]["scans"]
            last = scans[-1]
            worst = max(scans, key=lambda scan: scan["total"])
            rung1 = max(scans, key=lambda scan: scan["rungs"][0])
            lines = [re.sub(" {2,}", "  ", line) for line in result.stdout.splitlines()
                     if line.startswith("expect cost")]
            assert result.returncode == 4, result.returncode
            assert lines == [
                f"expect cost <= 1  FAILED: expected at most 1 instruction, found {worst['total']} instructions "
                f"in scan {worst['scan']}",
                "expect cost rung 2 <= 1000  ok",
                f"expect cost rung 1 <= 1  FAILED: expected at most 1 instruction, found {rung1['rungs'][0]} "
                f"instructions in scan {rung1['scan']}",
            ], lines
            assert f"budget.sim:{text.count(chr(10)) + 1}: expectation failed after scan {last['scan']}: " \
                   "expect cost <= 1" in result.stderr, result.stderr
            passed += 1
        except (ValueError, KeyError, IndexError, AssertionError) as error:
            failed += 1
            failures.append(f"expect cost on {target}: {error!r}\n{result.stdout}{result.stderr}")

    for failure in failures:
        print(failure)
    print(f"simulator outputs checked on {', '.join(args.target)}")
    print(f"examples: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
