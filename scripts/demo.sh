#!/usr/bin/env bash
# The app against the simulated world. On a display both run until the window closes (Ctrl-C
# stops both). Without a display the demo walks through the live view on Xvfb with a sound
# server (scripts/test-env.sh), in a home of its own under build/demo/, signed in as the demo
# user: it clicks and types as a user would (xdotool) to open the doorbell, watch, talk,
# record, turn the window to landscape and back, play yesterday's recordings from the history
# panel (scale the time line to the whole day, play, drag, close back to live), go back to
# the list and add the hotspot doorbell through the set-up screens and the simulated Wi-Fi
# settings, then the Bluetooth LE camera on the simulated radio, rename the front door and open
# its time zone screen, add a key to the garden gate lock and name it, open an event's snapshot
# and the library (Messages tab), open share groups, About, help and the user's information (Me
# tab), saving a screenshot of each step in build/demo/ and checking what it can (the
# recording is an MP4 with picture and sound; the app's log holds each request and reply; the
# picture, panel and list change in the screenshots). It fails when a step fails, and when the
# demo password or the front door's access token shows in the app's log.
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
echo "demo: a camera, CAM-0001, waits to be set up over Bluetooth LE on the simulated radio; it joins \"home\" with password \"secret\""
# DEVSIM_ARGS passes switches on, as "--press-every 60" for a doorbell pressed every minute.
# shellcheck disable=SC2086
"$build/tools/devsim/devsim" --ble-camera --ble-answer-delay 3000 ${DEVSIM_ARGS:-} >build/demo/devsim.log 2>&1 &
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

# The front door's recordings: the panel asks for today's list, the day arrow for yesterday's,
# the play button plays from the time line's cursor and a drag restarts a second after it ends;
# dragging the card down closes the panel and the live picture comes back. The app's log
# names each request it sends.
logged() { grep -c -- "$1" build/demo/app.log; }
# Waits until the app has logged `pattern` more than `count` times.
await_log() {
  local pattern=$1 count=$2
  for _ in $(seq 100); do
    [ "$(logged "$pattern")" -gt "$count" ] && return 0
    sleep 0.1
  done
  return 1
}
list_starts() { sed -n 's/^playback list from \([0-9]*\) to.*/\1/p' build/demo/app.log; }
# The share of pixels that differ (beyond a little noise) between two steps' screenshots in
# the area WxH+X+Y.
changed() {
  local a b
  a=$(echo build/demo/[0-9][0-9]-"$1".png)
  b=$(echo build/demo/[0-9][0-9]-"$2".png)
  compare -metric AE -fuzz 10% "$a[$3]" "$b[$3]" null: 2>&1
}
lists=$(logged '^playback list from')
click 187 643 # history playback
shot 2 playback
await_log '^playback list from' "$lists" || fail "the panel asked for no list"
today=$(list_starts | tail -n1)
lists=$(logged '^playback list from')

replies() { logged "^dealRevData len:[0-9]* type:$1 "; }
lists_done=$(replies 117)
click 121 344 # the previous day
shot 2 yesterday
await_log '^playback list from' "$lists" || fail "the day arrow asked for no list"
yesterday=$(list_starts | tail -n1)
[ -n "$today" ] && [ -n "$yesterday" ] && [ "$yesterday" -lt "$today" ] ||
  fail "the day arrow asked for $yesterday after $today"
await_log '^dealRevData len:[0-9]* type:117 ' "$lists_done" || fail "no list came for yesterday"
[ "$(changed playback yesterday 375x40+0+325)" -gt 0 ] || fail "the date did not change"
# Ctrl + wheel: the time line pinched in to the whole day, which 22 notches reach from the
# finest scale. The time line logs the scale each pinch left.
whole_days=$(logged '^time line scale: 86400 s across the screen')
xdotool mousemove --window "$(window)" 187 500 keydown ctrl
for _ in $(seq 25); do
  xdotool click 5
  sleep 0.02
done
xdotool keyup ctrl
await_log '^time line scale: 86400 s across the screen' "$whole_days" ||
  fail "the time line did not scale to the whole day: $(grep '^time line scale: ' build/demo/app.log | tail -n1)"
