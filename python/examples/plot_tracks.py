#!/usr/bin/env python3
"""Runs the tracker on a sequence of detections and saves a PNG of the confirmed tracks.

    PYTHONPATH=build/python /usr/bin/python3 python/examples/plot_tracks.py [DETECTIONS.csv] [-o tracks.png]
        [--set NAME=VALUE ...]

DETECTIONS.csv has the header time,x,y (the replay format of strider_track); a row with empty
x and y is a scan without detections. By default the bundled zara01 excerpt is used.
--set calls the tracker's setter of that name (set_NAME) before the first scan, for example
--set laser_beta_track_no_confirmed=0.2; the settings reach every track.
"""

import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

try:
    import strider  # noqa: E402
except ImportError as error:
    sys.exit(f"plot_tracks.py: cannot import strider ({error}); set PYTHONPATH to the build's python folder")

from detections_csv import read_scans  # noqa: E402  (next to this script)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_INPUT = os.path.join(HERE, "..", "data", "zara01_detections.csv")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("detections", nargs="?", default=DEFAULT_INPUT)
    parser.add_argument("-o", "--output", default="tracks.png")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE")
    args = parser.parse_args()

    scans = read_scans(args.detections)
    tracker = strider.Cmht()
    tracker.set_console_output(False)
    tracker.set_parameters_for_new_tracks(True)
    for setting in args.set:
        name, _, value = setting.partition("=")
        setter = getattr(tracker, f"set_{name}", None)
        if setter is None or not value:
            parser.error(f"--set {setting}: expected NAME=VALUE with a tracker parameter NAME")
        try:
            number = float(value)
        except ValueError:
            parser.error(f"--set {setting}: {value!r} is not a number")
        try:
            setter(number)
        except ValueError as error:
            parser.error(f"--set {setting}: {error}")
    paths = {}
    for time, points in scans:
        for track in tracker.update_positions(points, time):
            paths.setdefault(track.id, []).append((track.x, track.y))

    fig, ax = plt.subplots(figsize=(8, 7))
    xs = [x for _, points in scans for x, _ in points]
    ys = [y for _, points in scans for _, y in points]
    ax.scatter(xs, ys, s=4, color="0.75", label="detections")
    colours = plt.get_cmap("tab20")
    for k, (track_id, path) in enumerate(sorted(paths.items())):
        px, py = zip(*path)
        colour = colours(k % 20)
        ax.plot(px, py, "-", color=colour, linewidth=1.8)
        ax.plot(px[-1], py[-1], "o", color=colour, markersize=4)
        ax.annotate(str(track_id), (px[-1], py[-1]), textcoords="offset points", xytext=(4, 4), fontsize=8,
                    color=colour)
    settings = ", ".join(args.set) or "default parameters"
    ax.set_title(f"{os.path.basename(args.detections)}: {len(scans)} scans, {len(paths)} confirmed tracks\n{settings}")
    ax.set_xlabel("x [m]")
    ax.set_ylabel("y [m]")
    ax.set_aspect("equal", adjustable="datalim")
    ax.grid(True, linewidth=0.3)
    ax.legend(loc="upper right")
    fig.tight_layout()
    fig.savefig(args.output, dpi=120)
    print(f"{args.output}: {len(paths)} confirmed tracks over {len(scans)} scans")


if __name__ == "__main__":
    main()
