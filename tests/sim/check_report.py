#!/usr/bin/env python3
"""Opens the report page of every example in headless Chromium.

For each examples/<name>.sim: writes its page with zek-sim --report, runs
the same program with --json, then, with the network shut off (a new network
namespace, where unshare can make one), has Chromium dump the page's DOM and
take a screenshot.  Checks that
  - the page refers to nothing outside itself;
  - every series the page draws carries the values of the JSON run, and every
    value that changed has its series;
  - Chromium logged no script error;
  - the screenshot is not blank and shows the charts' strokes.
With --cost-target and --compare, mul_ddv's page is also written with
--cost on that target and with --compare, and its cost series and the
targets it names are checked against the JSON of the same runs.
Screenshots and pages stay in the output directory (build/report).
"""
import argparse
import concurrent.futures
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--hide-scrollbars", "--enable-logging=stderr", "--v=0", "--window-size=800,8000"]
SERIES_BLUE = (0x15, 0x65, 0xC0)
CHROMIUM = "chromium"


def number(text):
    return float(text) if text not in ("nan", "inf", "-inf") else float(text)


def expected_series(run):
    """(name, kind) -> (xs, ys), read from the run's JSON as the page should draw it: every
    datum the rungs change, each input given by set, ramp or toggle after the first scan, the
    status; each with its value after every scan (what each scan was given, then what its
    rungs changed)."""
    values, kinds, shown, order = {}, {}, set(), []
    series = {}
    scans = [event for event in run["events"] if event["event"] == "scan"]

    def value_of(change):
        value = change["value"]
        return number(value) if isinstance(value, str) else float(value)

    def track(name, kind):
        if name not in kinds:
            kinds[name] = kind
            values[name] = 0.0
            order.append(name)

    def apply(change):
        if "statusBits" in change:
            for bit in ("enable", "done", "error", "found"):
                name = change["name"] + "." + bit
                if bit in change["statusBits"] or name in kinds:
                    track(name, "bit")
                    values[name] = 1.0 if bit in change["statusBits"] else 0.0
            return None
        track(change["name"], change["type"])
        if kinds[change["name"]] != "input":
            values[change["name"]] = value_of(change)
        return change["name"]

    toggled_bits = {}
    for event in scans:
        scan = event["scan"]
        for name, value in event.get("inputs", {}).items():
            track(name, "input")
            kinds[name] = "input"
            values[name] = float(value)
            shown.add(name)
        for change in event.get("given", []):
            name = apply(change)
            if name is not None and scan > 1:
                shown.add(name)
        for toggled in event["toggled"]:
            name, _, value = toggled.rpartition("=")
            track(name, "bit")
            word, _, bit = name.rpartition(".")
            toggled_bits[name] = (word if word in kinds else None, int(bit))
            values[name] = float(value)
            shown.add(name)
        for change in event["changes"]:
            name = apply(change)
            if name is not None:
                shown.add(name)
            else:
                shown.update(n for n in kinds if n.startswith(change["name"] + "."))
        for name, (word, bit) in toggled_bits.items():
            if word is not None:
                values[name] = float((int(values[word]) & 0xFFFF) >> bit & 1)
        status = event["status"]
        point = {letter: 0.0 if flag == "-" else 1.0 for letter, flag in zip("CVZS", status["flags"])}
        point["fault"] = 1.0 if status["fault"] else 0.0
        for name, y in point.items():
            xs, ys = series.setdefault((name, "flag"), ([], []))
            xs.append(float(scan))
            ys.append(y)
        xs, ys = series.setdefault(("math register", "math"), ([], []))
        xs.append(float(scan))
        ys.append(float(status["mathRegister"]["value"]))
        for name in order:
            xs, ys = series.setdefault((name, kinds[name]), ([], []))
            if len(xs) < scan - 1:  # zero before it was first seen
                xs.extend(float(s) for s in range(len(xs) + 1, scan))
                ys.extend(0.0 for _ in range(len(ys) + 1, scan))
            xs.append(float(scan))
            ys.append(values[name])
    series = {key: value for key, value in series.items()
              if key[1] in ("flag", "math") or key[0] in shown}
    return series, len(scans)


