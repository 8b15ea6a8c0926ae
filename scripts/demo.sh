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

# Signs the demo user in against the simulated cloud and stores the session as the app does.
store_demo_session() {
  local ca="$PORCHLIGHT_HOME/Config/devsim-ca.pem" reply=""
  for _ in $(seq 100); do
    reply=$(curl -s --cacert "$ca" -H 'content-type: application/json' \
      -d '{"username":"demo","password":"porchlight1"}' \
      https://127.0.0.1:6443/v1/api/user/login 2>/dev/null) && [ -n "$reply" ] && break
    sleep 0.1
  done
  python3 - "$reply" "$PORCHLIGHT_HOME/Config/user-defaults.json" <<'PY'
import json, sys
reply = json.loads(sys.argv[1])
session = {"username": "demo", "password": "porchlight1", "userToken": reply["token"],
           "reflash_key": reply.get("reflash_key", ""), "user_id": reply.get("id", 0),
           "isLoginType": 1}
with open(sys.argv[2], "w") as f:
    json.dump(session, f)
PY
}
if [ "$headless" = 1 ] && ! store_demo_session; then
  echo "demo: could not sign in to the simulated cloud; the app starts signed out"
fi

"${xvfb[@]}" "$build/src/app/porchlight" "${app_args[@]}" &
app=$!
stop() { kill "$app" "$devsim" 2>/dev/null; }
trap stop INT TERM
wait "$app"
kill "$devsim" 2>/dev/null
wait "$devsim" 2>/dev/null
