# Sourced by the scripts: phase headers with an estimate, the time each phase took, and
# a progress line every half minute while a long command writes to its log.

phase_started=$SECONDS

# phase "WHAT" "ESTIMATE": starts a phase, ending the previous one.
phase() {
  echo
  echo "=== $1 (usually $2)"
  phase_started=$SECONDS
}

# phase_done: the time the current phase took.
phase_done() {
  echo "    took $(elapsed $((SECONDS - phase_started)))"
}

elapsed() {
  if [ "$1" -ge 60 ]; then echo "$(($1 / 60)) min $(($1 % 60)) s"; else echo "$1 s"; fi
}

# logged LOG COMMAND...: runs COMMAND with its output appended to LOG; every 30 s says it is
# still running, with the build's latest percentage when there is one. Returns its status.
progress_period_s=30
logged() {
  local log=$1 start=$SECONDS pid status percent
  shift
  "$@" >> "$log" 2>&1 &
  pid=$!
  while ! wait_for "$pid" "$progress_period_s"; do
    percent=$(grep -o '^\[ *[0-9]*%\]' "$log" 2> /dev/null | tail -1 | tr -d '[] ')
    echo "    ... $(elapsed $((SECONDS - start)))${percent:+, $percent built} (log: $log)"
  done
  wait "$pid"
  status=$?
  return $status
}

# wait_for PID SECONDS: true once PID has ended, false when SECONDS pass first.
wait_for() {
  local i
  for ((i = 0; i < $2; ++i)); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 1
  done
  ! kill -0 "$1" 2> /dev/null
}
