#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh"

echo "=== format"
"$root/scripts/check_format.sh"

echo "=== build"
"$root/scripts/build.sh" "$root/build" > "$root/build.log" 2>&1 || { tail -80 "$root/build.log"; exit 1; }
echo "=== tests"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "=== reliability: sanitizers, valgrind, fuzzing, soak"
STRIDER_BUILD="$root/build" "$root/scripts/reliability.sh"
