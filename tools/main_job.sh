#!/usr/bin/env bash
# main_job.sh BUILD_DIR: the tracker on the ETH sequence with the recommended 0.4 s settings,
# as seen through the simulated laser detector; prints the metrics table and leaves the plot
# in BUILD_DIR/eth_tracks.svg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
"$build/tools/strider_eval" --params "$root/params/scan_0.4s.txt" --plot "$build/eth_tracks.svg" \
  "$root/data/pedestrians/ewap_seq_eth_obsmat.txt"
echo "plot: $build/eth_tracks.svg"
