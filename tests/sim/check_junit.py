#!/usr/bin/env python3
"""Checks a JUnit report of zek-sim test against the lines it printed.

  check_junit.py REPORT.xml OUTPUT.txt

The report must parse as XML, hold one testsuite per target with one
testcase per program, and its counts must agree with the testcases and with
the closing line "N passed, N failed" of the output (errors count as failed).
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def main():
    report, output = sys.argv[1], sys.argv[2]
    root = ElementTree.parse(report).getroot()
    with open(output) as f:
        lines = f.read().splitlines()
    closing = re.fullmatch(r"(\d+) passed, (\d+) failed", lines[-1])
    problems = []
    if root.tag != "testsuites" or closing is None:
        sys.exit(f"{report}: not a zek-sim test report, or {output} has no closing count")
    total = failures = errors = 0
    for suite in root.findall("testsuite"):
        cases = suite.findall("testcase")
        failed = sum(1 for case in cases if case.find("failure") is not None)
        erred = sum(1 for case in cases if case.find("error") is not None)
        if (int(suite.get("tests")), int(suite.get("failures")), int(suite.get("errors"))) != \
                (len(cases), failed, erred):
            problems.append(f"testsuite {suite.get('name')}: its counts disagree with its testcases")
        total, failures, errors = total + len(cases), failures + failed, errors + erred
    if (int(root.get("tests")), int(root.get("failures")), int(root.get("errors"))) != (total, failures, errors):
        problems.append("testsuites: the counts disagree with the testsuites")
    if (int(closing.group(1)), int(closing.group(2))) != (total - failures - errors, failures + errors):
        problems.append(f"the closing line '{lines[-1]}' disagrees with the report "
                        f"({total} tests, {failures} failures, {errors} errors)")
    # A bad program's mistakes are indented under its first line; --coverage
    # adds its totals before the closing line.
    lines = [line for line in lines if not line.startswith(" ") and not line.startswith("coverage: ")]
    if len(lines) - 1 != total:
        problems.append(f"{len(lines) - 1} lines for {total} testcases")
    for problem in problems:
        print(f"{report}: {problem}")
    if not problems:
        print(f"{report}: {total} testcases in {len(root.findall('testsuite'))} testsuites, "
              f"counts as the closing line says")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
