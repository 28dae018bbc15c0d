#!/usr/bin/env python3
"""`zek-sim lsp` through a scripted JSON-RPC client: what Neovim's client
does not show (inlay hints, malformed messages, cancellation, runs dropped
when the text changes) and the protocol's beginning and end.  Each check is
a few seconds at most."""

import argparse
import os
import sys
import time

from lsp_client import Client

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# Long enough to be running still when the text changes: stopped, never waited for.
ENDLESS = "word a\ninit\nmode RUN\nrung MUL a 1 a\nscan 100000000\n"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def example(name):
    return os.path.join(ROOT, "examples", name)


def children(pid):
    """The processes `pid` started that still run."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return f.read().split()
    except OSError:
        return []


# (what, raw bytes sent, id of the error response, its code)
def malformed_cases(frame, uri):
    return [
        ("not JSON", frame(b"{bad json"), None, -32700),
        ("a header without Content-Length", b"Content-Type: text\r\n\r\n", None, -32700),
        ("not an object", frame(b"[1, 2]"), None, -32600),
        ("not JSON-RPC 2.0", frame({"jsonrpc": "1.0", "id": 101, "method": "shutdown"}), 101, -32600),
        ("no method", frame({"jsonrpc": "2.0", "id": 102}), 102, -32600),
        ("an object as id", frame({"jsonrpc": "2.0", "id": {"a": 1}, "method": "x"}), None, -32600),
        ("unknown method", frame({"jsonrpc": "2.0", "id": 103, "method": "no/such"}), 103, -32601),
        ("params without position",
         frame({"jsonrpc": "2.0", "id": 104, "method": "textDocument/hover",
                "params": {"textDocument": {"uri": uri}}}), 104, -32602),
        ("a document never opened",
         frame({"jsonrpc": "2.0", "id": 105, "method": "textDocument/hover",
                "params": {"textDocument": {"uri": "file:///nowhere.sim"},
                           "position": {"line": 0, "character": 0}}}), 105, -32602),
    ]


def check_malformed(sim):
    client = Client(sim)
    ident, _ = client.request("textDocument/hover", {})
    check(client.response(ident)["error"]["code"] == -32002, "a request before initialize is refused")
    client.initialize()
    uri = client.open(example("scp_analog.sim"))
    for what, raw, ident, code in malformed_cases(Client.frame, uri):
        client.write(raw)
        while True:
            message = client.read()
            if message is None or "method" not in message:
                break
        got = (message or {}).get("error", {}).get("code")
        check(message is not None and message.get("id") == ident and got == code,
              "%s: error %s for id %s, got %s" % (what, code, ident, message))
        # ... and the server goes on.
        ident, _ = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        check("result" in client.response(ident), "%s: the server answers after it" % what)
    check(client.finish() == 0, "exit status 0 after shutdown and exit")


def check_diagnostics(sim):
    client = Client(sim)
    client.initialize()
    # (file, [(0-based line, severity, start of the message)]) after the run
    cases = [
        (os.path.join(ROOT, "tests/sim/combinations/failing_value.sim"),
         [(6, 1, "expectation failed after scan 2: expect a = 41: expected 41 0x0029, found 42 0x002A")]),
        (os.path.join(ROOT, "tests/sim/combinations/warning.sim"), [(5, 2, "rung 1, scan 1: ")]),
        (os.path.join(HERE, "mistakes.sim"),
         [(1, 1, "expected a statement (word, single, file, control, init, mode, deinstall, rung, set, toggle,"
                  " scan, trace, explain, expect or for), got 'wrd'"),
          (4, 1, "unknown name 'spede' (declare it with word, single, file or control first)")]),
    ]
    for path, expected in cases:
        uri = client.open(path)
        found = client.diagnostics(uri, count=1 if path.endswith("mistakes.sim") else 2)
        got = [(d["range"]["start"]["line"], d["severity"], d["message"]) for d in found]
        ok = len(got) == len(expected) and all(
            g[0] == e[0] and g[1] == e[1] and g[2].startswith(e[2]) for g, e in zip(got, expected))
        check(ok, "%s: diagnostics %s, expected %s" % (os.path.basename(path), got, expected))
    # Opened together: each runs in its turn, none is dropped.
    first = client.open(os.path.join(ROOT, "tests/sim/combinations/warning.sim"))
    second = client.open(os.path.join(ROOT, "tests/sim/combinations/failing_value.sim"))
    published = {first: [], second: []}
    while min(len(published[first]), len(published[second])) < 2:
        message = client.read()
        if message is None:
            break
        if message.get("method") == "textDocument/publishDiagnostics" and message["params"]["uri"] in published:
            published[message["params"]["uri"]].append(len(message["params"]["diagnostics"]))
    check(published == {first: [0, 1], second: [0, 1]}, "two programs opened together both run: %s" % published)
    # More than zek-sim reads: refused as zek-sim refuses it, nothing run.
    uri = client.open(os.path.join(HERE, "large.sim"), "word a\n" + "#" * (5 << 20))
    found = [(d["range"]["start"]["line"], d["message"]) for d in client.diagnostics(uri)]
    check(found == [(0, "the program is larger than 4194304 bytes, the most zek-sim reads")],
          "a program too large: %s" % found)
    client.finish()


def check_values(sim):
    client = Client(sim)
    client.initialize(inlay_refresh=True)
    uri = client.open(example("scp_analog.sim"))
    client.diagnostics(uri, count=2)
    refresh = [n for n in client.notes if n.get("method") == "workspace/inlayHint/refresh"]
    if not refresh:
        message = client.read(5)
        refresh = [message] if message and message.get("method") == "workspace/inlayHint/refresh" else []
    check(len(refresh) == 1, "the client is asked to refresh its inlay hints after a run")
    ident, _ = client.request("textDocument/inlayHint", {"textDocument": {"uri": uri}, "range": {
        "start": {"line": 0, "character": 0}, "end": {"line": 60, "character": 0}}})
    hints = [(h["position"]["line"], h["label"]) for h in client.response(ident)["result"]]
    check(len(hints) == 2 and hints[0] == (13, "=> scaled = -31929 (0x8347)")
          and hints[1][0] == 14 and hints[1][1].startswith("=> percent = 102.5641"),
          "inlay hints beside the rungs: %s" % hints)
    # (position, what the hover must hold)
    for line, character, part in [(6, 10, "`raw_counts` = 4200 (0x1068)"), (13, 40, "`scaled` = -31929 (0x8347)"),
                                  (8, 8, "(bits 0x42CD20D2)"), (13, 6, "The steps behind its last stored value")]:
        ident, _ = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                          "position": {"line": line, "character": character}})
        result = client.response(ident)["result"]
        text = result["contents"]["value"] if result else ""
        check(part in text, "hover at %d:%d holds %r: %r" % (line, character, part, text))
    document = {"textDocument": {"uri": uri}}
    at_raw = dict(document, position={"line": 13, "character": 12})
    # (method, params, what the answer must come to, as a function of it)
    cases = [
        ("textDocument/references", dict(at_raw, context={"includeDeclaration": True}),
         [(6, 7), (13, 9), (14, 9), (17, 4), (20, 4), (25, 4), (27, 4)],
         lambda r: [(x["range"]["start"]["line"], x["range"]["start"]["character"]) for x in r]),
        ("textDocument/references", dict(at_raw, context={"includeDeclaration": False}), 6, len),
        ("textDocument/definition", at_raw, (6, 7, 17),
         lambda r: (r["range"]["start"]["line"], r["range"]["start"]["character"], r["range"]["end"]["character"])),
        ("textDocument/documentSymbol", document,
         [("raw_counts", 13), ("scaled", 13), ("percent", 13),
          ("rung 1: SCP raw_counts 0 4095 0 32767 scaled", 12),
          ("rung 2: SCP raw_counts 0 4095 0.0 100.0 percent", 12),
          ("expect scaled = -31929", 24), ("expect percent in 102.5..102.6", 24)],
         lambda r: [(x["name"], x["kind"]) for x in r]),
        ("textDocument/completion", dict(at_raw, position={"line": 13, "character": 0}), True,
         lambda r: {"raw_counts", "SCP", "SQCW", "scan", "expect", "RUN"} <= {x["label"] for x in r["items"]}),
    ]
    for method, params, expected, shown in cases:
        ident, _ = client.request(method, params)
        result = client.response(ident).get("result")
        got = shown(result) if result is not None else None
        check(got == expected, "%s: %s, expected %s" % (method, got, expected))
    client.finish()


def check_cancel_and_drop(sim):
    client = Client(sim)
    client.initialize()
    uri = client.open(example("scp_analog.sim"))
    client.diagnostics(uri, count=2)
    # A request cancelled before it is read is answered as cancelled.
    ident, hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                         "position": {"line": 6, "character": 10}}, send=False)
    client.write(Client.frame(hover) + Client.frame(
        {"jsonrpc": "2.0", "method": "$/cancelRequest", "params": {"id": ident}}))
    check(client.response(ident).get("error", {}).get("code") == -32800, "a cancelled hover gets -32800")
    # A run asked for, then cancelled: stopped.
    endless = client.open(os.path.join(HERE, "endless.sim"), ENDLESS)
    ident, _ = client.request("zek/run", {"textDocument": {"uri": endless}})
    time.sleep(0.3)
    check(len(children(client.proc.pid)) == 1, "the run goes on in a child process")
    client.notify("$/cancelRequest", {"id": ident})
    check(client.response(ident).get("error", {}).get("code") == -32800, "a cancelled run gets -32800")
    check(children(client.proc.pid) == [], "a cancelled run is stopped")
    # A run overtaken by a change: dropped at once; the new text's mistakes shown.
    ident, _ = client.request("zek/run", {"textDocument": {"uri": endless}})
    start = time.monotonic()
    client.notify("textDocument/didChange", {"textDocument": {"uri": endless, "version": 2},
                                             "contentChanges": [{"text": ENDLESS + "rung NOPE a\n"}]})
    check(client.response(ident).get("error", {}).get("code") == -32801, "an overtaken run gets -32801")
    found = client.diagnostics(endless)
    check(time.monotonic() - start < 2 and [d["range"]["start"]["line"] for d in found] == [],
          "the changed text's diagnostics come at once: %s" % found)
    check(children(client.proc.pid) == [], "an overtaken run is stopped")
    # Its run (on save) finds the mistake only the module's table shows.
    client.notify("textDocument/didSave", {"textDocument": {"uri": endless},
                                           "text": "word a\ninit\nrung NOPE a\nscan\n"})
    found = client.diagnostics(endless)
    check([d["range"]["start"]["line"] for d in found] == [2], "the run's mistakes: %s" % found)
    # A client gone while a run goes: the server ends, the run with it.
    client.notify("textDocument/didChange", {"textDocument": {"uri": endless, "version": 3},
                                             "contentChanges": [{"text": ENDLESS}]})
    client.notify("textDocument/didSave", {"textDocument": {"uri": endless}})
    time.sleep(0.3)
    running = children(client.proc.pid)
    client.proc.stdin.close()
    status = client.proc.wait(5)
    check(status == 1, "the end of input without shutdown: exit status 1, got %s" % status)
    check(running and not any(os.path.exists("/proc/" + pid) for pid in running),
          "the run %s ends with the server" % running)


def check_counted(sim):
    """A budget on an ARM target (from the first line): the run is counted,
    its failure shown as zek-sim shows it, the rung's count in its hover."""
    arm = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(sim[0]))), "tools", "arm", "zek-sim")
    if not os.path.exists(arm) or "--module" in sim:
        print("(no ARM simulator beside %s: the counted run is not checked)" % sim[0])
        return
    client = Client(sim)
    client.initialize()
    uri = client.open(os.path.join(HERE, "counted.sim"))
    found = [(d["range"]["start"]["line"], d["message"]) for d in client.diagnostics(uri, count=2, seconds=60)]
    check(found == [(9, "expectation failed after scan 2: expect cost rung 1 <= 5: expected at most 5 instructions,"
                        " found 40 instructions in scan 1")], "the counted run's diagnostics: %s" % found)
    ident, _ = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                      "position": {"line": 6, "character": 2}})
    text = (client.response(ident)["result"] or {}).get("contents", {}).get("value", "")
    check("40 instructions in scan 2 (arm-eabi5)" in text, "the counted rung's hover: %r" % text)
    client.finish()


