#!/usr/bin/env python3
"""One program, one target, one exit status, however zek-sim is asked.

  check_combinations.py --sim ZEK_SIM [--target T ...] [--out DIR]

Runs each program of tests/sim/combinations (passing, a failing value, a
failing budget, a warning) on each target through every combination of
--json, --trace, --explain and --report (and --cost on the ARM targets),
through `zek-sim test` and --compare (and with --coverage beside all of
them, and `zek-sim test --coverage`), and checks that the exit statuses
agree with the table below; a failing run's page is written all the same.
Options that cannot combine must be refused with a sentence (exit 2): as
text, --cost with --trace or --explain.
"""
import argparse
import concurrent.futures
import itertools
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "combinations")
ARM = ("arm-eabi4", "arm-eabi5")

# The status of each program: on every target, or where instructions are counted.
STATUS = {
    "passing.sim": {"any": 0},
    "failing_value.sim": {"any": 4},
    "failing_budget.sim": {"any": 0, "counted": 4},
    "warning.sim": {"any": 0},
}

# Combinations refused with a sentence.
REFUSED = [
    (["--compare", "--cost"], "do not go together"),
    (["--report", "a.html", "--report", "b.html"], "a run writes one page"),
    (["--report", "a.html", "--list"], "do not go together"),
    (["--target", "arm-eabi4", "--cost", "--trace"], "add --json for both"),
]


def expected(program, target):
    table = STATUS[program]
    return table["counted"] if target in ARM and "counted" in table else table["any"]


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--target", nargs="+", default=["native", "arm-eabi4"])
    parser.add_argument("--out", default="/tmp/zek-sim-combinations")
    parser.add_argument("-j", type=int, default=3)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    jobs = []
    for program in sorted(STATUS):
        path = os.path.join(PROGRAMS, program)
        for target in args.target:
            want = expected(program, target)
            flags = [["--json"], ["--trace"], ["--explain"], ["--report"]]
            if target in ARM:
                flags.append(["--cost"])
            for count in range(len(flags) + 1):
                for chosen in itertools.combinations(flags, count):
                    options = [word for option in chosen for word in option]
                    if "--report" in options:
                        page = os.path.join(args.out, f"{program}.{target}.{len(jobs)}.html")
                        options[options.index("--report")] = f"--report={page}"
                    # As text the counts take the place of the scans: refused.
                    refused = "--cost" in options and "--json" not in options and \
                        ("--trace" in options or "--explain" in options)
                    jobs.append((program, target, 2 if refused else want,
                                 [args.sim, "--target", target] + options + [path]))
            jobs.append((program, target, want, [args.sim, "test", "--target", target, path]))
            # --coverage is one more view of the same record: the same status beside every other.
            jobs.append((program, target, want, [args.sim, "--target", target, "--coverage", "--json", "--trace",
                                                 "--explain"] + (["--cost"] if target in ARM else []) + [path]))
            jobs.append((program, target, want, [args.sim, "test", "--target", target, "--coverage",
                                                 os.path.join(args.out, f"{program}.{target}.info"), path]))
        # Every target compared: the verdict of the counted-free run.
        jobs.append((program, "compare", STATUS[program]["any"], [args.sim, "--compare", path]))
    failures = []
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        results = pool.map(lambda job: (job, run(job[3])), jobs)
        for (program, target, want, command), (status, out, err) in results:
            # --compare says 3 when a target could not run: it agrees all the same.
            agrees = status == want or (target == "compare" and want == 0 and status == 3)
            if not agrees:
                failures.append(f"{' '.join(command[1:])}: exit status {status}, expected {want}\n{err}")
            page = next((word[len("--report="):] for word in command if word.startswith("--report=")), None)
            if page and status in (0, 1, 4) and not os.path.exists(page):
                failures.append(f"{' '.join(command[1:])}: exit status {status} and no page written")
    for options, sentence in REFUSED:
        status, out, err = run([args.sim] + options + [os.path.join(PROGRAMS, "passing.sim")])
        if status != 2 or sentence not in err:
            failures.append(f"{' '.join(options)}: exit status {status}, expected 2 with '{sentence}': {err}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"combinations: {len(jobs) + len(REFUSED) - len(failures)} agree, {len(failures)} do not")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
