#!/usr/bin/env bash
# build_parent.sh STRIDER_SOURCE PARENT_SOURCE WORK_DIR CXX
set -euo pipefail
src=$1 parent=$2 work=$3 cxx=$4
rm -rf "$work"
mkdir -p "$work"
cmake -S "$parent" -B "$work/build" -DSTRIDER_SOURCE_DIR="$src" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE= > "$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
cmake --build "$work/build" --target consumer -j 4 > "$work/build.log" 2>&1 \
  || { cat "$work/build.log"; exit 1; }
"$work/build/consumer"
