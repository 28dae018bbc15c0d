#!/usr/bin/env python3
"""zek-count-log through its command line: a table of logs and arguments with
the exact output and exit status each gives.

  check_count_log.py ZEK_COUNT_LOG
"""
import os
import subprocess
import sys
import tempfile


def listing(*lines):
    return "----------------\nIN: \n" + "".join(line + "\n" for line in lines) + "\n"


def ran(host, pc):
    return "Trace 0: %s [00000000/%s/00000000/00000200] \n" % (host, pc)


ENTRY = listing("0x00001000:  e92d4010  push     {r4, lr}",
                "0x00001004:  e3530000  cmp      r3, #0",
                "0x00001008:  0a000002  beq      #0x1018")
FLOOR = listing("0x00005000:  e12fff1e  bx       lr")
BEFORE = listing("0x00009000:  e3a03001  mov      r3, #1")
AFTER = listing("0x00009100:  e3a03002  mov      r3, #2")
SPANS = ["--count", "0x1000", "0x1100", "--count", "5000", "5010"]

# name, arguments, log (None: no log file argument, stdin empty), output, status
CASES = [
    ("calls start at entries, each runs on to the next",
     SPANS + ["--start", "0x1000", "--start", "0x5000"],
     ENTRY + ran("0x200", "00001000") + ran("0x200", "00001000") + FLOOR + ran("0x300", "00005000"),
     "3\n3\n1\n", 0),
    ("the code before the first call is not counted",
     SPANS + ["--start", "0x5000"],
     ENTRY + ran("0x200", "00001000") + FLOOR + ran("0x300", "00005000") + ran("0x200", "00001000"),
     "4\n", 0),
    ("marks delimit the calls",
     ["--count", "0x1000", "0x1100", "--start", "0x9000", "--end", "0x9100"],
     ENTRY + BEFORE + AFTER + ran("0x200", "00001000") + ran("0x7f00", "00009000") + ran("0x200", "00001000")
     + ran("0x7f80", "00009100") + ran("0x200", "00001000"),
     "3\n", 0),
    ("a run taken back: the call it began ran nothing",
     SPANS + ["--start", "0x1000"],
     ENTRY + ran("0x200", "00001000") + ran("0x200", "00001000")
     + "Stopped execution of TB chain before 0x200 [00001000] \n",
     "3\n0\n", 0),
    ("an address line after a run is no instruction of the listing before",
     SPANS + ["--start", "0x1000"],
     ENTRY + ran("0x200", "00001000") + "0x00001004:  e3530000  cmp      r3, #0\n" + ran("0x200", "00001000"),
     "3\n3\n", 0),
    ("the last line needs no newline",
     SPANS + ["--start", "0x1000"],
     ENTRY + ran("0x200", "00001000").rstrip("\n"),
     "3\n", 0),
    ("no call", SPANS + ["--start", "0x1000"], FLOOR, "", 0),
    ("a block never listed", SPANS + ["--start", "0x1000"], ENTRY + ran("0x200", "00001000") + ran("0x900", "00001040"),
     "zek-count-log: a block ran that the log never listed\n", 1),
    ("an unreadable trace line", SPANS + ["--start", "0x1000"], "Trace 0 0x200\n",
     "zek-count-log: an unreadable line in the log: Trace 0 0x200\n", 1),
    ("no start", SPANS, "",
     "zek-count-log: name the code counted (--count) and where calls start (--start)\n"
     "usage: zek-count-log --count LOW HIGH... --start PC... [--end PC...] [LOG]\n", 2),
    ("a range upside down", ["--count", "0x2000", "0x1000", "--start", "0x1000"], "",
     "zek-count-log: --count needs two hexadecimal addresses, the lower first\n"
     "usage: zek-count-log --count LOW HIGH... --start PC... [--end PC...] [LOG]\n", 2),
    ("not a number", ["--count", "0x1000", "0x1100", "--start", "12g"], "",
     "zek-count-log: --start needs a hexadecimal address\n"
     "usage: zek-count-log --count LOW HIGH... --start PC... [--end PC...] [LOG]\n", 2),
    ("an unknown option", ["--counts"], "",
     "zek-count-log: unknown option --counts\n"
     "usage: zek-count-log --count LOW HIGH... --start PC... [--end PC...] [LOG]\n", 2),
    ("a log that is not there", SPANS + ["--start", "0x1000", "/nonexistent/log"], None,
     "zek-count-log: /nonexistent/log: No such file or directory\n", 1),
]


def main(program):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, arguments, log, want, status in CASES:
            command = [program] + arguments
            if log is not None and status != 2:
                path = os.path.join(tmp, "log")
                with open(path, "w") as f:
                    f.write(log)
                command.append(path)
            got = subprocess.run(command, input="", capture_output=True, text=True)
            output = got.stdout + got.stderr
            if output != want or got.returncode != status:
                failures += 1
                print("FAIL: %s: status %d, output %r; want %d, %r" % (name, got.returncode, output, status, want))
    print("zek-count-log: %d cases passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
