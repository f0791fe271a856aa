#!/usr/bin/env bash
# setup.sh [run|test]: installs the Debian packages that are missing.
#   run   what building the libraries and tools and running the main job need;
#   test  that, plus what the whole test suite needs (default).
# As root it installs them; otherwise it uses sudo when available, or prints the command.
# When another apt or dpkg process holds the package lock, it waits, saying so, at most
# STRIDER_APT_LOCK_WAIT_S seconds (600), looking again every STRIDER_APT_LOCK_POLL_S (10).
set -euo pipefail

set_name=${1:-test}
run_packages=(cmake g++ make libeigen3-dev)
test_packages=(
  pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  valgrind clang clang-format libclang-rt-14-dev
  python3 python3-dev python3-numpy python3-matplotlib python3-pil pybind11-dev python3-pybind11
  libroscpp-dev libgeometry-msgs-dev libsensor-msgs-dev libvisualization-msgs-dev
  python3-rosmaster
  chromium  # the replay page's browser test
  libopencv-dev librosbag-dev librcpputils-dev librcutils-dev libament-index-cpp-dev
)
case $set_name in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: setup.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "packages: all ${#packages[@]} of the $set_name set installed"
  exit 0
fi

echo "packages: installing ${missing[*]} (a minute or a few, depending on the mirror)" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo > /dev/null; then
  sudo=(sudo)
else
  echo "Run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive

lock_wait_s=${STRIDER_APT_LOCK_WAIT_S:-600}
lock_poll_s=${STRIDER_APT_LOCK_POLL_S:-10}
# apt fails at once when another process holds its lock: retry, saying why, up to the bound.
apt() {
  local waited=0 log
  log=$(mktemp)
  while ! "${sudo[@]}" apt-get "$@" 2> "$log"; do
    if ! grep -q "Could not get lock\|Unable to acquire\|is another process using it" "$log"; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    if [ "$waited" -ge "$lock_wait_s" ]; then
      echo "packages: the apt lock is still held after $lock_wait_s s; giving up:" >&2
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    echo "packages: another apt or dpkg process holds the package lock; waiting ($waited s of at most $lock_wait_s s)" >&2
    sleep "$lock_poll_s"
    waited=$((waited + lock_poll_s))
  done
  rm -f "$log"
}
apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"
