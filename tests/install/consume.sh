#!/usr/bin/env bash
# consume.sh BUILD_DIR CONSUMER_SRC WORK_DIR CXX
set -euo pipefail
build=$1 src=$2 work=$3 cxx=$4
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work.install.log" 2>&1 || { cat "$work.install.log"; exit 1; }

for f in include/strider/mht.h include/strider/track.h include/strider/mhtStructs.h \
         include/kinkfit/kinkfit.h include/augur/geometry.h bin/strider_demo bin/kinkfit_demo \
         lib/pkgconfig/strider.pc lib/pkgconfig/kinkfit.pc; do
  [ -e "$prefix/$f" ] || { echo "missing from the install: $f"; exit 1; }
done
ls "$prefix"/lib/libstrider.so.1 "$prefix"/lib/libkinkfit.so.1 "$prefix"/lib/libaugur.so.1 > /dev/null

echo "== find_package"
cmake -S "$src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" > "$work/cmake.log" 2>&1 \
  || { cat "$work/cmake.log"; exit 1; }
cmake --build "$work/cmake-build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
"$work/cmake-build/consumer"

echo "== pkg-config"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
"$cxx" -std=c++17 "$src/main.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs strider kinkfit) \
  -Wl,-rpath,"$prefix/lib"
"$work/consumer-pc"
