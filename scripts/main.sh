#!/usr/bin/env bash
# Sets up, builds and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" > "$root/build.log" 2>&1 || { tail -50 "$root/build.log"; exit 1; }

echo "=== strider_eval: the tracker on the ETH pedestrians through a simulated laser detector"
"$root/tools/main_job.sh" "$root/build"
echo
echo "=== strider_demo"
"$root/build/tracking/strider_demo"
echo
echo "=== kinkfit_demo on the corner scan in line_fitting/data/corner_scan.txt"
"$root/build/line_fitting/kinkfit_demo" < "$root/line_fitting/data/corner_scan.txt"
echo
