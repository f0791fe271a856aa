#!/usr/bin/env bash
# walking_past.sh BUILD_DIR OUT_DIR: the whole pipeline on the walking-past recording
# (data/legs/demo_stationary.bag): strider_detect (temporal stage on) writes the people,
# strider_track (settings for scans every 0.1 s) tracks them, and OUT_DIR/walking_past.png
# draws both.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 out=$2
mkdir -p "$out"
"$build/tools/strider_detect" --temporal --people -o "$out/people.csv" "$root/data/legs/demo_stationary.bag"
"$build/tools/strider_track" --params "$root/params/scan_0.1s.txt" -o "$out/tracks.csv" "$out/people.csv"
/usr/bin/python3 "$root/tools/legs_eval/plot_tracks.py" "$out/people.csv" "$out/tracks.csv" "$out/walking_past.png"
echo "$out/walking_past.png"