shot 1 whole-day

# What a play shows is told by the recorded instant of its first picture, which the app logs:
# the pictures themselves differ only in their clock digits (the device's test pattern is the
# same live and recorded), by more or fewer pixels as the time of day has it.
shown_at() { sed -n 's/^playback picture of play [0-9]* at \([0-9]*\).*/\1/p' build/demo/app.log | tail -n1; }
plays=$(logged '^start playback result 0')
started=$(replies 119)
pictures=$(logged '^playback picture of play ')
click 187 646 # play
shot 4 play
await_log '^start playback result 0' "$plays" || fail "play sent no request"
await_log '^dealRevData len:[0-9]* type:119 ' "$started" || fail "the device did not answer play"
await_log '^playback picture of play ' "$pictures" || fail "play showed no picture"
played=$(shown_at)
[ -n "$played" ] && [ -n "$yesterday" ] && [ -n "$today" ] && [ "$played" -ge "$yesterday" ] &&
  [ "$played" -lt "$today" ] || fail "no recording of yesterday showed: a picture of ${played:-none}"

stops=$(logged '^stop playback result 0')
plays=$(logged '^start playback result 0')
pictures=$(logged '^playback picture of play ')
xdotool mousemove --window "$(window)" 240 500 mousedown 1
for x in 220 200 180 160 140 120 100; do
  xdotool mousemove --window "$(window)" "$x" 500
  sleep 0.05
done
xdotool mouseup 1 # the time line dragged on by some hours
await_log '^stop playback result 0' "$stops" || fail "the drag did not stop playback"
await_log '^start playback result 0' "$plays" || fail "playback did not restart after the drag"
await_log '^playback picture of play ' "$pictures" || fail "the restarted play showed no picture"
shot 3 drag
dragged=$(shown_at)
[ -n "$dragged" ] && [ -n "$played" ] && [ "$dragged" -gt $((played + 3600000000)) ] ||
  fail "the picture did not move on by hours: ${dragged:-none} after ${played:-none}"

stops=$(logged '^stop playback result 0')
live=$(replies 22)
xdotool mousemove --window "$(window)" 187 312 mousedown 1
for y in 360 420 480 540 600; do
  xdotool mousemove --window "$(window)" 187 "$y"
  sleep 0.05
done
xdotool mouseup 1 # the card dragged down
await_log '^stop playback result 0' "$stops" || fail "closing did not stop playback"
await_log '^dealRevData len:[0-9]* type:22 ' "$live" || fail "live did not start again"
shot 3 live
[ "$(changed portrait live 375x360+0+305)" -lt 500 ] || fail "the panel is still there"
[ "$(changed portrait live 375x30+0+27)" -lt 50 ] || fail "the title did not come back"

click 25 42 # back
shot 2 back

# A new doorbell added through its hotspot: the add button, the doorbell row, the first step,
# then the form with the home network; Next asks for the doorbell's hotspot, joined in the
# settings window; Next again runs the set-up, and the doorbell joins the home network and is
# added. The list, scrolled to its own devices' end, shows one more row than before.
list_end() {
  xdotool mousemove --window "$(window)" 187 400
  for _ in $(seq 60); do
    xdotool click 5
    sleep 0.02
  done
  for _ in $(seq 8); do
    xdotool click 4
    sleep 0.02
  done
}
list_end
shot 1 list-before
click 348 42 # add
shot 2 choose-device
click 187 224 # the video doorbell
shot 2 hotspot-steps
click 187 587 # next
shot 2 home-network
click 240 160 # the password field
xdotool type --delay 30 porchlight
click 187 587 # next: not on the doorbell's hotspot yet
shot 2 join-hotspot
click 120 396 # the settings
settings=""
for _ in $(seq 50); do
  settings=$(xdotool search --onlyvisible --name '^Wi-Fi$' 2>/dev/null | head -n1)
  [ -n "$settings" ] && break
  sleep 0.1
done
if [ -z "$settings" ]; then
  fail "no settings window"
else
  xdotool windowfocus --sync "$settings"
  xdotool key Down # the doorbell's hotspot, under the home network
  sleep 0.5
  step=$((step + 1))
  import -window "$settings" "build/demo/$(printf %02d "$step")-settings.png"
  echo "demo: $step settings"
  xdotool key Return
