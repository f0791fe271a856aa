/*
 * Writes a single HTML page that replays detections, tracks and ground truth on a canvas. The scan
 * times come from the detections or else the track frames, and the window selects which of them
 * are shown. Track and truth frames are matched to those scans by time, and the result is written
 * as one data object into the middle of a fixed page template. The page's script walks the arrays
 * t, d, k and g with one shared index, so they must have the same length and keep the number
 * layout the script expects.
 */
#include "html_replay.h"

#include "exact_number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Frames this close to a scan's time belong to that scan; no laser scans faster than 1 kHz.
constexpr double kSameScanS = 1e-3;
// Positions on the page need no more than millimetres; it keeps the file small.
constexpr double kPositionResolution = 1000.0;

// Holds a coordinate in metres, as the page's axes label it; the type only selects the rounding
// done when it is printed.
struct Millimetres {
  double value;
};

std::ostream& operator<<(std::ostream& out, Millimetres number) {
  // Rounding comes first, so that the shortest exact form is short too: 1.23456 becomes 1234.56,
  // then 1235, and prints as 1.235.
  return out << Exact{std::round(number.value * kPositionResolution) / kPositionResolution};
}

// A JSON string that is also safe inside a <script> element.
std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // below; as unsigned they are copied unchanged, which keeps UTF-8 text whole.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// For each scan, the frame of the sequence at the scan's time (null when there is none).
std::vector<const Frame*> aligned(const Sequence& sequence, const std::vector<Scan>& scans) {
  // Both time lists must be in ascending order, because next only moves forward and one pass
  // serves all scans. The result points into the sequence, which must outlive it.
  std::vector<const Frame*> frames(scans.size(), nullptr);
  std::size_t next = 0;
  for (std::size_t i = 0; i < scans.size(); ++i) {
    while (next < sequence.size() && sequence[next].time < scans[i].time - kSameScanS) ++next;
    // The loop above stops at the first frame that is not too early, which may still lie far after
    // the scan, hence the second test. With a scan at 0.4, a frame at 0.4004 matches and one at
    // 0.8 leaves null. As next stays put after a match, two scans within the tolerance can share a
    // frame.
    if (next < sequence.size() && std::fabs(sequence[next].time - scans[i].time) <= kSameScanS)
      frames[i] = &sequence[next];
  }
  return frames;
}

// Writes one flat array of id, x, y triples for each shown scan; the script steps through it by
// three. A scan without a frame still gets an empty array, which keeps later entries at the right
// index. A frame holding person 7 at (1.5, 2) gives [7,1.5,2].
void write_points(std::ostream& out, const std::vector<const Frame*>& frames,
                  const std::vector<std::size_t>& shown) {
  out << '[';
  for (std::size_t n = 0; n < shown.size(); ++n) {
    if (n > 0) out << ',';
    out << '[';
    if (const Frame* frame = frames[shown[n]]) {
      // Tracks whether a point has been written, not visited: if the first point is skipped as not
      // finite, the next one must not start with a comma.
      bool first = true;
      for (const Labelled_point& p : frame->points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;  // JSON has no NaN
        out << (first ? "" : ",") << p.id << ',' << Millimetres{p.x} << ',' << Millimetres{p.y};
        first = false;
      }
    }
    out << ']';
  }
  out << ']';
}

// The scans to show: those of the window, or, without detections, the track frames' times.
std::vector<Scan> timeline(const Plot_input& input) {
  // Detections decide the timeline even when tracks are given as well, so track frames that match
  // no scan are left out of the page. Truth alone gives no scans, and the page then reports that.
  if (input.detections) return *input.detections;
  std::vector<Scan> scans;
  if (input.tracks)
    for (const Frame& frame : *input.tracks) scans.push_back(Scan{frame.time, {}});
  return scans;
}

