#!/usr/bin/env bash
# livectl against the devsim program for a few seconds: the road's events, a phase line with
# the stream's picture, a snapshot and a clean end. In a network of its own where one can be
# made, since devsim serves on the configured ports.
# Usage: livectl_test.sh DEVSIM LIVECTL SOURCE_DIR
set -u
if [ -z "${LIVECTL_TEST_OWN_NETWORK:-}" ] && unshare -rn true 2>/dev/null; then
  LIVECTL_TEST_OWN_NETWORK=1 exec unshare -rn "$0" "$@"
fi
[ -n "${LIVECTL_TEST_OWN_NETWORK:-}" ] && ip link set lo up
devsim=$1 livectl=$2 source=$3
work=$(mktemp -d /tmp/porchlight-livectl.XXXXXX)
export PORCHLIGHT_HOME="$work/home"
unset PORCHLIGHT_CONFIG DISPLAY
"$devsim" >"$work/devsim.log" 2>&1 &
world=$!
trap 'kill $world 2>/dev/null; wait $world 2>/dev/null; rm -rf "$work"' EXIT
(cd "$source" && scripts/store-demo-session.sh) || {
  echo "no demo session"
  exit 1
}
"$livectl" --seconds 6 --snapshot "$work/picture.png" >"$work/out.log" 2>"$work/err.log"
status=$?
failed=0
expect() {
  grep -Eq "$1" "$work/out.log" || {
    echo "livectl printed no line like: $1"
    failed=1
  }
}
expect 'relay registered$'  # the P2P library's own print may share its line
expect '^battery: [0-9]+$'
expect '^P2P connected$'
expect '^t=[0-9]+s phase 6 link (local|public|relay) fps [0-9]+ picture 640x360 video [1-9][0-9]* B/s sound [0-9]+ B/s$'
expect "^snapshot saved to $work/picture.png\$"
[ "$status" = 0 ] || {
  echo "livectl exited with $status"
  failed=1
}
[ -s "$work/picture.png" ] || {
  echo "no snapshot file"
  failed=1
}
if [ "$failed" = 1 ]; then
  cat "$work/out.log"
  tail -n 40 "$work/err.log"
fi
exit "$failed"