def check_settings(sim):
    """The target from each form of the settings a client sends: an unknown
    one is the mistake on line 1 that names it, so nothing needs to run."""
    program = "word a\ninit\nscan\n"
    for what, settings in [("the VS Code extension's section", {"zek": {"target": "bogus"}}),
                           ("zekSim", {"zekSim": {"target": "bogus"}}),
                           ("zek-sim", {"zek-sim": {"target": "bogus"}}),
                           ("the keys alone", {"target": "bogus"})]:
        client = Client(sim)
        client.initialize()
        client.notify("workspace/didChangeConfiguration", {"settings": settings})
        uri = client.open(os.path.join(HERE, "settings.sim"), program)
        found = [(d["range"]["start"]["line"], d["message"].split(" (")[0]) for d in client.diagnostics(uri, count=2)]
        check(found == [(0, "no run on bogus: unknown target bogus")], "settings under %s: %s" % (what, found))
        client.finish()
    client = Client(sim)
    client.initialize(options={"target": "bogus"})
    uri = client.open(os.path.join(HERE, "settings.sim"), program)
    found = [(d["range"]["start"]["line"], d["message"].split(" (")[0]) for d in client.diagnostics(uri, count=2)]
    check(found == [(0, "no run on bogus: unknown target bogus")], "initializationOptions' target: %s" % found)
    client.finish()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--module", help="the module zek-sim loads (a zek-sim outside dist/)")
    args = parser.parse_args()
    global SERVER
    SERVER = [os.path.abspath(args.sim), "lsp"] + (["--module", os.path.abspath(args.module)] if args.module else [])
    sim = SERVER
    for name, step in [("malformed messages", check_malformed), ("diagnostics", check_diagnostics),
                       ("values", check_values), ("settings", check_settings),
                       ("cancellation and dropped runs", check_cancel_and_drop),
                       ("a counted run", check_counted)]:
        start = time.monotonic()
        step(sim)
        print("%-32s %.1f s" % (name, time.monotonic() - start))
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
