#!/usr/bin/env bash
# bad_input_test.sh PROGRAM PATH: runs PROGRAM (found at PATH) on each bad input of its
# table. A rejected input must give exactly one line on stderr, the program's error status
# and no crash, sanitizer report or hang; the line-fitting demo's fixed cases must give its
# "too much error" line and status 0.
set -u
prog=$1
exe=$(realpath "$2") || exit 1
[ -x "$exe" ] || { echo "$exe: not an executable"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
cases=0

# Input that makes a program allocate without bound must fail, not take the machine.
if grep -qa __asan_init "$exe"; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=2048"
  limit=unlimited
else
  limit=$((2048 * 1024))  # KiB of address space
fi

# run NAME STDIN_FILE ARGS...: leaves status, out and err.
run() {
  local name=$1 input=$2
  shift 2
  cases=$((cases + 1))
  (ulimit -v "$limit" && exec timeout 60 "$exe" "$@") < "$input" > out.txt 2> err.txt
  status=$?
  out=$(cat out.txt)
  err=$(cat err.txt)
}

fail() {
  echo "FAIL [$prog] $1: $2"
  echo "  status $status; stdout: $(head -c 300 out.txt | tr '\n' '|')"
  echo "  stderr: $(head -c 600 err.txt | tr '\n' '|')"
  failures=$((failures + 1))
}

sound() {  # no crash, hang or sanitizer report
  if [ "$status" -eq 124 ]; then fail "$1" "hung (killed after 60 s)"; return 1; fi
  if [ "$status" -ge 128 ]; then fail "$1" "killed by signal $((status - 128))"; return 1; fi
  if grep -qE 'Sanitizer|runtime error|terminate called|Assertion|std::' err.txt; then
    fail "$1" "crash report or uncaught exception on stderr"; return 1
  fi
  return 0
}

# rejected STATUS NAME STDIN_FILE ARGS...
rejected() {
  local want=$1 name=$2
  shift 2
  run "$name" "$@"
  sound "$name" || return
  if [ "$status" -ne "$want" ]; then fail "$name" "exit status $status, wanted $want"; return; fi
  if [ "$(grep -c '' err.txt)" -ne 1 ] || [ -z "$err" ]; then fail "$name" "stderr is not one line"; return; fi
}

# accepted NAME STDIN_FILE PATTERN ARGS...: status 0, nothing on stderr, stdout matches PATTERN.
accepted() {
  local name=$1 input=$2 pattern=$3
  shift 3
  run "$name" "$input" "$@"
  sound "$name" || return
  if [ "$status" -ne 0 ]; then fail "$name" "exit status $status, wanted 0"; return; fi
  if [ -s err.txt ]; then fail "$name" "stderr not empty"; return; fi
  if ! grep -qE "$pattern" out.txt; then fail "$name" "stdout does not match '$pattern'"; return; fi
}

# full_stdout NAME STDIN_FILE ARGS...: with standard output on a full disk the program must
# say so in one stderr line and fail, not pass for a complete run.
full_stdout() {
  local name=$1 input=$2
  shift 2
  cases=$((cases + 1))
  (ulimit -v "$limit" && exec timeout 60 "$exe" "$@") < "$input" > /dev/full 2> err.txt
  status=$?
  : > out.txt
  err=$(cat err.txt)
  sound "$name" || return
  if [ "$status" -eq 0 ]; then fail "$name" "exit status 0 with stdout unwritten"; return; fi
  if [ "$(grep -c '' err.txt)" -ne 1 ] || ! grep -q 'standard output' err.txt; then
    fail "$name" "stderr is not one line about standard output"; return
  fi
}

# absent NAME FILE: a failed run leaves no output behind as if it were complete.
absent() {
  if [ -e "$2" ]; then fail "$1" "left $2 behind"; rm -f "$2"; fi
}

printf '' > empty
: > nothing

case $prog in
  kinkfit_demo)
    too_much='^ too much error in linear regression$'
    result='^ a1= -?[0-9.]+ b1= -?[0-9.]+ a2= -?[0-9.]+ b2= -?[0-9.]+ with error=-?[0-9.]+l$'
    printf '3\n0.1 2.05\n0.2 2.1\n0.3 2.15\n' > good
    printf 'abc\n1 2\n' > not_a_count
    printf '3\n0.1 2.05\n0.2' > truncated
    printf '3\n0.1 2.05\n0.2 two\n0.3 2.15\n' > not_a_number
    printf '4294967295\n0.1 2.05\n0.2 2.1\n' > huge_count
    printf -- '-1\n0.1 2.05\n' > negative_count
    printf '99999999999999999999999\n0.1 2.05\n' > overflowing_count
    printf '3\n0.1 2.05\n0.2 2.1\n' > last_point_missing
    printf '3\nnan 2.05\n0.2 inf\n0.3 -inf\n' > nonfinite_coordinates
    printf '3\n1e999 2.05\n0.2 2.1\n0.3 2.15\n' > out_of_range_value

    # The count's failure is fixed behaviour: an empty scan, status 0.
    full_stdout "stdout on a full disk" good
    full_stdout "help on a full disk" nothing --help
    accepted "empty input" empty "$too_much"
    accepted "count not a number" not_a_count "$too_much"
    # Options are ignored.
    accepted "unknown option" good "$result" --bogus
    # Values scanf reads as doubles are points like any other.
    accepted "NaN and infinite coordinates" nonfinite_coordinates "$too_much|$result"
    accepted "coordinate out of range" out_of_range_value "$too_much|$result"
    rejected 1 "truncated point list" truncated
    rejected 1 "coordinate not a number" not_a_number
    rejected 1 "last point missing" last_point_missing
    rejected 1 "huge count" huge_count
    rejected 1 "negative count" negative_count
    rejected 1 "count beyond unsigned" overflowing_count
    ;;

  strider_soak)
    rejected 2 "unknown option" nothing --bogus
    rejected 2 "stray argument" nothing 100
    rejected 2 "missing value" nothing --updates
    rejected 2 "empty value" nothing --updates ""
    rejected 2 "not a number" nothing --updates many
    rejected 2 "truncated number" nothing --updates 12x
    rejected 2 "negative count" nothing --updates -5
    rejected 2 "zero updates" nothing --updates 0
    rejected 2 "huge count" nothing --updates 99999999999999999999999
    rejected 2 "zero interval" nothing --updates 10 --interval 0
    rejected 2 "people not a number" nothing --people nan
    rejected 2 "people infinite" nothing --people inf
    rejected 2 "people negative" nothing --people -3
    accepted "short run" nothing 'resident memory|too short' --updates 50
    full_stdout "stdout on a full disk" nothing --updates 50
    ;;

  strider_stress)
    rejected 2 "no arguments" nothing
    rejected 2 "unknown case" nothing sitting 10
    rejected 2 "not a number" nothing spread many
    rejected 2 "zero detections" nothing spread 0
    rejected 2 "negative count" nothing spread -5
    rejected 2 "too many detections" nothing spread 99999999999
    rejected 2 "huge count" nothing spread 99999999999999999999999
    rejected 2 "unknown option" nothing spread 10 --bogus 5
    rejected 2 "memory bound not a number" nothing spread 10 --max-rss-mib lots
    rejected 2 "memory bound without a value" nothing spread 10 --max-rss-mib
    accepted "small run" nothing 'peak resident memory' standing 10
    accepted "small joint run" nothing 'peak resident memory' standing 10 --joint
    ;;

  strider_track)
    printf 'time,x,y\n0.0,1.0,2.0\n0.4,,\n0.8,1.1,2.1\n' > good.csv
    printf 'a,b,c\n0.0,1.0,2.0\n' > wrong_header.csv
    printf '0.0,1.0,2.0\n' > no_header.csv
    printf 'time,x,y\n0.0,1.0,2.0\n0.4,1.0\n' > truncated.csv
    printf 'time,x,y\n0.0,1.0,2.0\n0.4,one,2.0\n' > not_a_number.csv
    printf 'time,x,y\n0.0,nan,2.0\n' > nan.csv
    printf 'time,x,y\n0.0,1e999,2.0\n' > out_of_range.csv
    printf 'time,x,y\n0.8,1.0,2.0\n0.4,1.0,2.0\n' > time_back.csv
    printf 'time,x,y,type\n0.0,1.0,2.0,99999999999999999999\n' > huge_type.csv
    printf 'time,x,y\n1e300,1.0,2.0\n' > huge_time.csv
    printf 'time,x,y\n0.0,1.0,\n' > half_empty.csv
    head -c 3000 /dev/urandom > garbage.csv
    printf 'laser_Pd=0.8\nno_such_parameter=1\n' > bad_params.txt
    printf 'laser_Pd=high\n' > bad_value_params.txt
    printf 'time,id,x,y\n0.0,1,1.0\n' > bad_truth.csv
    mkdir -p a_directory

    accepted "good input" nothing '^time,id,x,y' good.csv
    full_stdout "stdout on a full disk" nothing good.csv
    full_stdout "help on a full disk" nothing --help
    rejected 2 "no arguments" nothing
    rejected 2 "unknown option" nothing --bogus good.csv
    rejected 2 "missing file" nothing no_such_file.csv
    rejected 2 "directory as input" nothing a_directory
    rejected 2 "two inputs" nothing good.csv good.csv
    rejected 2 "empty file" nothing empty
    rejected 2 "wrong header" nothing wrong_header.csv
    rejected 2 "no header" nothing no_header.csv
    rejected 2 "truncated row" nothing truncated.csv
    rejected 2 "not a number" nothing not_a_number.csv
    rejected 2 "NaN coordinate" nothing nan.csv
    rejected 2 "number out of range" nothing out_of_range.csv
    rejected 2 "time going back" nothing time_back.csv
    rejected 2 "huge type" nothing huge_type.csv
    rejected 2 "x without y" nothing half_empty.csv
    rejected 2 "random bytes" nothing garbage.csv
    rejected 2 "unknown parameter" nothing --set no_such_parameter=1 good.csv
    rejected 2 "parameter not a number" nothing --set laser_Pd=high good.csv
    rejected 2 "parameter without value" nothing --set laser_Pd good.csv
    # Values that would keep tracks alive for ever, or make probabilities infinite.
    for setting in threshold_no_deteccion=0 laser_beta_no_detection=1 laser_beta_no_detection=1.5 \
        laser_Pd=1.01 threshold_distance=-1 motion_observation_var=-0.01 motion_accel_noise=-1; do
      rejected 2 "out of range: $setting" nothing --set "$setting" good.csv
      grep -q "${setting%%=*}: .* is out of range [[(]" err.txt || fail "out of range: $setting" "message names no range"
    done
    rejected 2 "both betas 0" nothing --set laser_beta_ft=0 --set laser_beta_nt=0 good.csv
    printf 'laser_beta_ft=0\nlaser_beta_nt=0\n' > betas_zero.txt
    rejected 2 "both betas 0 in a parameter file" nothing --params betas_zero.txt good.csv
    rejected 2 "option without value" nothing good.csv --set
    rejected 2 "missing parameter file" nothing --params no_such_params.txt good.csv
    rejected 2 "unknown name in parameter file" nothing --params bad_params.txt good.csv
    rejected 2 "bad value in parameter file" nothing --params bad_value_params.txt good.csv
    rejected 2 "missing truth file" nothing --plot p.svg --truth no_such_truth.csv good.csv
    rejected 2 "truncated truth row" nothing --plot p.svg --truth bad_truth.csv good.csv
    absent "truncated truth row" p.svg
    rejected 2 "output without a name" nothing good.csv -o
    rejected 2 "output into a missing directory" nothing -o no_such_dir/out.csv good.csv
    rejected 2 "bad input with an output file" nothing -o out.csv not_a_number.csv
    absent "bad input with an output file" out.csv
    { printf 'time,x,y\n0,'; head -c 10000000 /dev/zero | tr '\0' 7; printf ',1\n'; } > big_field.csv
    rejected 2 "endless input" nothing /dev/zero
    rejected 2 "10 MB field" nothing big_field.csv
    rejected 2 "endless parameter file" nothing --params /dev/zero good.csv
    rejected 2 "endless truth" nothing --truth /dev/zero --plot p.svg good.csv
    absent "endless truth" p.svg
    rejected 2 "directory as parameter file" nothing --params a_directory good.csv
    # Outputs that are not regular files are written in place, never replaced.
    ln -sf /dev/stdout to_stdout
    accepted "output through a link to stdout" nothing '^time,id,x,y' -o to_stdout good.csv
    [ -L to_stdout ] || fail "output through a link to stdout" "the link was replaced"
    rejected 2 "output is a directory" nothing -o a_directory good.csv
    rejected 2 "plot is a directory" nothing --plot a_directory good.csv
    rejected 2 "two outputs, one file" nothing -o same.csv --plot ./same.csv good.csv
    absent "two outputs, one file" same.csv
    cp good.csv keep.csv
    rejected 2 "output over the input" nothing -o keep.csv keep.csv
    cmp -s good.csv keep.csv || fail "output over the input" "the input was changed"
    rejected 2 "output over the truth" nothing --truth keep.csv --plot keep.csv good.csv
    cmp -s good.csv keep.csv || fail "output over the truth" "the truth was changed"
    # A time this large has no millisecond frame; either reading it or not is sound.
    run "huge time" nothing huge_time.csv
    sound "huge time"
    ;;

  strider_eval)
    printf '0 1 1.0 2.0\n10 1 1.5 2.0\n20 1 2.0 2.0\n' > ucy.txt
    printf '0 1 1.0 2.0\n10 1 1.5\n' > truncated.txt
    printf '0 1 1.0 two\n' > not_a_number.txt
    printf '0 1 1.0 2.0 5\n' > wrong_columns.txt
    printf '0 1.5 1.0 2.0\n' > fractional_id.txt
    printf '0 1 1.0 2.0\n10 1 1.5 2.0\n1e9 1 2.0 2.0\n' > huge_span.txt
    printf '0 1 1.0 2.0\n1e300 1 1.5 2.0\n' > huger_span.txt
    printf 'time,id,x,y\n0.0,1,1.0,2.0\n' > gt.csv
    printf 'time,id,x,y\n0.0,1,1.0\n' > truncated_gt.csv
    head -c 3000 /dev/urandom > garbage.txt

    accepted "good input" nothing 'MOTA|mota' ucy.txt
    full_stdout "stdout on a full disk" nothing ucy.txt
    full_stdout "score: stdout on a full disk" nothing score gt.csv gt.csv
    rejected 2 "no arguments" nothing
    rejected 2 "unknown option" nothing --bogus ucy.txt
    rejected 2 "missing file" nothing no_such_file.txt
    rejected 2 "empty file" nothing empty
    rejected 2 "truncated row" nothing truncated.txt
    rejected 2 "not a number" nothing not_a_number.txt
    rejected 2 "wrong column count" nothing wrong_columns.txt
    rejected 2 "fractional id" nothing fractional_id.txt
    rejected 2 "random bytes" nothing garbage.txt
    rejected 2 "option without value" nothing ucy.txt --pd
    rejected 2 "option not a number" nothing --pd high ucy.txt
    rejected 2 "probability above 1" nothing --pd 2 ucy.txt
    rejected 2 "negative noise" nothing --sigma -1 ucy.txt
    rejected 2 "huge clutter" nothing --clutter 1e12 ucy.txt
    rejected 2 "negative seed" nothing --seed -1 ucy.txt
    rejected 2 "zero threshold" nothing --threshold 0 ucy.txt
    rejected 2 "unknown parameter" nothing --set no_such_parameter=1 ucy.txt
    for command in "" simulate search score; do
      case $command in
        simulate) files="ucy.txt d.csv g.csv" ;; search) files="found.txt" ;; score) files="gt.csv gt.csv" ;; *) files=ucy.txt ;;
      esac
      # shellcheck disable=SC2086
      rejected 2 "${command:-evaluate}: track removal off" nothing $command --set threshold_no_deteccion=0 $files
      # shellcheck disable=SC2086
      rejected 2 "${command:-evaluate}: both betas 0" nothing $command --set laser_beta_ft=0 --set laser_beta_nt=0 $files
    done
    absent "search: track removal off" found.txt
    absent "simulate: track removal off" d.csv
    rejected 2 "missing parameter file" nothing --params no_such_params.txt ucy.txt
    # Spans or steps that would take more scans than memory holds.
    rejected 2 "frame span of a billion" nothing huge_span.txt
    # Two rows one frame step apart, however large the numbers: a short sequence.
    run "frame numbers near 1e300" nothing huger_span.txt
    sound "frame numbers near 1e300"
    rejected 2 "step of a nanosecond" nothing --step 1e-9 ucy.txt
    # 3 KB: a hundred persons each present over a million scans at 0.1 s.
    awk 'BEGIN { print "0 1 1.0 2.0"; print "10 1 1.5 2.0";
                 for (p = 2; p <= 100; p++) { printf "0 %d %d.0 2.0\n", p, p; printf "2500000 %d %d.5 2.0\n", p, p } }' > wide.txt
    rejected 2 "persons times scans beyond the bound" nothing --step 0.1 wide.txt
    rejected 2 "simulate: persons times scans beyond the bound" nothing --step 0.1 simulate wide.txt d.csv g.csv
    absent "simulate: persons times scans beyond the bound" d.csv
    mkdir -p a_directory
    rejected 2 "endless trajectories" nothing /dev/zero
    rejected 2 "directory as trajectories" nothing a_directory
    rejected 2 "score: endless truth" nothing score /dev/zero gt.csv
    rejected 2 "score: endless tracks" nothing score gt.csv /dev/zero
    rejected 2 "score: directory as tracks" nothing score gt.csv a_directory
    # Twenty thousand identities on each side, each near one other for a frame: memory must
    # follow the pairs that come close, not identities squared (6.4 GB).
    awk 'BEGIN { print "time,id,x,y"; for (i = 0; i < 20000; i++) printf "%d,%d,%d,0\n", i, i, i % 100 }' > many_gt.csv
    awk 'BEGIN { print "time,id,x,y"; for (i = 0; i < 20000; i++) printf "%d,%d,%d.1,0\n", i, i + 7, i % 100 }' > many_tracks.csv
    accepted "score: 20000 + 20000 identities" nothing 'many_tracks.csv +1\.000' score many_gt.csv many_tracks.csv
    # Ten thousand objects and tracks in one frame: the per-frame matching too keeps only
    # the close pairs (3.1 GB before).
    awk 'BEGIN { print "time,id,x,y"; for (i = 0; i < 10000; i++) printf "0,%d,%d,0\n", i, i }' > frame_gt.csv
    awk 'BEGIN { print "time,id,x,y"; for (i = 0; i < 10000; i++) printf "0,%d,%d.1,0\n", i, i }' > frame_tracks.csv
    accepted "score: one frame of 10000 + 10000" nothing 'frame_tracks.csv +1\.000' score frame_gt.csv frame_tracks.csv
    rejected 2 "score: one file" nothing score gt.csv
    rejected 2 "score: missing file" nothing score gt.csv no_such_tracks.csv
    rejected 2 "score: truncated row" nothing score gt.csv truncated_gt.csv
    rejected 2 "simulate: missing outputs" nothing simulate ucy.txt
    rejected 2 "simulate: output into a missing directory" nothing simulate ucy.txt no_dir/d.csv no_dir/g.csv
    rejected 2 "simulate: bad input" nothing simulate not_a_number.txt d.csv g.csv
    absent "simulate: bad input" d.csv
    absent "simulate: bad input" g.csv
    rejected 2 "simulate: both outputs one file" nothing simulate ucy.txt d.csv d.csv
    absent "simulate: both outputs one file" d.csv
    rejected 2 "simulate: output over the input" nothing simulate ucy.txt ucy.txt g.csv
    absent "simulate: output over the input" g.csv
    echo old > d.csv
    rejected 2 "simulate: second output fails" nothing simulate ucy.txt d.csv /dev/full
    [ "$(cat d.csv)" = old ] || fail "simulate: second output fails" "the first output was replaced"
    rm -f d.csv
    rejected 2 "plot over the input" nothing --plot ucy.txt ucy.txt
    ;;

  strider_demo)
    full_stdout "stdout on a full disk" nothing
    full_stdout "help on a full disk" nothing --help
    ;;

  *)
    echo "no bad-input table for $prog"
    exit 1
    ;;
esac

echo "$prog: $cases cases, $failures failed"
[ "$failures" -eq 0 ]
