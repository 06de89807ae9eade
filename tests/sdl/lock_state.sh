#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop backend starts with the lock keys as the X server has them,
# not with both off: Caps Lock and Num Lock are turned on at the server
# before the program starts, and both must read as on.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
xvfb_start
WORK=$(mktemp -d)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
fail=0
for want in "0 0" "1 1"; do
  if [ "$want" = "1 1" ]; then xdotool key Caps_Lock Num_Lock; fi
  "$BUILD/sdl_window_probe" >"$WORK/log" 2>"$WORK/err" &
  PROG_PID=$!
  for _ in $(seq 100); do grep -q '^locks' "$WORK/log" && break; sleep 0.05; done
  kill "$PROG_PID" 2>/dev/null; wait "$PROG_PID" 2>/dev/null; PROG_PID=
  read -r _ _ caps _ num < <(grep '^locks' "$WORK/log")
  echo "server locks $want: the program read caps ${caps:-?} num ${num:-?}"
  [ "${caps:-} ${num:-}" = "$want" ] || { echo "FAILED: want caps and num $want"; cat "$WORK/err"; fail=1; }
done
[ $fail = 0 ] && echo "lock state checks passed"
rm -rf "$WORK"
exit $fail
