#!/usr/bin/env bash
# bad_input_test.sh PROGRAM PATH: runs PROGRAM (found at PATH) on each bad input of its
# table. A rejected input must give exactly one line on stderr, the program's error status
# and no crash, sanitizer report or hang; the line-fitting demo's fixed cases must give its
# "too much error" line and status 0.
set -u
prog=$1
exe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
cases=0

# run NAME STDIN_FILE ARGS...: leaves status, out and err.
run() {
  local name=$1 input=$2
  shift 2
  cases=$((cases + 1))
  timeout 60 "$exe" "$@" < "$input" > out.txt 2> err.txt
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
    printf '3\nnan 2.05\n0.2 inf\n0.3 -inf\n' > special_values
    printf '3\n1e999 2.05\n0.2 2.1\n0.3 2.15\n' > out_of_range_value

    # The count's failure is fixed behaviour: an empty scan, status 0.
    accepted "empty input" empty "$too_much"
    accepted "count not a number" not_a_count "$too_much"
    # Options are ignored.
    accepted "unknown option" good "$result" --bogus
    # Values scanf reads as doubles are points like any other.
    accepted "NaN and infinite coordinates" special_values "$too_much|$result"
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
    ;;

  *)
    echo "no bad-input table for $prog"
    exit 1
    ;;
esac

echo "$prog: $cases cases, $failures failed"
[ "$failures" -eq 0 ]