class SeriesReader(html.parser.HTMLParser):
    """Collects the data attributes of the page's series and its outside references."""

    def __init__(self):
        super().__init__()
        self.series = {}
        self.outside = []
        self.polylines = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "polyline" and attrs.get("points", "").count(",") >= 2:
            self.polylines += 1
        for key in ("src", "href"):
            if key in attrs and not attrs[key].startswith("#"):
                self.outside.append(f"<{tag} {key}={attrs[key]}>")
        if "data-name" in attrs:
            xs = [number(v) for v in attrs["data-x"].split()]
            ys = [number(v) for v in attrs["data-y"].split()]
            self.series[(attrs["data-name"], attrs["data-kind"])] = (xs, ys)


def screenshot_counts(path):
    """(pixels, pixels not white, pixels of the series' colour) of a screenshot."""
    with Image.open(path) as picture:
        colours = picture.convert("RGB").getcolors(1 << 24)
    total = sum(count for count, _ in colours)
    white = sum(count for count, colour in colours if colour == (255, 255, 255))
    blue = sum(count for count, colour in colours if colour == SERIES_BLUE)
    return total, total - white, blue


def chromium(command, page, extra, profile):
    isolate = ["unshare", "-n"] if shutil.which("unshare") and subprocess.run(
        ["unshare", "-n", "true"], capture_output=True).returncode == 0 else []
    proxy = [] if isolate else ["--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND"]
    result = subprocess.run(isolate + [command, *CHROMIUM_FLAGS, *proxy, f"--user-data-dir={profile}", *extra,
                                       "file://" + page], capture_output=True, text=True, timeout=120)
    return result


def page_series(sim, options, page, profile_dir=None):
    """The series of the page zek-sim writes with these options, read back in Chromium."""
    made = subprocess.run([sim, "--report", page, *options], capture_output=True, text=True)
    if made.returncode != 0:
        return None, made.stderr
    with tempfile.TemporaryDirectory() as profile:
        dom = chromium(CHROMIUM, page, ["--dump-dom"], profile)
    reader = SeriesReader()
    reader.feed(dom.stdout)
    return reader, dom.stdout


def check_cost_and_compare(sim, target, compare, out):
    """Problems of mul_ddv's page with --cost on `target` and with --compare."""
    program = os.path.join(ROOT, "examples", "mul_ddv.sim")
    problems = []
    if target:
        cost = json.loads(subprocess.run([sim, "--target", target, "--cost", "--json", program],
                                         capture_output=True, text=True).stdout)["cost"]
        reader, text = page_series(sim, ["--target", target, "--cost", program],
                                   os.path.abspath(os.path.join(out, "mul_ddv-cost.html")))
        want = {("instructions per scan", "cost"): ([float(s["scan"]) for s in cost["scans"]],
                                                     [float(s["total"]) for s in cost["scans"]]),
                ("most instructions per rung", "cost"): ([float(r["rung"]) for r in cost["rungs"]],
                                                          [float(r["most"]) for r in cost["rungs"]])}
        for key, values in want.items():
            if reader is None or reader.series.get(key) != values:
                problems.append(f"--cost page: series {key} is not {values}: {text[-300:]}")
        if reader is not None and 'class="worst"' not in text:
            problems.append("--cost page: the worst rung is not marked")
        most = max(cost["scans"], key=lambda scan: scan["total"])["scan"]
        if reader is not None and f'class="most" data-scan="{most}"' not in text:
            problems.append(f"--cost page: the most expensive scan ({most}) is not marked")
        # A program with a budget of the whole scan: its line on the chart of scans.
        loop = os.path.join(ROOT, "examples", "loop_check.sim")
        made = subprocess.run([sim, "--target", target, "--cost", "--report",
                               os.path.abspath(os.path.join(out, "loop_check-cost.html")), loop],
                              capture_output=True, text=True)
        with open(os.path.join(out, "loop_check-cost.html"), encoding="utf-8") as page:
            budget_page = page.read()
        if made.returncode != 0 or '<g class="budget" data-budget="1800">' not in budget_page:
            problems.append("loop_check --cost page: no budget line at 1800 on the chart of scans")
        print(f"mul_ddv --cost on {target}: {'ok' if not problems else 'FAILED'}")
    if compare:
        run = json.loads(subprocess.run([sim, "--compare", "--json", program], capture_output=True, text=True).stdout)
        reader, text = page_series(sim, ["--compare", program],
                                   os.path.abspath(os.path.join(out, "mul_ddv-compare.html")))
        same = ", ".join(run["compare"]["same"])
        if reader is None or f'data-same="{same}"' not in text:
            problems.append(f"--compare page does not name the targets that agree ({same})")
        ran = " ".join(run["compare"]["same"] + [t["target"] for t in run["compare"]["differ"]])
        if reader is not None and f"<td>compared: {ran}</td>" not in text:
            problems.append(f"--compare page does not name the targets compared, and only them ({ran})")
        print(f"mul_ddv --compare: same output on {same}: {'ok' if not problems else 'FAILED'}")
    return problems


