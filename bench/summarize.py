#!/usr/bin/env python3
"""Prints each workload's median beside its floor's median from the same run.

    strider_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
        --benchmark_format=json > run.json
    python3 bench/summarize.py run.json
"""

import json
import re
import sys

# Each workload and the floor measured beside it.
FLOORS = [
    (r"BM_mht_update(_joint)?/(\d+)", r"BM_distance_floor/\2"),
    (r"BM_mht_update_dense/(\d+)", r"BM_distance_floor_dense/\1"),
    (r"BM_sequence(_joint)?/(.+)", r"BM_sequence_floor/\2"),
    (r"BM_linear_regression/(.+)", r"BM_least_squares_floor/\1"),
    (r"BM_scan_walls", r"BM_scan_points_floor"),
    (r"BM_leg_detector/people:(\d+)/.*", r"BM_leg_points_floor/people:\1"),
]

TO_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def medians(path):
    with open(path) as f:
        run = json.load(f)
    out = {}
    for b in run["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        time = b["real_time"] * TO_MICROSECONDS[b["time_unit"]]
        # A sequence is quoted per scan.
        if "per_scan" in b:
            time = b["per_scan"] * 1e6
        out[b["run_name"]] = time
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: summarize.py RUN.json")
    times = medians(sys.argv[1])
    print("| workload | floor µs | median µs | ratio |")
    print("|---|---|---|---|")
    for name, time in times.items():
        for pattern, floor in FLOORS:
            match = re.fullmatch(pattern, name)
            if match is None:
                continue
            floor_name = match.expand(floor)
            if floor_name in times:
                print(f"| `{name[3:]}` | {times[floor_name]:.3g} | {time:.3g} | "
                      f"{time / times[floor_name]:.3g} |")
            break


if __name__ == "__main__":
    main()
