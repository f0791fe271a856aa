"""Reads the replay format of strider_track: a time,x,y header, rows of one scan sharing a
time, and a row with empty x and y for a scan without detections."""

import csv


def read_scans(path):
    """Scans of a time,x,y file in order, as (time, [(x, y), ...])."""
    scans = []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            time = float(row["time"])
            if not scans or scans[-1][0] != time:
                scans.append((time, []))
            if row["x"] != "":
                scans[-1][1].append((float(row["x"]), float(row["y"])))
    return scans