def check_failing_page(sim, module, out):
    """A failing run's page: written all the same (exit status 4), the verdict at its top, each
    expect line marked passed or failed with what it expected and found, the warning marked."""
    program = os.path.join(out, "failing.sim")
    with open(program, "w") as f:
        f.write("word a\nsingle s = 250000.0\nword w\ninit\nmode RUN\nrung MUL 6 7 a\nrung ABS s w\n"
                "scan 3\nexpect a = 42\nexpect a = 41\n")
    page = os.path.abspath(os.path.join(out, "failing.html"))
    if os.path.exists(page):
        os.remove(page)
    made = subprocess.run([sim, *module, "--report", page, program], capture_output=True, text=True)
    problems = []
    if made.returncode != 4 or not os.path.exists(page):
        return [f"failing run: exit status {made.returncode}, page written: {os.path.exists(page)}"]
    with tempfile.TemporaryDirectory() as profile:
        dom = chromium(CHROMIUM, page, ["--dump-dom"], profile).stdout
    for part in ('id="verdict" class="verdict bad">1 expectation failed<',
                 'data-line="9" data-kind="passed"', "expect a = 42: expected 42 0x002A, found 42 0x002A",
                 'data-line="10" data-kind="expectation"',
                 "failed: expect a = 41: expected 41 0x0029, found 42 0x002A",
                 'data-line="7" data-kind="warning"', '<span id="line9" class="passed">',
                 '<span id="line10" class="marked">'):
        if part not in dom:
            problems.append(f"failing run's page: no {part}")
    reader = SeriesReader()
    reader.feed(dom)
    if reader.series.get(("a", "word")) != ([1.0, 2.0, 3.0], [42.0, 42.0, 42.0]):
        problems.append(f"failing run's page: a is {reader.series.get(('a', 'word'))}, not 42 in every scan")
    print(f"a failing run's page: {'ok' if not problems else 'FAILED'}")
    return problems


