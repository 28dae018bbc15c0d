#!/usr/bin/env python3
"""Instructions per handler call, counted reproducibly (independent of load).

qemu: runs zek-count under qemu user mode, logging every translated block
  that starts inside the module or the floor object with its instructions, and
  every run of such a block (-d in_asm,exec,nochain -dfilter); a call's count is
  the sum of the instructions of the blocks it ran, as zek-count-log counts
  them (measure/count_log.h, zek-sim's counter too; ZEK_COUNT_LOG names it,
  else build/native's).  Every call starts at a handler entry, so the log
  splits into calls; the driver lists the calls in the same order.  Counts cover the handler and everything it calls inside
  the module (gate, helpers, the statically linked run-time routines), not the
  caller's own call sequence.

callgrind: runs zek-count under valgrind's callgrind; each main path is
  collected alone and its handler's inclusive count is read from the dump.

  count_instructions.py qemu EMULATOR DRIVER MODULE FLOOR TARGET [--peer PEER] MODE [ARG]
  count_instructions.py callgrind DRIVER MODULE FLOOR TARGET CALLS
MODE is --main, --covering FAMILY or --integer-only.  With --peer the
handlers of the shared object PEER are counted in place of the module's.
EMULATOR is the qemu command line: the ARM one of cmake/emulators.conf, or
"qemu-x86_64".
Prints one line per path (main) or a summary per family (covering):
  tab-separated fields, a header line first.
"""
import collections
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile


def where(emulator, driver, module, floor, target, peer_args=()):
    out = subprocess.run(emulator + [driver, module, floor, target] + list(peer_args) + ["--where"],
                         check=True, capture_output=True, text=True).stdout
    ranges, entries = {}, {}
    for line in out.splitlines():
        fields = line.split()
        if fields[0] in ("module", "floor"):
            ranges[fields[0]] = (int(fields[1], 16), int(fields[2], 16))
        elif fields[0] == "entry":
            entries[int(fields[1], 16)] = fields[2]
    return ranges, entries


def counter_command():
    """zek-count-log, the counter zek-sim uses too (measure/count_log.h): a
    program of this machine, from the native tree unless ZEK_COUNT_LOG names it."""
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "build", "native", "measure", "zek-count-log")
    return os.environ.get("ZEK_COUNT_LOG", default)


def qemu_calls(emulator, driver, module, floor, target, mode_args):
    """Runs the driver once; returns [(call line, count)] and the ranges.

    qemu logs every translated block that starts inside the module or the
    floor object with its instructions, and every run of such a block
    (-d in_asm,exec,nochain -dfilter), into a named pipe that zek-count-log
    reads as it comes: a call starts at a handler's entry."""
    peer_args = mode_args[:2] if mode_args[:1] == ["--peer"] else []
    ranges, entries = where(emulator, driver, module, floor, target, peer_args)
    (mlo, mhi), (flo, fhi) = ranges["module"], ranges["floor"]
    counter = [counter_command(), "--count", "%#x" % mlo, "%#x" % mhi, "--count", "%#x" % flo, "%#x" % fhi]
    for entry in sorted(entries):
        counter += ["--start", "%#x" % entry]
    with tempfile.TemporaryDirectory() as tmp:
        fifo = os.path.join(tmp, "log")
        os.mkfifo(fifo)
        reader = subprocess.Popen(counter + [fifo], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        qemu = emulator + ["-d", "in_asm,exec,nochain",
                           "-dfilter", "%#x..%#x,%#x..%#x" % (mlo, mhi - 1, flo, fhi - 1),
                           "-D", fifo]
        plan = subprocess.run(qemu + [driver, module, floor, target] + mode_args,
                              capture_output=True, text=True)
        if plan.returncode != 0:
            reader.kill()
            sys.exit("driver failed: " + plan.stderr)
        counted, problem = reader.communicate()
        if reader.returncode != 0:
            sys.exit("the log was not counted: " + problem)
    counts = [int(line) for line in counted.split()]
    calls = [line[5:] for line in plan.stdout.splitlines() if line.startswith("call ")]
    if len(calls) != len(counts):
        sys.exit("%d calls listed, %d counted" % (len(calls), len(counts)))
    return list(zip(calls, counts)), ranges


def path_name(call):
    return call.split(" |")[0]


def report_main(results):
    per_path = collections.OrderedDict()
    for call, count in results:
        per_path.setdefault(path_name(call), []).append(count)
    floor = min(per_path.get("floor (empty handler)", [1]))
    print("path\tinstructions/call\tratio to floor")
    for name, counts in per_path.items():
        spread = "" if min(counts) == max(counts) else " (%d..%d)" % (min(counts), max(counts))
        print("%s\t%d%s\t%.1f" % (name, max(counts), spread, max(counts) / floor))


def family_of(call):
    name = path_name(call)
    return name.split("#")[0]


def report_covering(results):
    """Per family and handler/operand kind: inputs, min, max and the input of the max."""
    groups = collections.OrderedDict()
    for call, count in results:
        detail = call.split(" |")[1].split()
        kinds = " ".join("f" if d.startswith("f") else ("i" if d.startswith("0") else d)
                         for d in detail if not d.startswith(("mr=", "control=", "enable")))
        key = "%s [%s]" % (family_of(call), kinds)
        groups.setdefault(key, []).append((count, call))
    print("family [operand kinds]\tinputs\tmin\tmax\tdistinct counts\tinput of the max")
    for key, items in groups.items():
        counts = [c for c, _ in items]
        worst = max(items, key=lambda item: item[0])
        print("%s\t%d\t%d\t%d\t%d\t%s" % (key, len(items), min(counts), max(counts),
                                          len(set(counts)), worst[1]))


def callgrind(driver, module, floor, target, calls):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                        "--callgrind-out-file=" + out, driver, module, floor, target,
                        "--main", "--calls", str(calls)],
                       check=True, capture_output=True, text=True)
        dumps = sorted(glob.glob(out + ".*"), key=lambda p: int(p.rsplit(".", 1)[1]))
        rows = []
        for dump in dumps:
            text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", dump],
                                  check=True, capture_output=True, text=True).stdout
            trigger = re.search(r"Trigger: Client Request: (.*)", text)
            if not trigger:
                continue
            handler = host = None
            for line in text.splitlines():
                m = re.match(r"\s*([\d,]+) .*:(Handle\w+)(\(.*\))? \[", line)
                if m and handler is None:
                    handler = int(m.group(1).replace(",", ""))
                m = re.match(r"\s*([\d,]+) .*zekhost::CallHandlerAt", line)
                if m:
                    host = int(m.group(1).replace(",", ""))
            rows.append((trigger.group(1), handler / calls, host / calls))
    floor = rows[0][1]
    print("path\tinstructions/call in the handler\tratio to floor\twith the host's call")
    for name, handler, host in rows:
        print("%s\t%g\t%.1f\t%g" % (name, handler, handler / floor, host))


def main(argv):
    if len(argv) >= 8 and argv[1] == "qemu":
        emulator = shlex.split(argv[2])
        driver, module, floor, target = argv[3:7]
        mode_args = argv[7:]
        results, _ = qemu_calls(emulator, driver, module, floor, target, mode_args)
        if "--main" in mode_args:
            report_main(results)
        else:
            report_covering(results)
    elif len(argv) == 7 and argv[1] == "callgrind":
        callgrind(argv[2], argv[3], argv[4], argv[5], int(argv[6]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
