#!/usr/bin/env bash
# run.sh BUILD_DIR [OUT_DIR]: the scan front end's evaluation on the two real logs in
# data/laser (the table on stdout) and the pictures of a few scans, written to OUT_DIR
# (default BUILD_DIR/walls).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$build/walls}
mkdir -p "$out"
"$build/tools/kinkfit_eval" "$root/data/laser/intel.gfs.log" "$root/data/laser/csail.log"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
for log in intel.gfs csail; do
  "$build/tools/kinkfit_scan" -o "$out/$log.csv" "$root/data/laser/$log.log"
done
# Scans picked to show a corridor, a room corner and clutter.
"$python" "$root/tools/kinkfit_eval/plot_scans.py" "$root/data/laser/intel.gfs.log" "$out/intel.gfs.csv" \
  -o "$out/intel_scans.png" 55 120 661
"$python" "$root/tools/kinkfit_eval/plot_scans.py" "$root/data/laser/csail.log" "$out/csail.csv" \
  -o "$out/csail_scans.png" 0 234 594
echo "pictures: $out/intel_scans.png $out/csail_scans.png"