// The two adjacent literals join into one string. In the script, index is the scan on display and
// clock the replay time: each animation frame adds the elapsed real time multiplied by the speed,
// then index moves to the last scan not after clock, so scans may be skipped at high speed.
// Pausing clears last, so paused time is not counted. An address ending in #t=12.5 opens the last
// scan at or before 12.5 s, or the first if none is. Grid steps are 1, 2 or 5 times a power of
// ten: a span of 20 gives 2.5 raw, hence 5.
const char* const kPage = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title></title>
<style>
body { font: 14px sans-serif; margin: 12px; color: #222; }
#controls { display: flex; gap: 10px; align-items: center; margin: 6px 0; }
#slider { flex: 1; }
#time { font-variant-numeric: tabular-nums; min-width: 16em; }
#legend span { margin-right: 18px; }
.dot { display: inline-block; width: 8px; height: 8px; border-radius: 4px; background: #888; }
.trail { display: inline-block; width: 24px; height: 3px; vertical-align: middle;
         background: hsl(137,80%,40%); }
.truth { display: inline-block; width: 14px; height: 14px; border-radius: 7px;
         vertical-align: middle; border: 2px solid rgba(0,0,0,0.35); }
canvas { border: 1px solid #ccc; }
</style>
</head>
<body>
<h2 id="title"></h2>
<div id="legend">
<span><span class="dot"></span> detections of the current scan</span>
<span><span class="trail"></span> tracks: recent trail, current position and id</span>
<span id="truth-key"><span class="truth"></span> ground truth</span>
</div>
<div id="controls">
<button id="play">play</button>
<input id="slider" type="range" min="0" value="0" step="1">
<span id="time"></span>
<label>speed <select id="speed"><option>0.5</option><option selected>1</option>
<option>2</option><option>5</option><option>10</option></select></label>
</div>
<canvas id="view" width="1000" height="640"></canvas>
<script>
const DATA = /*DATA*/;
)HTML"
                          R"HTML(
(function () {
  "use strict";
  const TRAIL_S = 5, LEFT = 55, RIGHT = 15, TOP = 15, BOTTOM = 40;
  const canvas = document.getElementById("view"), ctx = canvas.getContext("2d");
  const slider = document.getElementById("slider"), play = document.getElementById("play");
  const label = document.getElementById("time"), speed = document.getElementById("speed");
  document.title = DATA.title;
  document.getElementById("title").textContent = DATA.title;
  if (!DATA.hasTruth) document.getElementById("truth-key").style.display = "none";
  const n = DATA.t.length;
  slider.max = Math.max(n - 1, 0);

  // The view fits every point of the run; y grows upwards.
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  const grow = (list, stride, first) => {
    for (let i = first; i < list.length; i += stride) {
      minX = Math.min(minX, list[i]); maxX = Math.max(maxX, list[i]);
      minY = Math.min(minY, list[i + 1]); maxY = Math.max(maxY, list[i + 1]);
    }
  };
  for (let i = 0; i < n; ++i) { grow(DATA.d[i], 2, 0); grow(DATA.k[i], 3, 1); grow(DATA.g[i], 3, 1); }
  if (!(minX <= maxX)) { minX = 0; maxX = 1; minY = 0; maxY = 1; }
  maxX = Math.max(maxX, minX + 1); maxY = Math.max(maxY, minY + 1);
  const scale = Math.min((canvas.width - LEFT - RIGHT) / (maxX - minX),
                         (canvas.height - TOP - BOTTOM) / (maxY - minY));
  const px = (x) => LEFT + (x - minX) * scale;
  const py = (y) => TOP + (maxY - y) * scale;
  const colour = (id) => "hsl(" + Math.floor(Math.abs(id * 137.508) % 360) + ",80%,40%)";

  function tickStep(span) {
    const raw = span / 8, power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5]) if (m * power >= raw) return m * power;
    return 10 * power;
  }
  function axes() {
    ctx.strokeStyle = "#eee"; ctx.fillStyle = "#333"; ctx.lineWidth = 1;
    ctx.font = "11px sans-serif"; ctx.textAlign = "center";
    const sx = tickStep(maxX - minX), sy = tickStep(maxY - minY);
    for (let x = Math.ceil(minX / sx) * sx; x <= maxX + 1e-9; x += sx) {
      ctx.beginPath(); ctx.moveTo(px(x), py(minY)); ctx.lineTo(px(x), py(maxY)); ctx.stroke();
      ctx.fillText(+x.toFixed(2), px(x), py(minY) + 14);
    }
    ctx.textAlign = "right";
    for (let y = Math.ceil(minY / sy) * sy; y <= maxY + 1e-9; y += sy) {
      ctx.beginPath(); ctx.moveTo(px(minX), py(y)); ctx.lineTo(px(maxX), py(y)); ctx.stroke();
      ctx.fillText(+y.toFixed(2), LEFT - 6, py(y) + 4);
    }
    ctx.textAlign = "center";
    ctx.fillText("x (m)", (px(minX) + px(maxX)) / 2, py(minY) + 32);
    ctx.save(); ctx.translate(14, (py(minY) + py(maxY)) / 2); ctx.rotate(-Math.PI / 2);
    ctx.fillText("y (m)", 0, 0); ctx.restore();
  }

  let index = 0, playing = false, clock = 0, last = null;
  function draw() {
    ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, canvas.width, canvas.height);
    axes();
    if (n === 0) { label.textContent = "no scans"; return; }
    const now = DATA.t[index];
    const g = DATA.g[index];
    ctx.strokeStyle = "rgba(0,0,0,0.35)"; ctx.lineWidth = 2;
    for (let i = 0; i < g.length; i += 3) {
      ctx.beginPath(); ctx.arc(px(g[i + 1]), py(g[i + 2]), 9, 0, 2 * Math.PI); ctx.stroke();
    }
    // Trails: every track position of the last TRAIL_S seconds, oldest first.
    const trails = new Map();
    let first = index;
    while (first > 0 && DATA.t[first - 1] > now - TRAIL_S) --first;
    for (let s = first; s <= index; ++s) {
      const k = DATA.k[s];
      for (let i = 0; i < k.length; i += 3) {
        if (!trails.has(k[i])) trails.set(k[i], []);
        trails.get(k[i]).push(k[i + 1], k[i + 2]);
      }
    }
    ctx.lineWidth = 2;
    for (const [id, p] of trails) {
      ctx.strokeStyle = colour(id); ctx.beginPath(); ctx.moveTo(px(p[0]), py(p[1]));
      for (let i = 2; i < p.length; i += 2) ctx.lineTo(px(p[i]), py(p[i + 1]));
      ctx.stroke();
    }
    ctx.fillStyle = "#888";
    const d = DATA.d[index];
    for (let i = 0; i < d.length; i += 2) {
      ctx.beginPath(); ctx.arc(px(d[i]), py(d[i + 1]), 3, 0, 2 * Math.PI); ctx.fill();
    }
    const k = DATA.k[index], shown = [];
    ctx.font = "bold 12px sans-serif"; ctx.textAlign = "left";
    for (let i = 0; i < k.length; i += 3) {
      const x = px(k[i + 1]), y = py(k[i + 2]);
      ctx.fillStyle = colour(k[i]);
      ctx.beginPath(); ctx.arc(x, y, 5, 0, 2 * Math.PI); ctx.fill();
      ctx.fillText(String(k[i]), x + 7, y - 7);
      shown.push([k[i], Math.round(x), Math.round(y)]);
    }
    // What is drawn, for checks from outside the page.
    canvas.dataset.time = String(now);
    canvas.dataset.tracks = JSON.stringify(shown);
    const box = canvas.getBoundingClientRect();
    canvas.dataset.origin = JSON.stringify([box.left + canvas.clientLeft, box.top + canvas.clientTop]);
    label.textContent = "t = " + now.toFixed(2) + " s, scan " + (index + 1) + " of " + n +
        ", " + (k.length / 3) + " tracks, " + (d.length / 2) + " detections";
    slider.value = index;
  }
  function seek(time) {  // the last scan at or before time
    let lo = 0, hi = n - 1;
    while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (DATA.t[mid] <= time) lo = mid; else hi = mid - 1; }
    index = Math.max(lo, 0);
  }
  function setPlaying(on) {
    playing = on && n > 0; play.textContent = playing ? "pause" : "play"; last = null;
    if (playing) { if (index >= n - 1) index = 0; clock = DATA.t[index]; requestAnimationFrame(step); }
  }
  function step(stamp) {
    if (!playing) return;
    if (last !== null) clock += (stamp - last) / 1000 * Number(speed.value);
    last = stamp;
    while (index < n - 1 && DATA.t[index + 1] <= clock) ++index;
    draw();
    if (index >= n - 1) setPlaying(false); else requestAnimationFrame(step);
  }
  play.addEventListener("click", () => setPlaying(!playing));
  slider.addEventListener("input", () => { index = Number(slider.value); clock = DATA.t[index]; draw(); });
  document.addEventListener("keydown", (e) => {
    if (e.key === " ") { setPlaying(!playing); e.preventDefault(); }
    if (e.key === "ArrowRight" && index < n - 1) { ++index; draw(); }
    if (e.key === "ArrowLeft" && index > 0) { --index; draw(); }
  });
  const wanted = /[#&]t=([-0-9.e+]+)/.exec(location.hash);
  if (wanted && n > 0) seek(Number(wanted[1]));
  draw();
})();
</script>
</body>
</html>
)HTML";

}  // namespace

