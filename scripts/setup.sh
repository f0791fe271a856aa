#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
# As root it installs them; otherwise it uses sudo when available, or prints the command.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libeigen3-dev libgtest-dev libgmock-dev libbenchmark-dev
  valgrind clang clang-format libclang-rt-14-dev
  python3 python3-dev python3-numpy python3-matplotlib pybind11-dev python3-pybind11
  libroscpp-dev libgeometry-msgs-dev libsensor-msgs-dev libvisualization-msgs-dev
  python3-rosmaster
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo > /dev/null; then
  sudo=(sudo)
else
  echo "Run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
