#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora, hand-made inputs in each harness's byte format.

They reach the interesting paths at once (a corner scan, a person confirmed after many
scans, a track updated and carried forward, ...). Run again after changing a format.

Writes OUT/<target>/<seed> for every seed; --out fuzz/corpus replaces the tracked seeds."""
import argparse
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

_parser = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                  epilog=__doc__.split("\n\n", 1)[1])
_parser.add_argument("--out", required=True, metavar="DIR",
                     help="folder to write into, one subfolder per fuzz target (say build/seeds)")
OUT = _parser.parse_args().out

# Selectors of Fuzz_input::number (see fuzz_input.h).
NAN, INF, NINF, DMAX, NDMAX, HUGE, DENORM, TINY, ZERO, NZERO, ONE, FOUR, HUNDRED, PREV = range(14)
MM = 17  # followed by a signed 16-bit value in thousandths


def num(v):
    """A plain value (thousandths), or a special one given as ('s', selector)."""
    if isinstance(v, tuple):
        return bytes([v[1]])
    if abs(v) > 32:
        return bytes([15]) + struct.pack(">d", v)
    return bytes([MM]) + struct.pack(">h", int(round(v * 1000)))


def S(sel):
    return ("s", sel)


def write(target, name, data):
    d = os.path.join(OUT, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# --- kinkfit: noise byte (even: 0.05), then per point a non-zero-mod-8 byte and x, y.
def scan(points, noise=None):
    out = bytes([0]) if noise is None else bytes([1]) + num(noise)
    for x, y in points:
        out += bytes([1]) + num(x) + num(y)
    return out


corner = [(0.1 * i, 0.5 * 0.1 * i + 2) for i in range(1, 12)] + \
         [(0.1 * i, -2 * 0.1 * i + 5) for i in range(12, 20)]
write("kinkfit", "corner", scan(corner))
write("kinkfit", "straight", scan([(0.1 * i, 0.3 * 0.1 * i + 2) for i in range(1, 21)]))
write("kinkfit", "flat", scan([(0.1 * i, 2.0) for i in range(1, 21)]))
write("kinkfit", "excluded_points", scan([(0, 5), (1, 3), (2, 5), (3, 7), (4, S(ONE)), (5, S(FOUR))]))
write("kinkfit", "all_y_one", scan([(1, S(ONE)), (2, S(ONE)), (3, S(ONE))]))
write("kinkfit", "single", scan([(2, 3)]))
write("kinkfit", "nonfinite_values", scan([(S(NAN), 1), (S(INF), 2), (S(NINF), S(HUGE)), (S(DMAX), S(NDMAX)),
                                   (S(DENORM), S(TINY)), (S(ZERO), S(NZERO))]))
write("kinkfit", "duplicates", scan([(1, 2)] * 6 + [(2, 3)] * 6))
write("kinkfit", "partial", scan([(0.1 * i, 2.0) for i in range(1, 12)] +
                                 [(1.2, 0.5), (1.3, 3.5), (1.4, 0.2), (1.5, 3.9), (1.6, 0.1), (1.7, 3.0)]))
write("kinkfit", "big_noise", scan(corner, noise=20.0))
write("kinkfit", "empty", b"")


# --- scan_walls: settings byte (bit 16: ordered points), angle_min, increment, range_max,
# then per beam one step byte (even: a small change of range or position).
def walls_scan(which, steps):
    return bytes([which]) + bytes([PREV, PREV, PREV]) + bytes(steps)


write("scan_walls", "ranges_two_walls", walls_scan(0, [10] * 300 + [6] * 300))
write("scan_walls", "points_corner", walls_scan(16, [4] * 200 + [12] * 200))
write("scan_walls", "settings_and_jumps",
      bytes([15]) + num(0.05) + num(0.03) + bytes([2]) + num(0.0) + bytes([PREV] * 3) +
      bytes((i * 37) % 256 for i in range(400)))


# --- mht: ops; a scan is a code with code % 20 from 13 to 17 (12 switches the joint mode),
# then n, how, and per detection x, y, a type byte and a probability.
SCAN = 13


def batch(dets, how=0, time=None):
    how |= 4  # one time stamp for the whole batch
    out = bytes([SCAN, len(dets), how])
    if how % 4 == 0:
        out += num(time if time is not None else 0.0)
    for x, y in dets:
        out += num(x) + num(y) + bytes([0]) + num(0.9)
    return out


def walk(scans, people):
    out = b""
    for s in range(scans):
        out += batch([(px + vx * s, py + vy * s) for px, py, vx, vy in people], how=1)
    return out


write("mht", "one_still_person", walk(40, [(1.0, 1.0, 0, 0)]))
write("mht", "two_parallel", walk(40, [(0.0, 0.0, 0.1, 0.0), (0.0, 5.0, 0.1, 0.0)]))
write("mht", "empty_batches", walk(5, [(1.0, 1.0, 0, 0)]) + bytes([SCAN, 0, 5]) * 6)
write("mht", "between_two", walk(3, [(0.0, 0.0, 0, 0), (1.0, 0.0, 0, 0)]) + batch([(0.5, 0.0)], how=1))
write("mht", "time_back", walk(3, [(1.0, 1.0, 0, 0)]) + batch([(1.0, 1.0)], how=0, time=-5.0) +
      batch([(1.0, 1.0)], how=0, time=S(NAN)) + batch([(1.0, 1.0)], how=8, time=S(INF)))
write("mht", "setters", bytes([0]) + num(3.0) + bytes([2]) + num(0.5) + bytes([8]) + num(-1.0) +
      bytes([6]) + num(0.2) + bytes([10, 1]) + walk(10, [(1.0, 1.0, 0, 0), (4.0, 4.0, 0, 0)]) +
      bytes([9]) + num(-0.1) + walk(3, [(1.0, 1.0, 0, 0)]))
write("mht", "nan_detections", walk(3, [(1.0, 1.0, 0, 0)]) + batch([(S(NAN), 1.0), (2.0, S(INF)), (S(HUGE), S(HUGE))], how=1))
write("mht", "id_restart", walk(2, [(1.0, 1.0, 0, 0)]) + bytes([11, 239, 47, 1]) + walk(5, [(1.0, 1.0, 0, 0)]))
# The joint association mode (op 18) and its settings (op 19, then which one and its value).
write("mht", "joint_between_two", bytes([18, 1]) + walk(3, [(0.0, 0.0, 0, 0), (1.0, 0.0, 0, 0)]) +
      batch([(0.5, 0.0)], how=1) + bytes([19, 4, 1]) + batch([(0.4, 0.0), (1.1, 0.0)], how=1))
write("mht", "joint_settings", bytes([18, 1, 19, 0]) + num(0.02) + bytes([19, 1, 2, 0, 0, 0]) +
      bytes([19, 2, 0, 0, 0, 0, 19, 3]) + num(0.25) + bytes([0]) + num(1.5) +
      walk(6, [(0.0, 0.0, 0.5, 0.0), (0.0, 0.6, 0.5, 0.0)]) + walk(2, [(3.0, 0.0, 0, 0)]) +
      bytes([18, 0]) + walk(2, [(3.0, 0.0, 0, 0)]))
# The id handover (op 19, 7): tracks confirmed at their first update (ops 10, 6, 1, 8), a
# walker stepping aside out of the gate, whose new track continues the old id.
write("mht", "joint_handover", bytes([18, 1, 19, 7]) + num(8.0) + bytes([0]) + num(1.5) +
      bytes([10, 1, 6]) + num(0.5) + bytes([1]) + num(0.6) + bytes([8]) + num(0.3) +
      walk(6, [(0.0, 0.0, 0.15, 0.0)]) +
      b"".join(batch([(0.75 + 0.1 * k, 0.6 + 0.1 * k)], how=1) for k in range(1, 5)))
write("mht", "sensor_types", bytes([SCAN, 3, 5]) + num(1) + num(1) + bytes([1]) + num(0.9) +
      num(5) + num(5) + bytes([2]) + num(0.9) + num(9) + num(9) + bytes([250, 0x80, 0, 0, 0]) + num(0.9) +
      walk(3, [(1.0, 1.0, 0, 0), (5.0, 5.0, 0, 0), (9.0, 9.0, 0, 0)]))


# --- track: 3 ids (4 bytes each), then ops; op code = track + 3 * operation.
def op(track, operation):
    return bytes([track + 3 * operation])


def pose(x, y, cxx=0.3, cyy=0.2, cxy=0.05):
    return num(x) + num(y) + num(cxx) + num(cyy) + num(0) + num(0) + num(0) + num(0) + num(cxy)


def point(x, y):
    return num(x) + num(y) + num(0)


ids = struct.pack(">III", 1, 2, 3)
life = op(0, 23) + point(3, 4)
for s in range(30):
    life += op(0, 22) + num(0.5) + point(1.0, 1.0) + pose(1.0, 1.0)
life += op(0, 24) + pose(1.0, 1.0) + op(0, 25)
write("track", "confirmed_life", ids + life)
write("track", "unloaded_ops", ids + b"".join(op(1, k) for k in (9, 15, 16, 17, 18, 19, 20, 25)))
write("track", "closed_gate", ids + op(0, 23) + point(1, 1) + op(0, 8) + num(2.5) + op(0, 10) +
      point(1, 1) + pose(1, 1) + bytes([0]) + op(0, 10) + point(0, 0) + pose(1, 1) + bytes([0]) +
      op(0, 10) + point(1, 1) + pose(1, 1) + bytes([2]) + op(0, 11) + pose(1, 1) + bytes([3]))
write("track", "non_laser_birth", ids + op(2, 14) + point(1, 1) + bytes([1]) + op(2, 11) + pose(1, 1) + bytes([0]) +
      op(2, 12) + point(1, 1) + pose(1, 1) + bytes([2]) + op(2, 19) + op(2, 15))
write("track", "copies", ids + life + op(1, 21) + bytes([0]) + op(1, 22) + num(0.1) + point(1, 1) + pose(1, 1))
write("track", "wide_gate", ids + op(0, 0) + num(1000.0) + op(0, 23) + point(2, 2) + op(0, 22) + num(150.0) +
      point(2, 2) + pose(2, 2))
write("track", "nan_values", ids + op(0, 23) + point(1, 1) + op(0, 8) + bytes([NAN]) + op(0, 12) + point(1, 1) +
      pose(1, 1, cxx=S(NAN)) + bytes([0]) + op(0, 19) + op(0, 15) + op(0, 2) + bytes([NAN]) + op(0, 16) +
      op(0, 17) + op(0, 18))


# --- tool_inputs: a selector byte (0 detections, 1 parameters, 2 trajectories), then the file.
ROOT = os.path.dirname(HERE)


def head(path, lines):
    with open(os.path.join(ROOT, path), "rb") as f:
        return b"".join(f.readlines()[:lines])


write("tool_inputs", "detections", b"\0time,x,y,type,probability\n0.0,1.0,2.0,0,0.9\n0.0,3.5,-1.25,0,0.8\n"
      b"0.4,,,,\n0.8,1.1,2.1,0,0.9\n")
write("tool_inputs", "detections_short", b"\0time,x,y\r\n0,1,2\r\n0.1,,\r\n0.1,1,1\r\n")
write("tool_inputs", "params", b"\1# tuned\nlaser_beta_track_no_confirmed=0.2\n\nthreshold_distance = 1.5\nlaser_Pd=9e-1\n")
write("tool_inputs", "params_out_of_range", b"\1threshold_no_deteccion=0\nlaser_beta_no_detection=1\nlaser_Pd=1e999\n")
write("tool_inputs", "params_betas_zero", b"\1laser_beta_ft=0\nlaser_beta_nt=0\n")
write("tool_inputs", "detections_escapes", b"\0time,x,y\n0,\x1b[2J1e999,\x07\n0,1,2\n")
write("tool_inputs", "eth", b"\2" + head("data/pedestrians/ewap_seq_eth_obsmat.txt", 40))
write("tool_inputs", "zara", b"\2" + head("data/pedestrians/crowds_zara01.txt", 60))

# --- metrics: ground truth and tracks CSV, separated by two blank lines.
fixtures = os.path.join(ROOT, "metrics", "tests", "fixtures")
for name in sorted(os.listdir(fixtures)):
    d = os.path.join(fixtures, name)
    if os.path.isdir(d):
        with open(os.path.join(d, "gt.csv"), "rb") as g, open(os.path.join(d, "tracks.csv"), "rb") as t:
            gt, tr = g.read(), t.read()
        if len(gt) + len(tr) < 20000:
            write("metrics", name, gt.rstrip(b"\n") + b"\n\n\n" + tr)

# --- assignment: rows, cols, then one byte per cost (b % 4 == 0 reads a number).
write("assignment", "square_ties", bytes([3, 3]) + bytes([1, 1, 1, 1, 1, 1, 1, 1, 1]))
write("assignment", "forbidden", bytes([3, 4]) + bytes([4, NAN, 5, 9, 2, 6, 4, INF, 7, 3, 1, 2, 3]))
write("assignment", "wide", bytes([2, 6]) + bytes(range(1, 13)))
write("assignment", "huge", bytes([2, 2]) + bytes([4, DMAX, 5, 6, 7]))

# --- legs: flags (1 temporal, 2 a threshold byte follows, 4 a pair threshold byte follows),
# scan count byte, first time; per scan a time byte (even: +0.1 s), four geometry bytes
# (even: the bags' angles and limits), the beam count (u32) and per beam an odd step byte
# with its range.
def leg_scan():
    """A wall 3 m ahead with two legs 1.5 m ahead, 0.3 m apart, over 200 beams."""
    ranges = []
    for i in range(200):
        a = -2.35619449 + (i + 300) * 0.00613592
        r = 3.0 / max(math.cos(a), 0.2)
        for cy in (-0.15, 0.15):
            b = 1.5 * math.cos(a) + cy * math.sin(a)
            disc = b * b - (1.5 ** 2 + cy * cy - 0.06 ** 2)
            if disc >= 0:
                r = min(r, b - math.sqrt(disc))
        ranges.append(min(r, 10.0))
    return ranges


def leg_scan_bytes(ranges):
    data = bytes([0, 0, 0, 0, 0]) + struct.pack(">I", len(ranges))
    for r in ranges:
        data += bytes([1]) + num(round(r, 3))
    return data


write("legs", "single_two_legs", bytes([0, 0]) + num(1.0) + leg_scan_bytes(leg_scan()))
write("legs", "temporal_three_scans", bytes([1, 2]) + num(1.0) + leg_scan_bytes(leg_scan()) * 3)
write("legs", "extreme_values",
      bytes([3, 50, 2, ZERO, 0, 1, 0, 1, 0, 1, 0, ZERO, 0]) + struct.pack(">I", 5)
      + bytes([1, NAN, 1, INF, 1, NINF, 1, ZERO, 1]) + num(1e300))
