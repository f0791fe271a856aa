"""The replay page in headless Chromium: it loads without console messages, opened at a time
it shows the tracks of that time, and a screenshot has each of them drawn in its colour.

usage: html_replay_test.py STRIDER_EVAL STRIDER_TRACK CHROMIUM TRAJECTORIES PARAMS"""
import colorsys
import csv
import html.parser
import json
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

STRIDER_EVAL, STRIDER_TRACK, CHROMIUM, TRAJECTORIES, PARAMS = sys.argv[1:6]
WINDOW = (1100, 800)
BROWSER_TIMEOUT_S = 120


def browser(work, url, *mode):
    profile = tempfile.mkdtemp(dir=work)
    command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0",
               "--hide-scrollbars", "--force-device-scale-factor=1",
               "--window-size=%d,%d" % WINDOW, "--virtual-time-budget=5000", *mode, url]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium refuses to run as root otherwise
    return subprocess.run(command, capture_output=True, text=True, timeout=BROWSER_TIMEOUT_S,
                          check=True)


class CanvasData(html.parser.HTMLParser):
    def handle_starttag(self, tag, attrs):
        if tag == "canvas":
            self.attrs = dict(attrs)


def tracks_at(rows, time):
    """Ids and positions of the last scan at or before time."""
    scan = max(t for t in {float(r["time"]) for r in rows} if t <= time)
    return scan, {int(r["id"]) for r in rows if float(r["time"]) == scan}


def track_rgb(track_id):
    hue = int(abs(track_id * 137.508) % 360)
    return tuple(round(255 * c) for c in colorsys.hls_to_rgb(hue / 360, 0.40, 0.80))


class ReplayPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="strider_html_")
        run = lambda *a: subprocess.run(a, cwd=cls.work, check=True, capture_output=True)
        run(STRIDER_EVAL, "simulate", TRAJECTORIES, "det.csv", "gt.csv")
        run(STRIDER_TRACK, "--params", PARAMS, "--truth", "gt.csv", "-o", "tracks.csv",
            "--html", "replay.html", "det.csv")
        with open(os.path.join(cls.work, "tracks.csv")) as f:
            cls.rows = list(csv.DictReader(f))
        times = sorted({float(r["time"]) for r in cls.rows})
        # Two times with different tracks: the page must follow the time it is given.
        cls.times = [times[len(times) // 3], times[2 * len(times) // 3]]
        cls.url = "file://" + os.path.join(cls.work, "replay.html")

    def shown(self, time):
        result = browser(self.work, "%s#t=%r" % (self.url, time), "--dump-dom")
        consoles = [l for l in result.stderr.splitlines() if ":CONSOLE" in l]
        self.assertEqual(consoles, [], "the page logged to its console")
        page = CanvasData()
        page.feed(result.stdout)
        return page.attrs

    def test_opened_at_a_time_shows_that_times_tracks(self):
        seen = []
        for time in self.times:
            scan, ids = tracks_at(self.rows, time)
            canvas = self.shown(time)
            self.assertAlmostEqual(float(canvas["data-time"]), scan)
            self.assertEqual({t[0] for t in json.loads(canvas["data-tracks"])}, ids)
            self.assertTrue(ids)
            seen.append(ids)
        self.assertNotEqual(seen[0], seen[1])

    def test_screenshot_draws_each_track_in_its_colour(self):
        time = self.times[0]
        canvas = self.shown(time)
        left, top = json.loads(canvas["data-origin"])
        shot = os.path.join(self.work, "shot.png")
        browser(self.work, "%s#t=%r" % (self.url, time), "--screenshot=" + shot)
        image = Image.open(shot).convert("RGB")
        for track_id, x, y in json.loads(canvas["data-tracks"]):
            with self.subTest(track=track_id):
                # The dot is 5 px wide; its centre pixel may be under another track's dot.
                near = [image.getpixel((round(left + x + dx), round(top + y + dy)))
                        for dx in (-2, 0, 2) for dy in (-2, 0, 2)]
                want = track_rgb(track_id)
                self.assertTrue(any(max(abs(a - b) for a, b in zip(p, want)) <= 12 for p in near),
                                "track %d: %s near (%d, %d), wanted %s" % (track_id, near[4], x, y, want))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
