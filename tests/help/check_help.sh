#!/usr/bin/env bash
# check_help.sh PROGRAM...: each answers --help with its usage on stdout and status 0, at
# once, without reading its input or doing its work.
set -uo pipefail
failures=0
for program in "$@"; do
  name=$(basename "$program")
  out=$(timeout 20 "$program" --help < /dev/null 2> /tmp/help_err.$$)
  status=$?
  if [ "$status" -ne 0 ] || ! grep -qi "usage\|benchmark_filter" <<< "$out"; then
    echo "$name --help: status $status, stdout: ${out:0:200}, stderr: $(head -c 200 /tmp/help_err.$$)"
    failures=$((failures + 1))
  else
    echo "$name: ok"
  fi
done
rm -f /tmp/help_err.$$
exit $((failures > 0))
