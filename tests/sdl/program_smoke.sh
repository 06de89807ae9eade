#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a real window under Xvfb.
#   program_smoke.sh BUILD esc     the greeting and the first prompt are drawn;
#                                  Esc at the prompt ends it with code 0
#   program_smoke.sh BUILD ready   Enter at the prompt sounds the ready signal
#                                  (500 Hz, then 1000 Hz); closing ends with 0
set -u
BUILD=${1:?build directory}
MODE=${2:-esc}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
need_programs teclora
xvfb_start
WORK=$(mktemp -d)
start_program_window

# Text in columns c1..c2-1 of row r (1-based)?
row_has_text() {  # shot row c1 c2
  local v
  v=$(white_fraction "$1" $(( ($4 - $3) * CW )) "$CH" $((X + ($3 - 1) * CW)) $((Y + ($2 - 1) * CH)))
  awk -v v="$v" 'BEGIN { exit !(v > 0.02) }'
}
# The greeting: "TECLORA," alone in row 1. The prompt: "Para reconhecer e
# treinar o teclado, tecle enter." (49 columns) over "Para sair, tecle Esc".
screen_state() {
  import -window root "$WORK/shot.png" 2>/dev/null || { echo none; return; }
  if row_has_text "$WORK/shot.png" 1 40 49 && row_has_text "$WORK/shot.png" 2 1 20 &&
     ! row_has_text "$WORK/shot.png" 2 22 60; then
    echo prompt
  elif row_has_text "$WORK/shot.png" 1 1 8 && ! row_has_text "$WORK/shot.png" 1 10 49; then
    echo greeting
  else
    echo other
  fi
}

fail=0
seen_greeting=0 at_prompt=0
deadline=$((SECONDS + 30))
while [ $SECONDS -lt $deadline ]; do
  state=$(screen_state)
  [ "$state" = greeting ] && seen_greeting=1
  [ "$state" = prompt ] && { at_prompt=1; break; }
  kill -0 "$PROG_PID" 2>/dev/null || break
  sleep 0.05
done
[ $seen_greeting = 1 ] || { echo "FAILED: the greeting TECLORA, was never seen in row 1"; fail=1; }
if [ $at_prompt = 0 ]; then
  echo "FAILED: the first prompt never appeared"
  cp "$WORK/shot.png" "$BUILD/program_smoke_$MODE.png" 2>/dev/null && echo "last screen: $BUILD/program_smoke_$MODE.png"
  cat "$WORK/err"
  rm -rf "$WORK"
  exit 1
fi
echo "greeting and first prompt drawn"
# The window carries the program's own 64 x 64 icon.
if command -v xprop >/dev/null; then
  xprop -id "$WID" _NET_WM_ICON 2>/dev/null | head -c 200 | grep -Eq '= 64, 64,|Icon \(64 x 64\)' ||
    { echo "FAILED: the window has no 64 x 64 icon of its own"; fail=1; }
fi

xdotool windowfocus --sync "$WID" 2>/dev/null || true
if [ "$MODE" = esc ]; then
  xdotool key Escape
  wait_exit "$PROG_PID" 15
  PROG_PID=
  [ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after Esc at the prompt"; cat "$WORK/err"; fail=1; }
else
  xdotool key Return
  sleep 1.5
  # Closing the window the way a session ends it (SIGTERM becomes a close).
  kill -TERM "$PROG_PID"
  wait_exit "$PROG_PID" 15
  PROG_PID=
  [ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after closing"; cat "$WORK/err"; fail=1; }
  "$BUILD/sdl_audio_check" ready "$WORK/sound.raw" || fail=1
fi
[ $fail = 0 ] && echo "program checks passed"
rm -rf "$WORK"
exit $fail
