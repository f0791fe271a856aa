#!/usr/bin/env bash
# The main job: installs what building and running need, builds the libraries and tools
# (without the tests) into build/, runs the tracker on real pedestrians and both demos.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
source "$root/scripts/phases.sh"

echo "strider main job: builds the libraries and tools into build/, then tracks the people of"
echo "the ETH pedestrian sequence through a simulated laser detector and runs both demos."

phase "1/4 packages needed to build and run" "seconds; minutes when packages must be installed"
"$root/scripts/setup.sh" run
phase_done

phase "2/4 build into build/" "1-3 minutes the first time, seconds after that"
mkdir -p "$build"
: > "$build/build.log"
# A fresh build leaves out the tests and benchmarks, whose packages the run set lacks; a
# build tree configured before (by the test command, say) keeps its settings.
only_run=()
[ -f "$build/CMakeCache.txt" ] || only_run=(-DBUILD_TESTING=OFF -DSTRIDER_BUILD_BENCHMARKS=OFF)
if ! logged "$build/build.log" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${only_run[@]}" ||
   ! logged "$build/build.log" cmake --build "$build" -j "${STRIDER_JOBS:-$(nproc)}"; then
  tail -50 "$build/build.log"
  echo "build failed; the whole log is $build/build.log"
  exit 1
fi
phase_done

phase "3/4 tracker on the ETH sequence, 10 scans a second, recommended settings" "a second"
"$root/tools/main_job.sh" "$build"
phase_done

phase "4/4 demos (their whole output goes to files)" "a second"
"$build/tracking/strider_demo" > "$build/strider_demo.txt"
updates=$(grep -c 'ITERATION:' "$build/strider_demo.txt")
echo "strider_demo: $updates tracker updates on two scripted walkers, the tracker's report of each:" \
  "$build/strider_demo.txt"
"$build/line_fitting/kinkfit_demo" < "$root/line_fitting/data/corner_scan.txt" > "$build/kinkfit_demo.txt"
fit=$(tail -1 "$build/kinkfit_demo.txt" | sed 's/^ *//; s/l$//')
echo "kinkfit_demo on line_fitting/data/corner_scan.txt, the fitted lines: $fit:" "$build/kinkfit_demo.txt"
phase_done
echo
echo "main job done in $(elapsed "$SECONDS")"
