#!/usr/bin/env bash
# consume.sh BUILD_DIR CONSUMER_SRC WORK_DIR CXX EXAMPLE_SRC
set -euo pipefail
build=$1 src=$2 work=$3 cxx=$4 example=$5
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

echo "== the example program, both ways"
cmake -S "$example" -B "$work/example-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  > "$work/example.log" 2>&1 && cmake --build "$work/example-build" >> "$work/example.log" 2>&1 ||
  { cat "$work/example.log"; exit 1; }
grep -q "track 2 at" <<< "$("$work/example-build/track_people")" || { echo "example: no second track"; exit 1; }
# shellcheck disable=SC2046
"$cxx" -std=c++17 "$example/main.cpp" -o "$work/example-pc" $(pkg-config --cflags --libs strider) \
  -Wl,-rpath,"$prefix/lib"
cmp <("$work/example-pc") <("$work/example-build/track_people")

echo "== installed programs find the installed data, also in a moved prefix"
cp -a "$prefix" "$work/moved"
for p in "$prefix" "$work/moved"; do
  help=$("$p/bin/strider_eval" --help)  # whole, so that grep -q cannot cut the pipe short
  grep -qF "are in $p/share/strider/pedestrians" <<< "$help" ||
    { echo "$p/bin/strider_eval does not use $p/share/strider/pedestrians"; exit 1; }
done
env -u STRIDER_DATA "$work/moved/bin/strider_eval" --all > "$work/all.txt" || { cat "$work/all.txt"; exit 1; }
grep -q "^mean" "$work/all.txt"

echo "== the installed leg detector finds its installed model, also in a moved prefix"
if [ -x "$prefix/bin/strider_detect" ]; then
  # One scan of a wall 2 m away: the model loads and the scan is answered.
  scan=$work/wall.csv
  { printf '0.5,-0.5,0.01,10'; for _ in $(seq 101); do printf ',2'; done; echo; } > "$scan"
  for p in "$prefix" "$work/moved"; do
    for program in strider_detect strider_legs; do
      [ -x "$p/bin/$program" ] || continue
      help=$("$p/bin/$program" --help)
      grep -qF "$p/share/strider/legs/legs_model.yml.gz" <<< "$help" ||
        { echo "$p/bin/$program does not use $p/share/strider/legs/legs_model.yml.gz"; exit 1; }
    done
    "$p/bin/strider_detect" "$scan" > "$work/detect.csv" || { cat "$work/detect.csv"; exit 1; }
    grep -q "^0,0.5" "$work/detect.csv" || { echo "strider_detect: no row for the scan"; cat "$work/detect.csv"; exit 1; }
  done
fi
