#!/usr/bin/env bash
# The long live session: livectl watching the simulated cloud's demo doorbell (the devsim
# program) with device sound and talk (an 8 kHz tone) for SECONDS, under scripts/test-env.sh.
# Prints livectl's CPU seconds per minute from t = 60 s to the end and its RSS at 60 s and at
# the end. Usage: bench/live_soak.sh [build] [seconds] [cpu list for livectl]
set -eu
build=${1:-build/release}
seconds=${2:-600}
cpus=${3:-0,1}
work=$(mktemp -d /tmp/porchlight-soak.XXXXXX)
export PORCHLIGHT_HOME="$work/home"
python3 - "$work/tone.wav" "$seconds" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    n = 8000 * (int(sys.argv[2]) + 10)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 8000)))
                           for i in range(n)))
PY
"$build/tools/devsim/devsim" >"$work/devsim.log" 2>&1 &
devsim=$!
trap 'kill $devsim 2>/dev/null; wait $devsim 2>/dev/null; rm -rf "$work"' EXIT
scripts/store-demo-session.sh
taskset -c "$cpus" "$build/tools/livectl/livectl" --seconds "$seconds" --talk "$work/tone.wav" \
  >"$work/livectl.log" 2>&1 &
livectl=$!
tick=$(getconf CLK_TCK)
sample() {  # CPU seconds (user + system) and RSS in KiB of livectl now
  local stat rss
  stat=$(cut -d' ' -f14,15 "/proc/$livectl/stat")
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$livectl/status")
  echo "$(( ${stat% *} + ${stat#* } )) $rss"
}
sleep 60
read -r cpu1 rss1 < <(sample)
sleep $((seconds - 62))
read -r cpu2 rss2 < <(sample)
wait $livectl || true
grep -E "^t=(5|30|60|$((seconds - 2)))s|report|failed" "$work/livectl.log" || true
awk -v c1="$cpu1" -v c2="$cpu2" -v t="$tick" -v m="$(( (seconds - 62) ))" -v r1="$rss1" -v r2="$rss2" \
  'BEGIN { printf "cpu %.2f s per minute (t = 60 s to %d s); rss %.1f MiB at 60 s, %.1f MiB at %d s\n",
           (c2 - c1) / t / (m / 60), 60 + m, r1 / 1024, r2 / 1024, 60 + m }'
