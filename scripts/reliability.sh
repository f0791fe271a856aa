#!/usr/bin/env bash
# Reliability checks, each finding fails the run:
#   1. the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. both demos and both tools once under valgrind memcheck (and the fuzz corpora, for
#      reads of uninitialised memory that the sanitizers do not see);
#   3. every libFuzzer target for FUZZ_SECONDS seconds (default 60), built with clang;
#   4. the short soak (10^5 updates) in the release build.
# Build trees: build-asan, build-fuzz, and the release tree $STRIDER_BUILD (default build,
# reused when the test command has built it already).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
release=${STRIDER_BUILD:-$root/build}
asan=$root/build-asan
fuzz=$root/build-fuzz
failures=()

source "$root/scripts/phases.sh"
# step "WHAT" "ESTIMATE": a new phase, after the time the previous one took.
step_open=0
step() {
  [ "$step_open" = 1 ] && phase_done
  step_open=1
  phase "reliability: $1" "$2"
}
finding() { echo "FINDING: $*"; failures+=("$*"); }

# Eigen's assertions stay on in the checked builds: -O1 -g without -DNDEBUG.
checked_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g")

step "build with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/" "3-5 minutes the first time"
mkdir -p "$asan" "$fuzz"
asan_log=$asan/build.log
fuzz_log=$fuzz/build.log
: > "$asan_log"
if logged "$asan_log" cmake -S "$root" -B "$asan" "${checked_flags[@]}" -DSTRIDER_SANITIZE=address,undefined &&
   logged "$asan_log" cmake --build "$asan" -j "$jobs"; then
  step "test suite under the sanitizers" "2-3 minutes"
  # Tests whose process is not ours (Python, ROS wrappers, the outside consumer) load the
  # instrumented libraries into an uninstrumented host: they get the runtime preloaded,
  # and leak checking of the host (Python leaks by design at exit) is off.
  hosted='^(python_|ros_|install_and_consume|docs_)'
  preload="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$asan" && ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
     ctest -j "$jobs" --timeout 900 --output-on-failure -E "$hosted") || finding "test suite under ASan/UBSan"
  (cd "$asan" && LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
     ctest -j "$jobs" --timeout 900 --output-on-failure -R "$hosted" --no-tests=ignore) ||
    finding "hosted tests under ASan/UBSan"
  unset UBSAN_OPTIONS
else
  tail -40 "$asan_log"
  finding "sanitizer build failed (log: $asan_log)"
fi

step "release build" "seconds when the test command has built it"
mkdir -p "$release"
if [ ! -x "$release/soak/strider_soak" ] || [ ! -x "$release/tools/strider_eval" ]; then
  "$root/scripts/build.sh" "$release" > "$release/reliability_build.log" 2>&1 || { tail -40 "$release/reliability_build.log"; finding "release build failed"; }
else
  cmake --build "$release" -j "$jobs" > "$release/reliability_build.log" 2>&1 || { tail -40 "$release/reliability_build.log"; finding "release build failed"; }
fi

step "programs under valgrind memcheck" "about a minute"
vg=(valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect --track-origins=yes -q)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
memcheck() {  # memcheck NAME STDIN COMMAND...
  local name=$1 input=$2
  shift 2
  if "${vg[@]}" --log-file="$work/$name.vg" "$@" < "$input" > "$work/$name.out" 2> "$work/$name.err"; then
    echo "$name: clean"
  else
    cat "$work/$name.vg" "$work/$name.err" | head -60
    finding "valgrind: $name"
  fi
}
gt="$root/data/pedestrians/crowds_zara01.txt"
head -n 400 "$gt" > "$work/zara_head.txt"
memcheck strider_demo /dev/null "$release/tracking/strider_demo"
memcheck kinkfit_demo "$root/line_fitting/data/corner_scan.txt" "$release/line_fitting/kinkfit_demo"
memcheck strider_eval_simulate /dev/null "$release/tools/strider_eval" simulate "$work/zara_head.txt" \
  "$work/detections.csv" "$work/truth.csv"
memcheck strider_track /dev/null "$release/tools/strider_track" -o "$work/tracks.csv" \
  --plot "$work/tracks.svg" --html "$work/tracks.html" --truth "$work/truth.csv" "$work/detections.csv"
