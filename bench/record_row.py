#!/usr/bin/python3
"""One row of bench/all's table: the samples of one measure, ours and the anchor's, taken in
interleaved rounds. A benchmark script calls this when NVX_BENCH_TABLE names a file; the row is
appended to it as a JSON line, and bench/all prints the table from those lines.

    record_row.py MEASURE UNIT --ours V... [--anchor NAME V...] [--stat median|best|worst]
                  [--higher-is-better] [--ratio-max R | --ratio-min R] [--max V] [--goal TEXT]
"""
import argparse
import json
import os
import sys


def record(row):
    table = os.environ.get("NVX_BENCH_TABLE")
    if not table:
        return
    with open(table, "a") as out:
        out.write(json.dumps(row) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("measure")
    parser.add_argument("unit")
    parser.add_argument("--ours", nargs="+", type=float, required=True)
    parser.add_argument("--anchor", nargs="+")
    parser.add_argument("--stat", choices=["median", "best", "worst"], default="median")
    parser.add_argument("--higher-is-better", action="store_true")
    parser.add_argument("--ratio-max", type=float)
    parser.add_argument("--ratio-min", type=float)
    parser.add_argument("--max", type=float)
    parser.add_argument("--goal", default="")
    args = parser.parse_args()
    record({
        "measure": args.measure, "unit": args.unit, "ours": args.ours,
        "anchor_name": args.anchor[0] if args.anchor else "",
        "anchor": [float(v) for v in args.anchor[1:]] if args.anchor else [],
        "stat": args.stat, "higher_is_better": args.higher_is_better,
        "ratio_max": args.ratio_max, "ratio_min": args.ratio_min, "max": args.max, "goal": args.goal,
    })


if __name__ == "__main__":
    sys.exit(main())
