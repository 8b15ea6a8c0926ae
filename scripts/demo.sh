#!/usr/bin/env bash
# The app against the simulated world. Without a display both run under Xvfb and a screenshot
# of the window goes to build/demo/. Ctrl-C stops both.
set -u
build=${1:-build/release}
mkdir -p build/demo
"$build/tools/devsim/devsim" &
devsim=$!
app_args=()
xvfb=()
if [ -z "${DISPLAY:-}" ]; then
  xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
  app_args=(--screenshot "$PWD/build/demo/window.png")
  echo "demo: no display, running under Xvfb; screenshot in build/demo/window.png"
fi
"${xvfb[@]}" "$build/src/app/porchlight" "${app_args[@]}" &
app=$!
stop() { kill "$app" "$devsim" 2>/dev/null; }
trap stop INT TERM
wait "$app"
kill "$devsim" 2>/dev/null
wait "$devsim" 2>/dev/null