fi
adds=$(logged '^add device PLDEMODOORBELL000001: success')
click 187 587 # next: the set-up runs
shot 2 setting-up
added=0
for _ in $(seq 300); do # the three replies a second apart, the online check and the add
  [ "$(logged '^add device PLDEMODOORBELL000001: success')" -gt "$adds" ] && added=1 && break
  sleep 0.1
done
[ "$added" = 1 ] || fail "the doorbell was not added"
sleep 4 # the final card, then the list
list_end
shot 1 list-after
[ "$(changed list-before list-after 375x555+0+64)" -gt 1000 ] || fail "the list shows no new row"

# The camera set up over Bluetooth LE: the add button, the Bluetooth camera row, the first step;
# the second finds CAM-0001 on the simulated radio and, as it is the only camera, connects to it;
# a tap on it opens the third, whose list (the camera's own scan) gives "home", and the password
# is typed. Next writes the credentials to the camera, which answers its uid and joins; the
# camera is added and the list, at its own devices' end, shows it.
camera=5C:F8:21:00:00:01
uid=PLBLECAMERA000000001
click 348 42 # add
shot 2 add-camera
readies=$(logged "^camera $camera ready")
click 187 424 # the camera with Bluetooth set-up
shot 2 camera-step1
click 187 605 # its light blinks
shot 1 camera-searching
await_log "^camera $camera ready" "$readies" || fail "the camera was not connected"
shot 1 camera-connected
click 187 229 # the camera's row
shot 2 camera-step3
networks=$(logged '^wifi list of 3 networks')
click 335 180 # the camera's networks
await_log '^wifi list of 3 networks' "$networks" || fail "the camera listed no networks"
shot 1 camera-networks
click 187 434 # home
shot 2 camera-home
click 187 264 # the password field
xdotool type --delay 30 secret
configures=$(logged "^configure frame of 59 bytes to $camera")
results=$(logged '^config result 0')
adds=$(logged "^add device $uid: success")
stops=$(logged '^stop result 0')
click 187 607 # next
await_log "^configure frame of 59 bytes to $camera" "$configures" ||
  fail "no credentials for the camera"
shot 1 camera-setting-up
await_log '^config result 0' "$results" || fail "the camera did not take the credentials"
await_log "^add device $uid: success" "$adds" || fail "the camera was not added"
await_log '^stop result 0' "$stops" || fail "the camera was not told to stop"
shot 1 camera-added
click 187 363 # OK
shot 3 list-with-camera
list_end
shot 1 list-camera
[ "$(changed list-after list-camera 375x555+0+64)" -gt 1000 ] || fail "the list shows no camera"

# The front door's settings from its name bar in the list: the new name typed over the old one
# (it opens selected) and saved, the list showing it; the time zone screen reaches the device.
xdotool mousemove --window "$(window)" 187 400
for _ in $(seq 60); do
  xdotool click 4 # back to the list's top
  sleep 0.02
done
shot 1 list-top
click 90 330 # the front door's name bar
shot 2 device-settings
click 100 87 # device name
shot 2 device-name
renames=$(logged '^renamed PLLANDEV000000000001 to Porch_door')
xdotool windowfocus --sync "$(window)"
xdotool type --delay 30 Porch_door
click 340 42 # save
await_log '^renamed PLLANDEV000000000001 to Porch_door' "$renames" || fail "the name was not saved"
shot 2 renamed
zones=$(logged '^time zone: connected')
click 100 395 # time zone
await_log '^time zone: connected' "$zones" || fail "the time zone screen did not reach the device"
shot 2 time-zone
click 25 42 # back
shot 2 settings-again
click 25 42 # back
shot 2 list-renamed
[ "$(changed list-top list-renamed 170x40+0+310)" -gt 100 ] || fail "the list shows the old name"

# The garden gate lock's keys from its settings, whose key row shows for a lock: a key added at
# the lock (the simulated lock enrols it at once), then named through the offer that follows.
xdotool mousemove --window "$(window)" 187 400
for _ in $(seq 3); do
  xdotool click 5 # the lock's name bar up into view
  sleep 0.05
