#!/usr/bin/env bash
# Start-up smoke test of the real viewer: started in an empty folder it opens
# its window, reports the data it cannot find, and ends with status 0 on
# Escape. It runs on a private Xvfb server, so no other window can take the
# keyboard focus. Usage: viewer-smoke.sh path/to/ssao-viewer
set -euo pipefail

viewer=$(realpath "$1")
caption="Tavrel - Orvin Kalst 3318840"
work=$(mktemp -d)
xvfb_pid=""
viewer_pid=""

cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for file in stdout stderr; do
    [ -f "$work/run/$file" ] && { echo "--- viewer $file:"; cat "$work/run/$file"; }
  done
  exit 1
}

# The server picks a free display number itself and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

mkdir "$work/run"
cd "$work/run"
"$viewer" >stdout 2>stderr &
viewer_pid=$!

window=$(timeout 30 xdotool search --sync --name "^${caption}\$" | head -n1) || fail "no window captioned \"$caption\""
geometry=$(xdotool getwindowgeometry "$window")
grep -q "Position: 0,0" <<<"$geometry" || fail "window not at (0, 0): $geometry"
grep -q "Geometry: 800x600" <<<"$geometry" || fail "window not 800x600: $geometry"

xdotool windowfocus --sync "$window"
xdotool key Escape
status=0
timeout 30 tail --pid="$viewer_pid" -f /dev/null || fail "viewer still running 30 s after Escape"
wait "$viewer_pid" || status=$?
viewer_pid=""
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"

expected=(
  "Loading scene models/divazivor/divazivor.fbx failed!"
  "file textures/noise.png not found"
  "file shaders/ssao.shader not found"
)
previous=0
for line in "${expected[@]}"; do
  number=$(grep -nxF "$line" stdout | head -n1 | cut -d: -f1)
  [ -n "$number" ] || fail "stdout lacks \"$line\""
  [ "$number" -gt "$previous" ] || fail "\"$line\" out of order"
  previous=$number
done
if grep -q "^Error: " stdout; then
  fail "start-up left a GL error"
fi
echo "viewer started, reported its missing data and ended on Escape"
