#!/usr/bin/env python3
"""Table of zek-bench results: median ns per call and the ratio to the floor.

  report_bench.py BENCH.json
"""
import json
import sys


def main(path):
    with open(path) as f:
        data = json.load(f)
    medians = {}
    order = []
    for run in data["benchmarks"]:
        name = run.get("run_name", run["name"])
        if run.get("aggregate_name") == "median":
            medians[name] = run["real_time"]
            if name not in order:
                order.append(name)
        elif "aggregate_name" not in run and name not in medians:
            medians.setdefault(name, run["real_time"])
            if name not in order:
                order.append(name)
    floor = medians[order[0]]
    print("| path | ns/call | ratio to floor |")
    print("|---|---:|---:|")
    for name in order:
        print("| %s | %.2f | %.1f |" % (name, medians[name], medians[name] / floor))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
