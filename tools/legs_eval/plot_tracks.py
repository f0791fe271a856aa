#!/usr/bin/env python3
"""plot_tracks.py PEOPLE.csv TRACKS.csv OUT.png: people detections (time,x,y) as faint dots
and the tracker's confirmed tracks (strider_track's CSV) as one line per serial, in the
sensor frame seen from above (x ahead, up the page)."""
import csv
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt


def main(people_path, tracks_path, out_path):
    dx, dy = [], []
    with open(people_path) as f:
        for row in csv.DictReader(f):
            if row["x"]:
                dx.append(float(row["x"]))
                dy.append(float(row["y"]))
    tracks = defaultdict(list)
    with open(tracks_path) as f:
        for row in csv.DictReader(f):
            tracks[row["serial"]].append((float(row["x"]), float(row["y"])))
    fig, ax = plt.subplots(figsize=(7, 6), dpi=110)
    # Screen right is the sensor's -y, screen up its +x: the scanner looks up the page.
    ax.scatter([-y for y in dy], dx, s=1, c="0.75", label="people detections")
    # tab10 without its grey, which the short tracks use.
    colours = [c for i, c in enumerate(plt.get_cmap("tab10").colors) if i != 7]
    long_tracks = 0
    for serial, points in tracks.items():
        if len(points) < 10:  # under a second: drawn faint, not counted as a walker
            ax.plot([-p[1] for p in points], [p[0] for p in points], lw=0.7, c="0.6")
            continue
        ax.plot([-p[1] for p in points], [p[0] for p in points], lw=1.6,
                c=colours[long_tracks % len(colours)])
        long_tracks += 1
    ax.plot([0], [0], marker="^", c="k", ms=9, label="laser")
    ax.set_aspect("equal")
    ax.set_xlabel("-y (m)")
    ax.set_ylabel("x (m)")
    ax.set_title(f"walking past: {len(tracks)} confirmed tracks, {long_tracks} of them over 1 s")
    ax.legend(loc="lower right", fontsize=8)
    fig.tight_layout()
    fig.savefig(out_path)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