done
click 80 437 # the garden gate lock's name bar
shot 2 lock-settings
lock_reads=$(logged '^lock keys: lock time ')
click 100 395 # lock keys
await_log '^lock keys: lock time ' "$lock_reads" || fail "the lock keys screen did not reach the lock"
shot 2 lock-keys
click 187 640 # add a key
shot 2 add-key
alerts=$(logged '^push alert for Garden gate lock')
click 263 476 # OK: enrol at the lock
shot 4 key-added
click 262 378 # rename
# The lock's push about the new key comes as an alert over whatever is in front: closed.
await_log '^push alert for Garden gate lock' "$alerts" && sleep 1 && click 120 366 # cancel
shot 2 key-rename
click 187 104 # the name field
xdotool key ctrl+a
xdotool type --delay 30 Gate_key
click 187 204 # confirm
shot 2 key-renamed
grep -rqs Gate_key "$PORCHLIGHT_HOME" || fail "the key's new name was not kept"
[ "$(changed key-added key-renamed 375x200+0+108)" -gt 100 ] || fail "the keys list shows the old name"
click 25 42 # back
shot 2 lock-settings-again
click 25 42 # back
shot 2 list-after-lock

# The Messages tab: the first event's snapshot opens the snapshot browser, a tap closes it; the
# library lists the walk's recording.
first_rows=$(logged '^event list: first row of ')
click 187 645 # Messages
await_log '^event list: first row of ' "$first_rows" || fail "the Messages tab showed no event"
shot 3 events
# Its list came before the device list at the start: the newest event, the front door's ring,
# still names the front door, under the name the walk gave it.
first_row=$(sed -n 's/^event list: first row of \(.*\), function:.*/\1/p' build/demo/app.log | tail -n1)
[ "$first_row" = "Device: Porch_door" ] || fail "the first event names no device: ${first_row:-none}"
opened=$(logged '^snapshot browser: picture 1 of')
click 167 233 # the first event's snapshot
await_log '^snapshot browser: picture 1 of' "$opened" || fail "no snapshot browser"
shot 2 snapshot-browser
closed=$(logged '^QvPhotoBrowseViewController destroyed')
click 187 330 # a tap on the picture
await_log '^QvPhotoBrowseViewController destroyed' "$closed" || fail "the snapshot browser stayed"
shot 2 events-again
grids=$(logged '^media library: [1-9][0-9]* clips')
click 208 42 # Library
await_log '^media library: [1-9][0-9]* clips' "$grids" || fail "the library shows no recording"
shot 2 library
[ "$(changed events-again library 375x550+0+64)" -gt 1000 ] || fail "the library did not show"

# The Me tab: the share group list, About, the help page from the simulated maker's site, and the
# user's own information from the header.
click 312 645 # Me
shot 2 me
shares=$(logged '^share groups: [0-9]* listed')
click 150 290 # share groups
await_log '^share groups: [0-9]* listed' "$shares" || fail "no share group list"
shot 2 share-groups
click 25 42 # back
shot 2 me-after-shares
abouts=$(logged '^display name: ')
click 150 390 # About
await_log '^display name: ' "$abouts" || fail "no About screen"
shot 2 about
click 25 42 # back
shot 2 me-again
helps=$(logged '^help page: loaded')
click 150 340 # help
await_log '^help page: loaded' "$helps" || fail "the help page did not load"
shot 2 help
click 25 42 # back
shot 2 me-after-help
infos=$(logged '^user information shown')
click 150 127 # the header: the user's information
await_log '^user information shown' "$infos" || fail "no user information"
shot 2 user-info
click 25 42 # back
shot 2 me-end
[ "$(changed me me-end 375x555+0+64)" -lt 500 ] || fail "the Me tab did not come back"

# Signed in with it, yet the demo password never reaches the log, nor the token of the front
# door (devsim's LAN device), whose live view and time zone screen the walk opened.
! grep -q porchlight1 build/demo/app.log || fail "the app's log holds the demo password"
! grep -q lan-device-token build/demo/app.log || fail "the app's log holds the front door's token"
exit "$failed"
