#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key-to-echo latency in the answer field with the Braille display off, then
# on: a private brltty (Virtual driver, BrlAPI on a loopback port without
# authorisation) drives a 40-cell display played by the window tests' probe.
# Usage: bench/run_braille_echo.sh [BUILD_DIR] [KEYS]
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
KEYS=${2:-120}
command -v brltty >/dev/null || { echo "brltty is not installed"; exit 1; }
cmake --build "$BUILD" --target bench_braille_echo sdl_braille_probe >/dev/null
WORK=$(mktemp -d)
BRLTTY_PID= PROBE_PID=
cleanup() {
  [ -n "$PROBE_PID" ] && kill "$PROBE_PID" 2>/dev/null
  if [ -n "$BRLTTY_PID" ]; then
    kill "$BRLTTY_PID" 2>/dev/null
    for _ in $(seq 20); do kill -0 "$BRLTTY_PID" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$BRLTTY_PID" 2>/dev/null
  fi
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
: >"$WORK/brltty.conf"
mkfifo "$WORK/keys"
N=$(( 200 + RANDOM % 700 ))
brltty -n -e -q -b vr -d "server:$WORK/vr.sock" -x no -s no \
  -A "auth=none,host=127.0.0.1:$N" -P "$WORK/brltty.pid" -W "$WORK" -U "$WORK" \
  -f "$WORK/brltty.conf" -F "$WORK/brltty.prefs" >"$WORK/brltty.log" 2>&1 &
BRLTTY_PID=$!
"$BUILD/sdl_braille_probe" "$WORK/vr.sock" "$WORK/shown" "$WORK/keys" &
PROBE_PID=$!
for _ in $(seq 100); do [ -s "$WORK/shown" ] && break; sleep 0.05; done
[ -s "$WORK/shown" ] || { echo "brltty did not start"; cat "$WORK/brltty.log"; exit 1; }
cd "$BUILD"
for mode in off on; do
  BRLAPI_HOST=127.0.0.1:$N "$BUILD/bench_braille_echo" "$mode" "$KEYS" 2> >(grep -v '^CRITICAL' >&2)
done
echo "lines the display was shown: $(wc -l <"$WORK/shown")"