void write_html_replay(std::ostream& out, const Plot_input& input) {
  const std::vector<Scan> all = timeline(input);
  // Holds indices into the whole timeline, not copies of scans, because all, tracks and truth
  // share that numbering. If the window keeps scans 3 and 4, entry 0 of the page's arrays comes
  // from element 3 of each.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (input.window.contains(all[i].time)) shown.push_back(i);
  // Stands in for an absent sequence: aligned then gives null for every scan, and write_points
  // writes empty arrays that the script can index as usual.
  const Sequence none;
  const std::vector<const Frame*> tracks = aligned(input.tracks ? *input.tracks : none, all);
  const std::vector<const Frame*> truth = aligned(input.truth ? *input.truth : none, all);

  const std::string page = kPage;
  const std::string marker = "/*DATA*/";
  // The data replaces the marker between "const DATA = " and the semicolon, so the marker must
  // stay in the template, with its first occurrence there.
  const std::size_t at = page.find(marker);
  out << page.substr(0, at);
  out << "{\"title\":" << json_string(input.title)
      << ",\"hasTruth\":" << (input.truth ? "true" : "false") << ",\"t\":[";
  // Times are written exactly, not rounded like positions, so the script compares the same values
  // as the scans hold.
  for (std::size_t n = 0; n < shown.size(); ++n) out << (n ? "," : "") << Exact{all[shown[n]].time};
  out << "],\"d\":[";
  // Detections are flat x, y pairs without an id, which the script reads in steps of two, unlike
  // the triples of tracks and truth.
  for (std::size_t n = 0; n < shown.size(); ++n) {
    out << (n ? ",[" : "[");
    bool first = true;
    if (input.detections)
      for (const Detection& d : all[shown[n]].detections) {
        // NaN and infinity have no JSON form and would break the script's data; only the point is
        // dropped, while its scan keeps its array.
        if (!std::isfinite(d.x) || !std::isfinite(d.y)) continue;
        out << (first ? "" : ",") << Millimetres{d.x} << ',' << Millimetres{d.y};
        first = false;
      }
    out << ']';
  }
  out << "],\"k\":";
  write_points(out, tracks, shown);
  out << ",\"g\":";
  write_points(out, truth, shown);
  out << '}' << page.substr(at + marker.size());
}