def check_example(sim, module, chromium_command, out, name):
    """One example's page: made, opened, drawn; its line and its problems."""
    program = os.path.join(ROOT, name + ".sim")
    name = os.path.basename(name)
    page = os.path.abspath(os.path.join(out, name + ".html"))
    shot = os.path.join(out, name + ".png")
    started = time.monotonic()
    made = subprocess.run([sim, *module, "--report", page, program], capture_output=True, text=True)
    took = time.monotonic() - started
    run = subprocess.run([sim, *module, "--json", program], capture_output=True, text=True)
    # An example meant to fail has its exit status in NAME.status.
    status_path = program[:-4] + ".status"
    status = int(open(status_path).read()) if os.path.exists(status_path) else 0
    if made.returncode != status or run.returncode != status:
        return f"{name}: FAILED", [f"{name}: zek-sim failed: {made.stderr}{run.stderr}"]
    # One Chromium run both prints the page's document and draws it.
    with tempfile.TemporaryDirectory() as profile:
        dom = chromium(chromium_command, page, ["--dump-dom", f"--screenshot={shot}"], profile)
    # The page's own console only: Chromium's internal pages log too.
    problems = [line for line in dom.stderr.splitlines()
                if ("CONSOLE" in line or "Uncaught" in line) and "source: chrome://" not in line]
    reader = SeriesReader()
    reader.feed(dom.stdout)
    problems += [f"refers outside the page: {ref}" for ref in reader.outside]
    want, scans = expected_series(json.loads(run.stdout))
    for key, values in want.items():
        if reader.series.get(key) != values:
            problems.append(f"series {key}: page {reader.series.get(key)}, run {values}")
    problems += [f"series {key} is not in the run" for key in reader.series
                 if key not in want and " against " not in key[0]]
    if reader.polylines == 0 and scans > 1:
        problems.append("no chart line is drawn")
    if scans == 1 and 'id="one-scan"' not in dom.stdout:
        problems.append("a run of one scan is not shown as a table")
    if not re.search(r"<td>run</td><td>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC</td>", dom.stdout):
        problems.append("the page gives no date and time of the run")
    if scans > 1 and "Trends over the scans" not in dom.stdout:
        problems.append("a run of several scans has no trends")
    if status == 0 and 'id="verdict" class="verdict ok">passed<' not in dom.stdout:
        problems.append("no verdict 'passed' at the top of the page")
    if status != 0 and 'id="verdict" class="verdict bad">' not in dom.stdout:
        problems.append("no failed verdict at the top of the page of an example meant to fail")
    if not os.path.exists(shot):
        problems.append(f"no screenshot: {dom.stderr[-300:]}")
    else:
        total, inked, blue = screenshot_counts(shot)
        if inked < total // 50:
            problems.append(f"the screenshot is nearly blank ({inked} pixels not white)")
        if blue < 200 and scans > 1:
            problems.append(f"the screenshot shows no chart strokes ({blue} pixels of the series' colour)")
    size = os.path.getsize(page)
    line = (f"{name}: {size} bytes, written in {took * 1000:.0f} ms, {len(reader.series)} series, "
            f"{'ok' if not problems else 'FAILED'}")
    return line, [f"{name}: {problem}" for problem in problems]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--module")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "report"))
    parser.add_argument("--cost-target", help="also check a page with --cost on this ARM target")
    parser.add_argument("--compare", action="store_true", help="also check a page with --compare")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="examples checked at once (default: the processors this process may use)")
    args = parser.parse_args()
    global CHROMIUM
    CHROMIUM = args.chromium
    os.makedirs(args.out, exist_ok=True)
    module = ["--module", args.module] if args.module else []
    # The examples, and those meant to fail (examples-failing/, with NAME.status).
    examples = sorted(folder + "/" + n[:-4] for folder in ("examples", "examples-failing")
                      for n in os.listdir(os.path.join(ROOT, folder)) if n.endswith(".sim"))
    # The examples side by side (each Chromium has a profile of its own); the
    # lines in the examples' order.
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        checks = [pool.submit(check_example, args.sim, module, args.chromium, args.out, name) for name in examples]
        for check in checks:
            line, problems = check.result()
            print(line)
            failures += problems
    failures += check_failing_page(args.sim, module, args.out)
    failures += check_cost_and_compare(args.sim, args.cost_target, args.compare, args.out)
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(examples)} report pages checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
