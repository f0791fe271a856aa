#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, then the reliability checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
jobs=$(nproc)
source "$root/scripts/phases.sh"

echo "strider test command: format check, build, test suite, then the reliability checks"
echo "(sanitizers, valgrind, fuzzing, soak); usually 10-15 minutes in all."

phase "packages for building and testing" "seconds; minutes when packages must be installed"
"$root/scripts/setup.sh" test
phase_done

phase "format" "seconds"
"$root/scripts/check_format.sh"
phase_done

phase "build with warnings as errors into build/" "2-4 minutes the first time"
mkdir -p "$build"
: > "$build/build.log"
if ! logged "$build/build.log" "$root/scripts/build.sh" "$build" -DSTRIDER_BUILD_BENCHMARKS=ON; then
  tail -80 "$build/build.log"
  exit 1
fi
phase_done

phase "test suite (ctest)" "about a minute"
(cd "$build" && ctest --output-on-failure -j "$jobs")
phase_done

STRIDER_BUILD="$build" "$root/scripts/reliability.sh"
echo
echo "test command done in $(elapsed "$SECONDS")"
