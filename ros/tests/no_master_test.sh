#!/usr/bin/env bash
# no_master_test.sh NODE: without a reachable master the node says so on stderr at once and
# keeps waiting (it is stopped here by its process id).
set -euo pipefail
node=$1
work=$(mktemp -d)
trap 'kill "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
# Port 9 (discard) on the loopback: nothing listens there.
ROS_MASTER_URI=http://127.0.0.1:9 ROS_HOME=$work "$node" 2> "$work/err" > /dev/null &
pid=$!
for _ in $(seq 50); do
  grep -q "no ROS master at http://127.0.0.1:9" "$work/err" && break
  sleep 0.1
done
grep -q "no ROS master at http://127.0.0.1:9" "$work/err" || { echo "no message:"; cat "$work/err"; exit 1; }
kill -0 "$pid" || { echo "the node did not wait for the master"; exit 1; }
