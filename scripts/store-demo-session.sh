#!/usr/bin/env bash
# Signs the demo user in against the simulated cloud (the devsim program, starting meanwhile)
# and stores the session in $PORCHLIGHT_HOME as the app does, so the app opens signed in.
set -u
ca="$PORCHLIGHT_HOME/Config/devsim-ca.pem"
reply=""
for _ in $(seq 600); do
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
