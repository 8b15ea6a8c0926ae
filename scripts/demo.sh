#!/usr/bin/env bash
# The app against the simulated world. On a display both run until the window closes (Ctrl-C
# stops both). Without a display the demo walks through the live view on Xvfb with a sound
# server (scripts/test-env.sh), in a home of its own under build/demo/, signed in as the demo
# user: it clicks and types as a user would (xdotool) to open the doorbell, watch, talk,
# record, turn the window to landscape and back, and go back to the list, saving a screenshot
# of each step in build/demo/ and checking what it can (the recording is an MP4 with picture
# and sound). It fails when a step fails.
set -u
if [ "${1:-}" = "--walk" ]; then
  walk=1
  build=${2:-build/release}
else
  walk=0
  build=${1:-build/release}
fi
if [ "$walk" = 0 ] && [ -z "${DISPLAY:-}" ]; then
  echo "demo: no display, walking through the live view under Xvfb; screenshots in build/demo/"
  exec scripts/test-env.sh "$0" --walk "$build"
fi

mkdir -p build/demo
if [ "$walk" = 1 ]; then
  export PORCHLIGHT_HOME="$PWD/build/demo/home"
  rm -rf "$PORCHLIGHT_HOME" build/demo/*.png
fi
# Adding a doorbell: the simulated Wi-Fi networks the app can join in its settings window, and
# the new doorbell's hotspot page on this machine.
if [ -z "${PORCHLIGHT_CONFIG:-}" ]; then
  export PORCHLIGHT_CONFIG="$PWD/build/demo/config.json"
  cat > "$PORCHLIGHT_CONFIG" <<'JSON'
{"onboarding.simulatedNetworks": "Porchlight home,Bellkora-0A1B",
 "onboarding.hotspotHost": "127.0.0.1", "onboarding.hotspotPort": "8080",
 "onboarding.homeSsid": "Porchlight home", "onboarding.homePassword": "porchlight"}
JSON
  echo "demo: to add a doorbell, join \"Bellkora-0A1B\" in the set-up's settings window, then \"Porchlight home\" with password \"porchlight\""
fi
# DEVSIM_ARGS passes switches on, as "--press-every 60" for a doorbell pressed every minute.
# shellcheck disable=SC2086
"$build/tools/devsim/devsim" ${DEVSIM_ARGS:-} >build/demo/devsim.log 2>&1 &
devsim=$!
if [ "$walk" = 1 ] && ! scripts/store-demo-session.sh; then
  echo "demo: could not sign in to the simulated cloud"
  kill "$devsim"
  exit 1
fi
if [ "$walk" = 1 ]; then
  "$build/src/app/porchlight" >build/demo/app.log 2>&1 &
else
  "$build/src/app/porchlight" 2>build/demo/app.log &
fi
app=$!
# The app ends before the display it draws on goes with test-env.sh.
stop() {
  kill "$app" "$devsim" 2>/dev/null
  wait "$app" "$devsim" 2>/dev/null
}
trap stop INT TERM EXIT

if [ "$walk" = 0 ]; then
  wait "$app"
  exit 0
fi

failed=0
step=0
fail() {
  echo "demo: FAILED: $*"
  failed=1
}
# The app's window. Qt makes it anew when the first OpenGL view goes into it, so it is looked
# up for every action.
window() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n1; }
for _ in $(seq 100); do
  [ -n "$(window)" ] && break
  sleep 0.1
done
[ -n "$(window)" ] || { fail "the app's window did not show"; exit 1; }
geometry() { xdotool getwindowgeometry --shell "$(window)"; }
width() { geometry | sed -n 's/^WIDTH=//p'; }

# A screenshot of the window as the step left it, after `seconds`: the screen's pixels in the
# window's place (the picture is drawn with OpenGL, which a grab of the window alone misses).
shot() {
  local seconds=$1 name=$2
  sleep "$seconds"
  step=$((step + 1))
  local X Y WIDTH HEIGHT
  eval "$(geometry | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
    "build/demo/$(printf %02d "$step")-$name.png"
  echo "demo: $step $name"
}
# A click at x, y in the window (points; it is 375 x 667 upright).
click() { xdotool mousemove --window "$(window)" "$1" "$2" click 1; }
recordings() { find "$PORCHLIGHT_HOME" -path '*recVideo/*.mp4' 2>/dev/null | sort; }

shot 3 list
click 187 200 # the first row's picture: the front door
shot 6 watch
click 312 384 # talk
shot 3 talk
click 312 384 # talk off
before=$(recordings)
click 62 384 # record
shot 6 record
click 62 384 # record off
sleep 1
made=$(comm -13 <(echo "$before") <(recordings))
if [ -z "$made" ]; then
  fail "no recording"
else
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$made" | sort | tr '\n' ' ')
  [ "$streams" = "aac h264 " ] || fail "the recording holds: $streams"
fi
xdotool windowfocus --sync "$(window)"
xdotool key ctrl+Left
shot 2 landscape
[ "$(width)" = 667 ] || fail "the window did not turn"
xdotool key ctrl+Up
shot 2 portrait
[ "$(width)" = 375 ] || fail "the window did not turn back"
click 25 42 # back
shot 2 back
exit "$failed"
