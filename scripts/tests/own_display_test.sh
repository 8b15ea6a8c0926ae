#!/usr/bin/env bash
# own-display keeps its display to itself. An X server started in another network namespace
# takes the first display number free there and, in a shared /tmp/.X11-unix, replaces the socket
# of that number with its own and removes it when it ends. Here such a server takes the number of
# own-display's display and ends; a client in a network namespace of its own, as every test
# program runs, must still reach own-display's display. The test's machine is a mount namespace
# with a tmpfs on /tmp/.X11-unix: no display outside the test is touched.
# Usage: own_display_test.sh OWN_DISPLAY
set -u
if [ -z "${OWN_DISPLAY_TEST_MACHINE:-}" ]; then
  unshare -rm true 2>/dev/null || {
    echo "no user and mount namespace here"
    exit 77
  }
  OWN_DISPLAY_TEST_MACHINE=1 exec unshare -rm "$0" "$@"
fi
own_display=$1
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || exit 1
work=$(mktemp -d /tmp/porchlight-own-display-test.XXXXXX)
running=()
cleanup() {
  for pid in "${running[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${running[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to two minutes for the file.
await() {
  for _ in $(seq 1200); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# On own-display's display: tells its number, waits until the other server has come and gone,
# then connects from a network namespace of its own.
# shellcheck disable=SC2016 # expanded by the inner shell
"$own_display" bash -c '
  echo "${DISPLAY#:}" >"$1/display"
  for _ in $(seq 1200); do [ -e "$1/gone" ] && break; sleep 0.1; done
  unshare -rn xdpyinfo -display "$DISPLAY" >"$1/client.log" 2>&1
  echo $? >"$1/client"' _ "$work" &
running+=($!)
await "$work/display" || { echo "own-display gave no display"; exit 1; }
number=$(cat "$work/display")

socket=/tmp/.X11-unix/X$number
before=$(stat -c %i "$socket" 2>/dev/null)
unshare -rn Xvfb ":$number" -noreset -nolisten tcp >"$work/other.log" 2>&1 &
other=$!
running+=("$other")
# Its socket in place: a new one where there was none or own-display's.
now=$before
for _ in $(seq 1200); do
  now=$(stat -c %i "$socket" 2>/dev/null) && [ "$now" != "$before" ] && break
  sleep 0.1
done
[ "$now" != "$before" ] || { echo "the other server did not start"; cat "$work/other.log"; exit 1; }
kill "$other"
wait "$other"
touch "$work/gone"

await "$work/client" || { echo "the client did not end"; exit 1; }
if [ "$(cat "$work/client")" != 0 ]; then
  echo "own-display's display :$number was lost to the other server:"
  cat "$work/client.log"
  exit 1
fi
echo "own-display's display :$number stayed its own"
