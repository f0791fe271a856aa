#!/usr/bin/env python3
"""Pictures of scans with the walls and corners kinkfit_scan found in them.

plot_scans.py LOG ROWS.csv -o OUT.png SCAN [SCAN ...]

LOG is the CARMEN log given to kinkfit_scan, ROWS.csv its output; one panel per scan number,
in the sensor frame with x forward drawn upwards and y to the left drawn leftwards.
"""
import argparse
import csv
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# FLASER lines carry no angles: 180 beams of 1 degree from -90 degrees (as kinkfit_scan reads them).
FLASER_RANGE_MAX = 80.0


def scans_of(path):
    scans = []
    with open(path) as f:
        for line in f:
            f_ = line.split()
            if not f_:
                continue
            if f_[0] == "FLASER":
                n = int(f_[1])
                step = math.pi / n if n == 180 else math.pi / (n - 1)
                scans.append((-math.pi / 2, step, FLASER_RANGE_MAX, [float(r) for r in f_[2:2 + n]]))
            elif f_[0] == "ROBOTLASER1":
                n = int(f_[8])
                scans.append((float(f_[2]), float(f_[4]), float(f_[5]), [float(r) for r in f_[9:9 + n]]))
    return scans


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("log")
    ap.add_argument("rows")
    ap.add_argument("scans", type=int, nargs="+")
    ap.add_argument("-o", "--output", required=True)
    args = ap.parse_args()
    scans = scans_of(args.log)
    rows = {}
    with open(args.rows) as f:
        for row in csv.DictReader(f):
            rows.setdefault(int(row["scan"]), []).append(row)
    fig, axes = plt.subplots(1, len(args.scans), figsize=(5 * len(args.scans), 5.4), squeeze=False)
    for ax, n in zip(axes[0], args.scans):
        if not 0 <= n < len(scans):
            sys.exit(f"plot_scans.py: {args.log} has no scan {n}")
        a0, step, rmax, ranges = scans[n]
        pts = [(r * math.cos(a0 + i * step), r * math.sin(a0 + i * step))
               for i, r in enumerate(ranges) if 0.05 <= r < rmax]
        ax.plot([-y for _, y in pts], [x for x, _ in pts], ".", color="0.6", ms=2.5, label="returns")
        walls = corners = 0
        for row in rows.get(n, []):
            if row["kind"] == "segment":
                x1, y1, x2, y2 = (float(row[k]) for k in ("x1", "y1", "x2", "y2"))
                ax.plot([-y1, -y2], [x1, x2], "-", lw=2.2, color=f"C{walls % 10}")
                walls += 1
            else:
                x, y = float(row["x1"]), float(row["y1"])
                ax.plot([-y], [x], "o", ms=9, mfc="none", mec="red", mew=1.8)
                corners += 1
        ax.plot([0], [0], "k^", ms=7)
        ax.set_aspect("equal")
        ax.set_title(f"scan {n}: {walls} walls, {corners} corners", fontsize=10)
        ax.set_xlabel("left (m)")
        ax.set_ylabel("forward (m)")
        ax.xaxis.set_major_formatter(matplotlib.ticker.FuncFormatter(lambda v, _: f"{-v:g}"))
    fig.tight_layout()
    fig.savefig(args.output, dpi=80)


if __name__ == "__main__":
    main()
