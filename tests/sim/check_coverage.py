#!/usr/bin/env python3
"""The behaviour coverage of zek-sim, as a table of programs.

Each tests/sim/coverage/*.sim program drives its rungs into outcomes; the
comment "# coverage: ..." above a rung is what --coverage must say of it
(after "rung R MNEMONIC, line L: ").  Checks
  - each rung's line in the text and the JSON against its comment;
  - that the programs together reach every outcome the reference names
    (reference/outcomes.cpp): every outcome is reachable, and reported;
  - zek-sim test --coverage FILE: its tracefile and its closing totals
    against the sums of the single runs, and, when genhtml is installed,
    genhtml --branch-coverage's totals against zek-sim's;
  - the command line's mistakes about --coverage (exact message and status);
  - docs/simulator.md's lines of examples/sequencer_coverage.sim's coverage
    without its last scenario and with it;
  - the page's coverage table (--report) against the JSON, row by row;
  - a JUnit report's coverage lines (test --coverage --junit).

With --totals TEST_OUTPUT GENHTML_OUTPUT it only checks that genhtml's
totals of lines and branches are those of zek-sim test's coverage line.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import json

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CASES = os.path.join(ROOT, "tests", "sim", "coverage")
ROW = re.compile(r'\{Outcome::k\w+, "[^"]*", "([^"]+)"')

# The command line: arguments, exit status, what standard error says.
USAGE_CASES = [
    (["--coverage", "--list"], 2, "zek-sim: --coverage and --list do not go together"),
    (["test", "--coverage"], 2, "zek-sim test: --coverage: 1 required TEXT missing"),
    (["test", "--coverage", "", "x.sim"], 2,
     "zek-sim test: --coverage needs a value, got an empty one"),
]


def run(command, check_status=None):
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if check_status is not None and result.returncode != check_status:
        raise SystemExit(f"{' '.join(command)}: exit status {result.returncode}, expected {check_status}\n"
                         f"{result.stderr}")
    return result


def expected_lines(path):
    """Line of each rung -> what its comment says."""
    wanted, pending = {}, None
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if line.startswith("# coverage: "):
                pending = line[len("# coverage: "):].rstrip("\n")
            elif line.startswith("rung "):
                if pending is None:
                    raise SystemExit(f"{path}:{number}: a rung without its '# coverage:' comment")
                wanted[number], pending = pending, None
    return wanted


def totals_of(runs):
    lines = hit = branches = taken = 0
    for coverage in runs.values():
        for rung in coverage["rungs"]:
            lines += 1
            hit += rung["calls"] > 0
            counts = [rung["falseInput"], rung["trueInput"]] + [o["count"] for o in rung["outcomes"]]
            branches += len(counts)
            taken += sum(1 for n in counts if n > 0)
    return lines, hit, branches, taken


def check_totals(test_output, genhtml_output):
    with open(test_output) as f:
        ours = re.search(r"^coverage: (\d+) of (\d+) lines, (\d+) of (\d+) branches", f.read(), re.M)
    with open(genhtml_output) as f:
        shown = f.read()
    lines = re.search(r"lines\.+: [\d.]+% \((\d+) of (\d+) lines\)", shown)
    branches = re.search(r"branches\.+: [\d.]+% \((\d+) of (\d+) branches\)", shown)
    if not (ours and lines and branches):
        print(f"no totals in {test_output} or {genhtml_output}", file=sys.stderr)
        return 1
    if ours.groups() != lines.groups() + branches.groups():
        print(f"zek-sim test says {ours.group(0)}; genhtml shows {lines.group(0)}, {branches.group(0)}",
              file=sys.stderr)
        return 1
    print(f"genhtml shows zek-sim's totals: {ours.group(0)}")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim")
    parser.add_argument("--module")
    parser.add_argument("--totals", nargs=2, metavar=("TEST_OUTPUT", "GENHTML_OUTPUT"))
    args = parser.parse_args()
    if args.totals:
        return check_totals(*args.totals)
    if not (args.sim and args.module):
        parser.error("--sim and --module are needed")
    sim = [args.sim, "--module", args.module]
    problems = []
    programs = sorted(os.path.join(CASES, name) for name in os.listdir(CASES) if name.endswith(".sim"))
    runs, reached = {}, set()
    for program in programs:
        wanted = expected_lines(program)
        data = json.loads(run(sim + ["--coverage", "--json", program]).stdout)
        text = run(sim + ["--coverage", program]).stdout
        runs[program] = data["coverage"]
        for rung in data["coverage"]["rungs"]:
            head = f"rung {rung['rung']} {rung['mnemonic']}, line {rung['line']}: "
            said = rung["text"]
            if not said.startswith(head) or said[len(head):] != wanted.get(rung["line"]):
                problems.append(f"{program}:{rung['line']}: --coverage says '{said}', "
                                f"the comment '{wanted.get(rung['line'])}'")
            if f"\n  {said}\n" not in text:
                problems.append(f"{program}:{rung['line']}: the text does not show '{said}'")
            reached |= {o["outcome"] for o in rung["outcomes"] if o["count"] > 0}
    with open(os.path.join(ROOT, "reference", "outcomes.cpp")) as f:
        named = set(ROW.findall(f.read()))
    for outcome in sorted(named - reached):
        problems.append(f"no program reaches the outcome '{outcome}'")

    # zek-sim test through a dist of its own, the layout it expects.
    with tempfile.TemporaryDirectory() as work:
        tools = os.path.join(work, "dist", "tools", "native")
        os.makedirs(tools)
        shutil.copy(args.sim, tools)
        shutil.copy(args.module, os.path.join(tools, "zek-native-x86_64.so"))
        info = os.path.join(work, "cases.info")
        junit = os.path.join(work, "cases.xml")
        out = run([os.path.join(tools, "zek-sim"), "test", "--target", "native", "-j", "2", "--coverage", info,
                   "--junit", junit, CASES], 0).stdout.splitlines()
        lines, hit, branches, taken = totals_of(runs)
        summary = (f"coverage: {hit} of {lines} lines, {taken} of {branches} branches (inputs and outcomes): "
                   f"{info}")
        if out[-2:] != [summary, f"{len(programs)} passed, 0 failed"]:
            problems.append(f"zek-sim test --coverage ends with {out[-2:]}, expected '{summary}'")
        with open(info) as f:
            trace = f.read()
        for field, value in (("LF", lines), ("LH", hit), ("BRF", branches), ("BRH", taken)):
            found = sum(int(v) for v in re.findall(rf"^{field}:(\d+)$", trace, re.M))
            if found != value:
                problems.append(f"the tracefile's {field} add up to {found}, expected {value}")
        with open(junit) as f:
            report = f.read()
        for coverage in runs.values():
            for rung in coverage["rungs"]:
                if rung["text"] not in report:
                    problems.append(f"the JUnit report does not show '{rung['text']}'")
        if trace.count("end_of_record\n") != len(programs):
            problems.append("the tracefile does not hold one record per program")
        if shutil.which("genhtml"):
            rendered = run(["genhtml", "--branch-coverage", "-o", os.path.join(work, "html"), info], 0)
            shown = rendered.stdout + rendered.stderr
            for what, done, of in (("lines", hit, lines), ("branches", taken, branches)):
                if not re.search(rf"\({done} of {of} {what}\)", shown):
                    problems.append(f"genhtml does not show {done} of {of} {what}: {shown}")

        for arguments, status, message in USAGE_CASES:
            result = run([args.sim] + arguments)
            first = result.stderr.splitlines()[0] if result.stderr else ""
            if result.returncode != status or not first.startswith(message):
                problems.append(f"zek-sim {' '.join(arguments)}: exit status {result.returncode}, "
                                f"'{first}'; expected {status}, '{message}'")

    # The sequencer example, without the scenario that adds the wrap and with it.
    example = os.path.join(ROOT, "examples", "sequencer_coverage.sim")
    with open(example) as f:
        whole = f.read()
    without = whole[:whole.index("# The scenario that adds the wrap")]
    said = []
    for program in (without, whole):
        data = json.loads(subprocess.run(sim + ["--coverage", "--json", "-"], input=program, capture_output=True,
                                         text=True, timeout=60).stdout)
        said.append(data["coverage"]["rungs"][0]["text"])
    # The page's table: a row per rung, as the JSON counts it.
    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, "page.html")
        run(sim + ["--coverage", "--report", page, example], 0)
        with open(page) as f:
            rows = re.findall(r'<tr data-line="(\d+)" data-reached="(\d+)" data-of="(\d+)">', f.read())
        want = [(str(r["line"]), str(r["reached"]), str(r["of"])) for r in data["coverage"]["rungs"]]
        if rows != want:
            problems.append(f"the page's coverage rows are {rows}, the JSON's {want}")
    with open(os.path.join(ROOT, "docs", "simulator.md")) as f:
        doc = f.read()
    shown = (f"without the last scenario:  {said[0]}\n"
             f"with it:                    {said[1]}\n")
    if shown not in doc:
        problems.append(f"docs/simulator.md does not show the sequencer's coverage as it is:\n{shown}")

    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{len(programs)} coverage programs, {len(reached)} of {len(named)} outcomes reached; "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
