#!/usr/bin/env bash
# own-display ends with its command: a TERM (a test run's time-out) or an INT (Ctrl+C) sent to it
# reaches the command, own-display waits for it and ends with its status, and neither the command
# nor the display's server is left running.
# Usage: own_display_signal_test.sh OWN_DISPLAY
set -u
own_display=$1
work=$(mktemp -d /tmp/porchlight-own-display-signal.XXXXXX)
left=()
cleanup() {
  for pid in "${left[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Every process below $1, children first.
descendants() {
  local child
  for child in $(ps -e -o pid=,ppid= | awk -v parent="$1" '$2 == parent { print $1 }'); do
    echo "$child"
    descendants "$child"
  done
}

# Whether $1 runs (a zombie has ended: only its parent has not yet been told).
alive() {
  local state
  state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]
}

# Waits up to $2 seconds (two minutes unless given) for $1 to hold.
await() {
  for _ in $(seq $((${2:-120} * 10))); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

failed=0
for signal in TERM INT; do
  # As from a terminal: a command started beside a script ignores INT unless it is given back.
  # shellcheck disable=SC2016 # expanded by the inner shell
  env --default-signal=INT "$own_display" bash -c 'echo "$$" >"$1"; exec sleep 600' \
    _ "$work/$signal" &
  runner=$!
  await '[ -s "$work/$signal" ]' || { echo "own-display did not start its command"; exit 1; }
  mapfile -t below < <(descendants "$runner")
  left+=("${below[@]}")
  if [ "${#below[@]}" -lt 2 ]; then
    echo "expected the command and Xvfb below own-display, found: ${below[*]}"
    exit 1
  fi
  kill "-$signal" "$runner"
  if ! await '! alive "$runner"' 30; then
    echo "$signal: own-display still runs"
    kill -KILL "$runner" "${below[@]}" 2>/dev/null
    failed=1
  fi
  wait "$runner"
  status=$?
  number=$(kill -l "$signal")
  if [ "$status" != $((128 + number)) ]; then
    echo "$signal: own-display ended with $status, not its command's $((128 + number))"
    failed=1
  fi
  for pid in "${below[@]}"; do
    if alive "$pid"; then
      echo "$signal: left running: $(ps -o pid=,args= -p "$pid")"
      failed=1
    fi
  done
done
[ "$failed" = 0 ] && echo "own-display ended with its command at TERM and INT"
exit "$failed"
