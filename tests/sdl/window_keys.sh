#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real window under Xvfb: text is drawn where it belongs, and keys typed
# through the X server arrive as the right key and character messages.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
xvfb_start
WORK=$(mktemp -d)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
"$BUILD/sdl_window_probe" >"$WORK/log" 2>"$WORK/err" &
PROG_PID=$!
WID=$(wait_window "TECLORA probe") || { echo "no window"; cat "$WORK/err"; exit 1; }
fail=0
read -r _ height width _ < <(grep '^font' "$WORK/log")
[ "$height" = 22 ] || { echo "FAILED: cell height $height, want 22"; fail=1; }
grep -q "^client $((80 * width)) $((25 * height))$" "$WORK/log" || { echo "FAILED: client size"; cat "$WORK/log"; fail=1; }

sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$WID")"
import -window root "$WORK/shot.png"
# Row 1 holds white text on black, row 2 white on blue, below is black.
row1=$(white_fraction "$WORK/shot.png" $((8 * width)) "$height" "$X" "$Y")
below=$(white_fraction "$WORK/shot.png" $((40 * width)) $((10 * height)) "$X" $((Y + 5 * height)))
blue=$(convert "$WORK/shot.png" -crop "1x1+$((X + 79 * width / 8))+$((Y + height + 1))" -format '%[pixel:p{0,0}]' info:)
echo "white in row 1: $row1, below: $below, row 2 background: $blue"
awk -v v="$row1" 'BEGIN { exit !(v > 0.05 && v < 0.6) }' || { echo "FAILED: no text in row 1"; fail=1; }
awk -v v="$below" 'BEGIN { exit !(v == 0) }' || { echo "FAILED: stray pixels below the text"; fail=1; }

xdotool windowfocus --sync "$WID" 2>/dev/null || true
sleep 0.2
# Each line: keys for xdotool, then what the window must log for them.
xdotool key --delay 30 a shift+a ctrl+a Return Escape Tab BackSpace F1 ctrl+F1 F10 alt+q \
  ctrl+Pause Insert Delete Up KP_Enter bracketleft semicolon
# ç from a keymap that has it: xdotool's on-the-fly remapping of a spare
# keycode races with the client's keymap refresh when the machine is busy.
CEDILLA_KEY=
if setxkbmap -layout br -variant abnt2 -option srvrkeys:none 2>/dev/null; then
  CEDILLA_KEY="down BA"  # the ABNT2 key right of L
  sleep 0.3
  xdotool key --delay 30 ccedilla
  setxkbmap -layout us -option srvrkeys:none 2>/dev/null || true
else
  xdotool type --delay 30 'ç'
fi
sleep 0.3
xdotool key alt+F4
wait_exit "$PROG_PID" 5
PROG_PID=
[ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after Alt+F4"; fail=1; }

grep -E '^(down|sysdown|char|close)' "$WORK/log" | grep -v -E '^(down|sysdown) (10|11|12)( |$)' >"$WORK/keys"
cat <<WANT | grep -v '^$' >"$WORK/want"
down 41
char 61
down 41 S
char 41 S
down 41 C
char 01 C
down 0D
char 0D
down 1B
char 1B
down 09
char 09
down 08
char 08
down 70
down 70 C
sysdown 79
sysdown 51 A
down 03 C
down 2D
down 2E
down 26
down 0D
char 0D
down DB
char 5B
down BA
char 3B
${CEDILLA_KEY}
char E7
sysdown 73 A
close
WANT
if ! diff "$WORK/want" "$WORK/keys"; then
  echo "FAILED: key messages differ (want < > got)"
  fail=1
fi
[ $fail = 0 ] && echo "all window checks passed"
rm -rf "$WORK"
exit $fail
