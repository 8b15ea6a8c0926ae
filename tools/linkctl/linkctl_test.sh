#!/usr/bin/env bash
# linkctl against the devsim program's relay refusing every registration as another relay does
# (10002 with a 16-byte body), with P2P servers that cannot be used, so that linkctl leaves at
# once: every run must still print the refusal it read. In a network of its own where one can
# be made, since devsim serves on the configured ports.
# Usage: linkctl_test.sh DEVSIM LINKCTL [RUNS]
set -u
if [ -z "${LINKCTL_TEST_OWN_NETWORK:-}" ] && unshare -rn true 2>/dev/null; then
  LINKCTL_TEST_OWN_NETWORK=1 exec unshare -rn "$0" "$@"
fi
[ -n "${LINKCTL_TEST_OWN_NETWORK:-}" ] && ip link set lo up
devsim=$1 linkctl=$2 runs=${3:-15}
work=$(mktemp -d /tmp/porchlight-linkctl.XXXXXX)
export PORCHLIGHT_HOME="$work/home"
unset PORCHLIGHT_CONFIG DISPLAY
"$devsim" --refuse-registration --refuse-as-busy >"$work/devsim.log" 2>&1 &
world=$!
trap 'kill $world 2>/dev/null; wait $world 2>/dev/null; rm -rf "$work"' EXIT
echo '{"rendezvous1":"unusable.invalid:9729","rendezvous2":"unusable.invalid:9729"}' \
  >"$work/linkctl.json"
ready() { grep -q "^devices " "$work/devsim.log"; }  # its last line, once switched
for _ in $(seq 300); do
  ready && break
  sleep 0.2
done
ready || {
  echo "devsim did not start"
  cat "$work/devsim.log"
  exit 1
}
failed=0
for run in $(seq "$runs"); do
  PORCHLIGHT_CONFIG="$work/linkctl.json" "$linkctl" --uid PLCAM000000000000001 --token any \
    >"$work/out.log" 2>"$work/err.log"
  if ! grep -q "relay registration reply 10002, 16" "$work/err.log" ||
    ! grep -q "relay: event -5$" "$work/out.log"; then  # the P2P library's print may share its line
    echo "run $run of $runs: the refusal was not reported"
    cat "$work/out.log"
    tail -n 20 "$work/err.log"
    failed=1
    break
  fi
done
exit "$failed"