memcheck strider_eval /dev/null "$release/tools/strider_eval" "$work/zara_head.txt"
memcheck strider_eval_score /dev/null "$release/tools/strider_eval" score "$work/truth.csv" "$work/tracks.csv"
if [ -x "$release/tools/strider_detect" ]; then  # built where OpenCV and rosbag are
  memcheck strider_detect /dev/null "$release/tools/strider_detect" --temporal -o "$work/legs.csv" \
    "$root/data/legs/positive_2.bag"
fi
for replay in "$release"/fuzz/*_replay; do
  t=$(basename "$replay" _replay)
  memcheck "corpus_$t" /dev/null "$replay" "$root/fuzz/corpus/$t"
done

step "short soak (10^5 updates, release build)" "seconds"
"$release/soak/strider_soak" --updates 100000 || finding "soak"

step "fuzz build with clang into build-fuzz/" "2-3 minutes the first time"
: > "$fuzz_log"
if CC=clang CXX=clang++ logged "$fuzz_log" cmake -S "$root" -B "$fuzz" "${checked_flags[@]}" -DSTRIDER_FUZZ=ON \
     -DBUILD_TESTING=OFF -DSTRIDER_SANITIZE=address,undefined; then
  read -r -a targets < "$fuzz/fuzz/targets.txt"
  if logged "$fuzz_log" cmake --build "$fuzz" -j "$jobs" --target "${targets[@]/%/_fuzz}"; then
    run_target() {  # run_target NAME: new inputs go to a scratch corpus, findings to findings/NAME
      local t=$1 out=$fuzz/findings/$1 seeds=("$root/fuzz/corpus/$1")
      [ -d "$root/fuzz/regressions/$1" ] && seeds+=("$root/fuzz/regressions/$1")
      rm -rf "$out" && mkdir -p "$out/corpus"
      "$fuzz/fuzz/${t}_fuzz" -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus" "${seeds[@]}" > "$out/log" 2>&1
      echo $? > "$out/status"
      echo "    fuzz target $t: $fuzz_seconds s done"
    }
    export -f run_target
    export fuzz root fuzz_seconds
    # Two at a time at most: CI may have only two cores.
    par=$((jobs < 2 ? 1 : 2))
    step "fuzz targets, $fuzz_seconds s each, $par at a time" \
      "about $(((${#targets[@]} + par - 1) / par * fuzz_seconds / 60 + 1)) minutes"
    printf '%s\n' "${targets[@]}" | xargs -P "$par" -I{} bash -c 'run_target {}'
    printf '%-14s %12s  %s\n' target executions result
    for t in "${targets[@]}"; do
      out=$fuzz/findings/$t
      execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log")
      if [ "$(cat "$out/status")" = 0 ]; then
        printf '%-14s %12s  %s\n' "$t" "${execs:-?}" "clean"
      else
        printf '%-14s %12s  %s\n' "$t" "${execs:-?}" "FINDING, see $out/log"
        grep -E 'ERROR|SUMMARY|invariant broken' "$out/log" | head -5
        finding "fuzz target $t (inputs in $out)"
      fi
    done
    # What the fuzzers grew, under memcheck: the track filter's and line fitter's members
    # read before they are set show here, not under the sanitizers.
    for t in track kinkfit; do
      [ -x "$release/fuzz/${t}_replay" ] && [ -d "$fuzz/findings/$t/corpus" ] &&
        memcheck "fuzzed_corpus_$t" /dev/null "$release/fuzz/${t}_replay" "$fuzz/findings/$t/corpus"
    done
  else
    tail -40 "$fuzz_log"
    finding "fuzz build failed (log: $fuzz_log)"
  fi
else
  tail -40 "$fuzz_log"
  finding "fuzz configure failed (log: $fuzz_log)"
fi

[ "$step_open" = 1 ] && phase_done
echo
if [ ${#failures[@]} -eq 0 ]; then
  echo "reliability: no findings"
  exit 0
fi
echo "reliability: ${#failures[@]} finding(s):"
printf '  %s\n' "${failures[@]}"
exit 1
