#!/usr/bin/env python3
"""How long `zek-sim lsp` takes to publish diagnostics for a program of
1,000 rungs: after a change (the reader alone) and after a save (with the
run).  Prints the median and the slowest of several rounds, in ms.

    python3 bench/lsp_latency.py --sim dist/tools/native/zek-sim
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
from lsp_client import Client  # noqa: E402


def program(rungs, scans):
    """250 words and 1,000 arithmetic rungs on them, a few expectations."""
    lines = ["# %d rungs for the language server's latency" % rungs]
    lines += ["word w%d = %d" % (k, k * 7) for k in range(250)]
    lines += ["single s%d = %d.5" % (k, k) for k in range(50)]
    lines += ["init", "mode RUN"]
    forms = ["rung MUL w{a} 3 w{b}", "rung SCP w{a} 0 4095 0 32767 w{b}", "rung DIV s{c} 3 s{d}",
             "rung SCL w{a} 5000 100 w{b}"]
    for k in range(rungs):
        lines.append(forms[k % 4].format(a=k % 250, b=(k * 7 + 1) % 250, c=k % 50, d=(k * 3 + 1) % 50))
    lines += ["scan %d" % scans, "expect w1 in -32768..32767"]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--module")
    parser.add_argument("--rungs", type=int, default=1000)
    parser.add_argument("--scans", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    command = [os.path.abspath(args.sim), "lsp"] + (["--module", os.path.abspath(args.module)] if args.module else [])
    client = Client(command)
    client.initialize()
    text = program(args.rungs, args.scans)
    uri = client.open("/tmp/zek-lsp-latency.sim", text)
    client.diagnostics(uri, seconds=60, count=2)  # the reader's, then the run's
    changes, saves = [], []
    for k in range(args.rounds):
        # A change the reader takes (a comment): its diagnostics, at once.
        changed = text + "# edit %d\n" % k
        start = time.perf_counter()
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2 * k + 2},
                                                 "contentChanges": [{"text": changed}]})
        found = client.diagnostics(uri)
        changes.append((time.perf_counter() - start) * 1000)
        assert found == [], found
        # Its save: the run's diagnostics.
        start = time.perf_counter()
        client.notify("textDocument/didSave", {"textDocument": {"uri": uri}})
        found = client.diagnostics(uri, seconds=60)
        saves.append((time.perf_counter() - start) * 1000)
        warnings = len(found)
    client.finish()
    print("program: %d rungs, %d scan(s), %d bytes; %d rounds; the run shows %d warnings"
          % (args.rungs, args.scans, len(text), args.rounds, warnings))
    for name, times in [("change -> diagnostics (reader)", changes), ("save -> diagnostics (run)", saves)]:
        print("%-32s median %7.1f ms   slowest %7.1f ms" % (name, statistics.median(times), max(times)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
