#!/usr/bin/env bash
# Runs a command with its own Xvfb display (own-display) and PulseAudio server (a null sink),
# both stopped afterwards. Tests that draw with OpenGL use the display; audio tests use the sound
# server. Its microphone hears the null sink (a monitor as a plain source: Qt lists no monitors).
set -u
run=$(mktemp -d /tmp/porchlight-env.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$run"
}
trap cleanup EXIT

# A sound server in $run/$1.
start_pulse() {
  mkdir -p "$run/$1"
  cat >"$run/$1/default.pa" <<PA
load-module module-null-sink sink_name=null rate=48000
load-module module-native-protocol-unix socket=$run/$1/native auth-anonymous=1
set-default-sink null
load-module module-remap-source master=null.monitor source_name=mic
set-default-source mic
PA
  # Without its CPU load limiter: on a machine that other runs load, it ends itself.
  HOME="$run" PULSE_RUNTIME_PATH="$run/$1" pulseaudio -n -F "$run/$1/default.pa" \
    --daemonize=no --exit-idle-time=-1 --disallow-exit --no-cpu-limit --log-target=stderr \
    >"$run/$1.log" 2>&1 &
  pids+=($!)
}
start_pulse pulse
# The second server is for tests that count everything their microphone hears (the echo
# canceller's) or change the server's settings (the volume), one at a time under the lock:
# the sound of tests beside them on the first would spoil theirs, or suffer from their settings.
start_pulse quiet

# A loaded machine can take many seconds.
for _ in $(seq 1200); do
  [ -S "$run/pulse/native" ] && [ -S "$run/quiet/native" ] && break
  sleep 0.1
done
for server in pulse quiet; do
  [ -S "$run/$server/native" ] || { echo "test-env: PulseAudio did not start"; cat "$run/$server.log"; exit 1; }
done

# Mesa's software rasteriser draws on the calling thread: no worker threads of its own to outlive
# a test or to race with it under the thread sanitizer.
export LP_NUM_THREADS=0
# No session bus: without an address libdbus would autolaunch one per X display, and a bus started
# from one test program's network namespace is named to all the others, whose connect then hangs.
# Tests that need a bus start a private one.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/no-session-bus"
export PULSE_SERVER="unix:$run/pulse/native"
export PORCHLIGHT_QUIET_PULSE_SERVER="unix:$run/quiet/native"
export PORCHLIGHT_QUIET_PULSE_LOCK="$run/quiet/lock"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
# GCC 12's AddressSanitizer guesses where a thread's dynamic TLS block starts from the 16 bytes
# before it when the block lies 16 bytes into a page (a layout of glibc 2.19's); with today's glibc
# those bytes are its own heap header, so now and then it records a block at a small bogus
# address, and the leak check's scan of that thread crashes ("Tracer caught signal 11"). Without
# the interception the blocks are still scanned: they are heap blocks the thread's TLS points to.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/tsan.supp:second_deadlock_stack=1:history_size=7"
"$(dirname "$0")/own-display" "$@"
