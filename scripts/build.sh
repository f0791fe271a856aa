#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds the project into DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRIDER_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON "$@"
cmake --build "$dir" -j "$(nproc)"
