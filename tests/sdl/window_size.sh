#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's window under Xvfb (1280 x 1024) keeps to its cells and
# to the screen. With the shipped font it opens at 80 x 25 cells and, made
# larger from outside, comes back to that size. With cells of 18 x 40
# pixels (80 columns are wider than the screen) it opens as wide as the
# screen and wholly on it, and never grows past it.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
need_programs teclora
xvfb_start
WORK=$(mktemp -d)
SCREEN_W=1280 SCREEN_H=1024
fail=0

# Runs the program with cells of $1 x $2 pixels; sets WID and the geometry.
start() {
  mkdir -p "$WORK/config"
  sed -e "s/^LARGURALETRA=.*/LARGURALETRA=$1/" -e "s/^ALTURALETRA=.*/ALTURALETRA=$2/" \
    "$BUILD/drive_c/windows/KORAVI.INI" >"$WORK/config/KORAVI.INI"
  (cd "$BUILD" && TECLORA_CONFIG_DIR="$WORK/config" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    exec ./teclora >"$WORK/out" 2>"$WORK/err") &
  PROG_PID=$!
  WID=$(wait_window '/teclora$') || { echo "FAILED: no window"; cat "$WORK/err"; exit 1; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$WID")"
}
stop() {
  kill "$PROG_PID" 2>/dev/null
  wait "$PROG_PID" 2>/dev/null
  PROG_PID=
}
# The window's place and size now, checked against a largest size.
check() {  # what max_w max_h
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  echo "$1: ${WIDTH}x$HEIGHT at $X,$Y"
  [ "$WIDTH" -le "$2" ] && [ "$HEIGHT" -le "$3" ] || { echo "FAILED: $1: larger than ${2}x$3"; fail=1; }
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le $SCREEN_W ] && [ $((Y + HEIGHT)) -le $SCREEN_H ] ||
    { echo "FAILED: $1: not wholly on the screen"; fail=1; }
}
# Makes the window larger behind the program's back and lets it answer.
grow() {
  xdotool windowsize "$WID" "$1" "$2"
  sleep 1
}

start 9 22
CW=$((WIDTH / 80)) CH=$((HEIGHT / 25))
[ "$WIDTH" = $((80 * CW)) ] && [ "$HEIGHT" = $((25 * CH)) ] ||
  { echo "FAILED: the window is not 80 x 25 cells: ${WIDTH}x$HEIGHT"; fail=1; }
check "opened" $((80 * CW)) $((25 * CH))
grow 1200 1000
check "made larger" $((80 * CW)) $((25 * CH))
[ "$WIDTH" = $((80 * CW)) ] && [ "$HEIGHT" = $((25 * CH)) ] ||
  { echo "FAILED: made larger, the window is not its 80 x 25 cells again"; fail=1; }
stop

start 18 40
check "large cells, opened" $SCREEN_W $SCREEN_H
[ "$WIDTH" = $SCREEN_W ] || { echo "FAILED: the window is not as wide as the screen"; fail=1; }
grow 1600 1200
check "large cells, made larger" $SCREEN_W $SCREEN_H
stop

[ $fail = 0 ] && echo "the window keeps to its cells and to the screen"
rm -rf "$WORK"
exit $fail
