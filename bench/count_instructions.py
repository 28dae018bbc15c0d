#!/usr/bin/env python3
"""Instructions per handler call, counted reproducibly (independent of load).

qemu: runs zek-count under qemu user mode, logging every translated block
  that starts inside the module or the floor object with its instructions, and
  every run of such a block (-d in_asm,exec,nochain -dfilter); a call's count is
  the sum of the instructions of the blocks it ran (BlockLog).  Every call
  starts at a handler entry, so the log splits into calls; the driver lists the
  calls in the same order.  Counts cover the handler and everything it calls inside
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
import threading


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


def symbols(module, nm):
    """Sorted (address, name) of the module's code symbols, for attributing pcs."""
    out = subprocess.run([nm, "-n", module], check=True, capture_output=True, text=True).stdout
    table = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwW":
            table.append((int(fields[0], 16), fields[2]))
    return table


ONLY_BYTES = re.compile(r"^\s*([0-9a-f]{2} ?)*\s*$")


class BlockLog:
    """Counts instructions per call from qemu's log of translated blocks
    (in_asm: each block's instructions, listed once when it is translated)
    and of every run of a block (exec with nochain: "Trace N: HOST [BASE/PC/..]").
    A block ends at the first branch or other write to the pc, so each run
    executes every instruction listed for it; an exit request is taken before
    a block's first instruction and logged as "Stopped execution of TB chain
    before HOST", and that run is taken back.  Runs are told apart by the
    block's host address; a listing belongs to the next block that runs from
    its first instruction (qemu runs a block right after translating it)."""

    def __init__(self, counted, entries, want_pcs):
        self.counted = counted        # [(low, high)]: the code counted
        self.entries = entries        # a call starts at one of these
        self.want_pcs = want_pcs
        self.listing = None           # pcs of the block being listed
        self.listed = {}              # first pc -> pcs counted, not run yet
        self.blocks = {}              # host address -> pcs counted
        self.counts = []
        self.pcs = []

    def inside(self, pc):
        return any(low <= pc < high for low, high in self.counted)

    def line(self, line):
        if self.listing is not None:
            if line.startswith("0x") and ":" in line:
                address, text = line.split(":", 1)
                if not ONLY_BYTES.match(text):  # not the rest of a long instruction
                    self.listing.append(int(address, 16))
                return
            if self.listing:
                self.listed[self.listing[0]] = [pc for pc in self.listing if self.inside(pc)]
            self.listing = None
        if line.startswith("IN:"):
            self.listing = []
        elif line.startswith("Trace "):
            host, rest = line.split(": ", 1)[1].split(" [", 1)
            self.ran(int(host, 16), int(rest.split("/", 2)[1], 16))
        elif line.startswith("Stopped execution of TB chain before ") and self.counts:
            pcs = self.blocks.get(int(line.split()[6], 16))
            if pcs:
                self.counts[-1] -= len(pcs)

    def ran(self, host, pc):
        if pc in self.listed:
            self.blocks[host] = self.listed.pop(pc)
        if pc in self.entries:
            self.counts.append(0)
            self.pcs.append(set() if self.want_pcs else None)
        if not self.counts:
            return  # the module's commands before the first call
        pcs = self.blocks[host]
        self.counts[-1] += len(pcs)
        if self.want_pcs:
            self.pcs[-1].update(pcs)


def qemu_calls(emulator, driver, module, floor, target, mode_args, want_pcs=False):
    """Runs the driver once; returns [(call line, count, pcs or None)] and the ranges."""
    peer_args = mode_args[:2] if mode_args[:1] == ["--peer"] else []
    ranges, entries = where(emulator, driver, module, floor, target, peer_args)
    (mlo, mhi), (flo, fhi) = ranges["module"], ranges["floor"]
    log = BlockLog([(mlo, mhi), (flo, fhi)], entries, want_pcs)
    with tempfile.TemporaryDirectory() as tmp:
        fifo = os.path.join(tmp, "log")
        os.mkfifo(fifo)

        def reader():
            with open(fifo, buffering=1 << 20) as lines:
                for line in lines:
                    log.line(line)

        thread = threading.Thread(target=reader)
        thread.start()
        qemu = emulator + ["-d", "in_asm,exec,nochain",
                           "-dfilter", "%#x..%#x,%#x..%#x" % (mlo, mhi - 1, flo, fhi - 1),
                           "-D", fifo]
        plan = subprocess.run(qemu + [driver, module, floor, target] + mode_args,
                              capture_output=True, text=True)
        thread.join()
        if plan.returncode != 0:
            sys.exit("driver failed: " + plan.stderr)
    calls = [line[5:] for line in plan.stdout.splitlines() if line.startswith("call ")]
    if len(calls) != len(log.counts):
        sys.exit("%d calls listed, %d counted" % (len(calls), len(log.counts)))
    return list(zip(calls, log.counts, log.pcs)), ranges


def path_name(call):
    return call.split(" |")[0]


def report_main(results):
    per_path = collections.OrderedDict()
    for call, count, _ in results:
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
    for call, count, _ in results:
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
