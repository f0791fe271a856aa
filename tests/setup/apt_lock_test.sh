#!/usr/bin/env bash
# apt_lock_test.sh SETUP_SH: setup.sh waits for a held apt lock with a message and goes on
# once it is free, and gives up after its bound. apt-get, dpkg-query and sudo are stand-ins.
set -uo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Every package missing, so setup.sh goes to apt-get.
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
# apt-get fails with apt's lock message while $work/held_for counts down.
cat > "$work/bin/apt-get" <<'FAKE'
#!/bin/sh
n=$(cat "$LOCK_STATE")
if [ "$n" -gt 0 ]; then
  echo $((n - 1)) > "$LOCK_STATE"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
echo "apt-get $*" >> "$LOCK_LOG"
FAKE
chmod +x "$work/bin/"*
run() {  # run HELD_TIMES WAIT_S: status of setup.sh, its stderr in $work/err
  echo "$1" > "$work/state"
  : > "$work/log"
  PATH="$work/bin:$PATH" LOCK_STATE=$work/state LOCK_LOG=$work/log STRIDER_APT_LOCK_POLL_S=1 \
    STRIDER_APT_LOCK_WAIT_S=$2 bash "$setup" run > /dev/null 2> "$work/err"
}
fail() { echo "$1"; cat "$work/err"; exit 1; }

run 2 10 || fail "setup.sh failed although the lock was freed"
[ "$(grep -c 'holds the package lock; waiting' "$work/err")" -eq 2 ] || fail "expected two waiting messages"
grep -q "apt-get install" "$work/log" || fail "did not install once the lock was free"

run 100 2 && fail "setup.sh succeeded although the lock stayed held"
grep -q "still held after 2 s; giving up" "$work/err" || fail "no message on giving up"
grep -q "apt-get" "$work/log" && fail "installed although the lock stayed held"
echo "apt lock: waits with a message, bounded"
