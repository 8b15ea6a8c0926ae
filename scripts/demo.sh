#!/usr/bin/env bash
# The app against the simulated world. Without a display both run under Xvfb in a home of their
# own under build/demo/, signed in as the demo user (as after an earlier sign-in), and a
# screenshot of the window goes to build/demo/. Ctrl-C stops both.
set -u
build=${1:-build/release}
mkdir -p build/demo
app_args=()
xvfb=()
headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  export PORCHLIGHT_HOME="$PWD/build/demo/home"
  rm -rf "$PORCHLIGHT_HOME"
  xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
  app_args=(--screenshot "$PWD/build/demo/window.png")
  echo "demo: no display, running under Xvfb; screenshot in build/demo/window.png"
fi
"$build/tools/devsim/devsim" &
devsim=$!

if [ "$headless" = 1 ] && ! scripts/store-demo-session.sh; then
  echo "demo: could not sign in to the simulated cloud; the app starts signed out"
fi

"${xvfb[@]}" "$build/src/app/porchlight" "${app_args[@]}" &
app=$!
stop() { kill "$app" "$devsim" 2>/dev/null; }
trap stop INT TERM
wait "$app"
kill "$devsim" 2>/dev/null
wait "$devsim" 2>/dev/null
