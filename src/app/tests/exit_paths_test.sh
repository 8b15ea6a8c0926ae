#!/usr/bin/env bash
# The app ends cleanly with a live view running, whichever way it ends: its display goes away
# (the X server stops), SIGTERM, SIGINT, Quit (its window closed) or the user's log-out (SIGHUP
# with the display going away). Each case runs the app against the devsim program, signed in as
# the demo user, opens the front door's live view with a click and waits until the P2P link and
# the voice audio run; then it ends the app that way and expects exit status 0, no crash signal
# and no sanitizer report.
# The displays are the test's own: in a network and mount namespace of its own, with a tmpfs on
# /tmp/.X11-unix and no lock files, its Xvfb servers neither see nor touch the display of tests
# running beside it, and devsim serves on the configured ports without taking them from others.
# Usage: exit_paths_test.sh DEVSIM PORCHLIGHT SOURCE_DIR
set -u
if [ -z "${EXIT_PATHS_TEST_OWN_WORLD:-}" ]; then
  EXIT_PATHS_TEST_OWN_WORLD=1 exec unshare -rnm "$0" "$@"
fi
ip link set lo up
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || exit 1
devsim=$1 app=$2 source=$3
work=$(mktemp -d /tmp/porchlight-exit.XXXXXX)
export PORCHLIGHT_HOME="$work/home"
unset PORCHLIGHT_CONFIG
# Not the leak check: the display-lost end leaves Qt's objects in place, as exit() from its
# main loop does, and the GL driver's state is found after the display closed unloaded it (no
# suppression can name a module no longer there). Every other address report stays.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
running=()
cleanup() {
  for pid in "${running[@]}"; do kill -9 "$pid" 2>/dev/null; done
  for pid in "${running[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
"$devsim" >"$work/devsim.log" 2>&1 &
running+=("$!")
(cd "$source" && scripts/store-demo-session.sh) || {
  echo "no demo session"
  exit 1
}

# Waits up to `seconds` for `pattern` in the case's app log.
await_log() {
  local pattern=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    grep -q -- "$pattern" "$log" && return 0
    sleep 0.1
  done
  return 1
}

# The app's visible window on `display`, if it shows one.
app_window() { DISPLAY=$display xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1; }

failed=0
# One case, named for how the app is ended.
run_case() {
  local name=$1
  log="$work/$name.log"
  : >"$work/display"
  Xvfb -displayfd 3 -nolock -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb-$name.log" 2>&1 &
  local xvfb=$!
  running+=("$xvfb")
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  display=":$(cat "$work/display")"
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$app" >"$log" 2>&1 &
  app_pid=$!
  running+=("$app_pid")
  # The first row's picture opens the front door's live view, once the list shows it.
  local opened=0 window=""
  for _ in $(seq 60); do
    window=$(app_window)
    [ -n "$window" ] && DISPLAY=$display xdotool mousemove --window "$window" 187 200 click 1
    await_log 'POSITION 0 -> 1' 2 && opened=1 && break
  done
  if [ "$opened" = 0 ] || ! await_log 'POSITION 5 -> 6' 120 ||
    ! await_log 'voice audio on the sound server' 30; then
    echo "$name: the live view did not run with its sound"
    tail -n 40 "$log"
    failed=1
    kill -9 "$app_pid" "$xvfb" 2>/dev/null
    wait "$app_pid" "$xvfb" 2>/dev/null
    return
  fi
  case $name in
    display-lost) kill "$xvfb" ;;
    sigterm) kill -TERM "$app_pid" ;;
    sigint) kill -INT "$app_pid" ;;
    quit) DISPLAY=$display "$source/src/app/tests/close_window.py" "$(app_window)" ;;
    log-out) kill -HUP "$app_pid" && kill "$xvfb" ;;
  esac
  local ended=0
  for _ in $(seq 1200); do
    kill -0 "$app_pid" 2>/dev/null || { ended=1 && break; }
    sleep 0.1
  done
  [ "$ended" = 1 ] || kill -9 "$app_pid"
  wait "$app_pid"
  local got=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  local wrong=0
  [ "$ended" = 1 ] || { echo "$name: the app did not end" && wrong=1; }
  [ "$got" = 0 ] || { echo "$name: the app ended with status $got" && wrong=1; }
  grep -Eq 'Sanitizer|runtime error:' "$log" && { echo "$name: a sanitizer reported" && wrong=1; }
  if [ "$wrong" = 1 ]; then
    failed=1
    grep -E -A40 'Sanitizer|runtime error:' "$log" | head -n 80
    tail -n 20 "$log"
  fi
}

for name in display-lost sigterm sigint quit log-out; do run_case "$name"; done
exit "$failed"
