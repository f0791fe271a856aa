#!/usr/bin/env bash
# scan_to_tracks.sh BIN_DIR PARAMS_FILE [SCAN_TOPIC [LEGS_ARGS...]]
# From a laser scan to tracked people without roslaunch: starts BIN_DIR/strider_legs on
# SCAN_TOPIC (default scan) and BIN_DIR/strider_tracker with the NAME=VALUE settings of
# PARAMS_FILE (e.g. params/scan_0.1s.txt) as private parameters. Runs until either node
# exits or a signal arrives, then stops both by process id.
set -uo pipefail
bin=$1 params=$2 scan=${3:-scan}
shift $(($# < 3 ? $# : 3))

tracker_args=()
while IFS= read -r line; do
  line=${line%%#*}
  line=${line//[[:space:]]/}
  [ -n "$line" ] && tracker_args+=("_${line%%=*}:=${line#*=}")
done < "$params"

pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap 'stop; exit 130' INT TERM

"$bin/strider_legs" scan:="$scan" _temporal:=true "$@" &
pids+=("$!")
"$bin/strider_tracker" "${tracker_args[@]}" &
pids+=("$!")
wait -n
status=$?
stop
exit "$status"
