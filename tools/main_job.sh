#!/usr/bin/env bash
# main_job.sh BUILD_DIR: the tracker on the ETH sequence as a laser people detector would see
# it at 10 scans a second (the trajectories interpolated to 0.1 s), with the recommended
# settings for that rate; prints the metrics table and leaves the plot in
# BUILD_DIR/eth_tracks.svg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
"$build/tools/strider_eval" --step 0.1 --params "$root/params/scan_0.1s.txt" --plot "$build/eth_tracks.svg" \
  "$root/data/pedestrians/ewap_seq_eth_obsmat.txt"
echo "plot: $build/eth_tracks.svg"
