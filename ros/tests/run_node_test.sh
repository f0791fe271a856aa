#!/usr/bin/env bash
# run_node_test.sh NODE SCENARIO_CHECK MODE [NODE_ARGS...]
# Starts a private ROS master on a free loopback port, the node under test and the scenario
# checker, and stops all of them by process id on every exit path.
#
# run_node_test.sh --bad-param NODE 'EXPECTED_TEXT' NODE_ARGS...
# Starts the master and the node with a wrong parameter; passes when the node exits with a
# non-zero status and names the problem.
set -uo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/ros_node_test.XXXXXX")
pids=()
# Newest first: the checker and the node go before the master they talk to.
cleanup() {
  local pid i
  local order=()
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do order+=("${pids[i]}"); done
  for pid in "${order[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${order[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Keep logs and the master's state out of the user's ~/.ros.
export ROS_HOME="$work" ROS_LOG_DIR="$work/log" ROS_IP=127.0.0.1
unset ROS_HOSTNAME ROS_NAMESPACE

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The port can be taken between the probe and the master's bind: retry a few times.
start_master() {
  local attempt port pid
  for attempt in 1 2 3; do
    port=$(free_port) || return 1
    rosmaster --core -p "$port" > "$work/master.$attempt.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      if (exec 3<> "/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        export ROS_MASTER_URI="http://127.0.0.1:$port"
        return 0
      fi
      sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  echo "FAIL: rosmaster did not start; its last log:" >&2
  cat "$work/master.3.log" >&2
  return 1
}

command -v rosmaster > /dev/null || { echo "FAIL: rosmaster not found (Debian package python3-rosmaster)" >&2; exit 1; }
start_master || exit 1
echo "master at $ROS_MASTER_URI"

if [ "${1:-}" = "--bad-param" ]; then
  node=$2 expected=$3
  shift 3
  # In the background so that a signal reaches the trap at once.
  timeout 20 "$node" "$@" > "$work/node.log" 2>&1 &
  pids+=("$!")
  wait "$!"
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "FAIL: $(basename "$node") $* did not refuse to start (status $status)" >&2
    cat "$work/node.log" >&2
    exit 1
  fi
  if ! grep -qF -- "$expected" "$work/node.log"; then
    echo "FAIL: the message of $(basename "$node") $* does not mention '$expected':" >&2
    cat "$work/node.log" >&2
    exit 1
  fi
  echo "refused as expected: $(grep -F -- "$expected" "$work/node.log" | head -1)"
  exit 0
fi

node=$1 check=$2 mode=$3
shift 3
# Line-buffered, so that the log shown on failure is complete even after a SIGTERM.
stdbuf -oL -eL "$node" "$@" > "$work/node.log" 2>&1 &
pids+=("$!")

node_pid=$!
timeout 120 "$check" "$mode" &
pids+=("$!")
wait "$!"
status=$?
if ! kill -0 "$node_pid" 2>/dev/null; then
  echo "FAIL: $(basename "$node") exited during the test" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "--- $(basename "$node") log:" >&2
  cat "$work/node.log" >&2
fi
exit "$status"
