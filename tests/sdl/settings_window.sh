#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb with other colours and a larger font in its
# settings: TABCORES shows colour 1 as red, CORFUNDO=1 and CORLETRA=14 make
# yellow letters on that red, LARGURALETRA=14 and ALTURALETRA=30 make the
# window 80 x 25 cells of 14 x 30 pixels. Esc at the first prompt ends it.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
need_programs teclora
xvfb_start
WORK=$(mktemp -d)
mkdir -p "$WORK/config"
sed -e 's/^TABCORES=.*/TABCORES=0,4/' -e 's/^CORFUNDO=.*/CORFUNDO=1/' -e 's/^CORLETRA=.*/CORLETRA=14/' \
    -e 's/^LARGURALETRA=.*/LARGURALETRA=14/' -e 's/^ALTURALETRA=.*/ALTURALETRA=30/' \
    "$BUILD/drive_c/windows/KORAVI.INI" >"$WORK/config/KORAVI.INI"
for k in TABCORES=0,4 CORFUNDO=1 CORLETRA=14 LARGURALETRA=14 ALTURALETRA=30; do
  grep -q "^$k" "$WORK/config/KORAVI.INI" || { echo "FAILED: no ${k%%=*} in the shipped settings"; exit 1; }
done
cd "$BUILD"
TECLORA_CONFIG_DIR="$WORK/config" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
  ./teclora >"$WORK/out" 2>"$WORK/err" &
PROG_PID=$!
WID=$(wait_window '/teclora$') || { echo "FAILED: no window"; cat "$WORK/err"; exit 1; }
fail=0
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "$WIDTH" = $((80 * 14)) ] && [ "$HEIGHT" = $((25 * 30)) ] ||
  { echo "FAILED: window ${WIDTH}x$HEIGHT, want $((80 * 14))x$((25 * 30))"; fail=1; }

# Share (0..1) of the pixels of one colour in a rectangle of a screenshot.
share() {  # file colour w h x y
  convert "$1" -crop "$3x$4+$5+$6" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -colorspace gray -format '%[fx:mean]' info:
}
# Row 1 (the greeting, then the first prompt) holds yellow letters on red.
seen=0
for _ in $(seq 300); do
  import -window root "$WORK/shot.png" 2>/dev/null || { sleep 0.1; continue; }
  yellow=$(share "$WORK/shot.png" '#FFFF00' $((40 * 14)) 30 "$X" "$Y")
  awk -v v="$yellow" 'BEGIN { exit !(v > 0.01) }' && { seen=1; break; }
  kill -0 "$PROG_PID" 2>/dev/null || break
  sleep 0.1
done
red_top=$(share "$WORK/shot.png" '#FF0000' $((40 * 14)) 30 "$X" "$Y")
red_below=$(share "$WORK/shot.png" '#FF0000' $((80 * 14)) $((15 * 30)) "$X" $((Y + 8 * 30)))
echo "row 1: yellow $yellow, red $red_top; rows 9 to 23: red $red_below"
[ $seen = 1 ] || { echo "FAILED: no yellow letters in row 1"; fail=1; }
awk -v v="$red_top" 'BEGIN { exit !(v > 0.5) }' || { echo "FAILED: row 1 is not red behind its letters"; fail=1; }
awk -v v="$red_below" 'BEGIN { exit !(v == 1) }' || { echo "FAILED: the empty rows are not all red"; fail=1; }
[ $fail = 0 ] || cp "$WORK/shot.png" "$BUILD/settings_window.png" 2>/dev/null

xdotool windowfocus --sync "$WID" 2>/dev/null || true
sleep 0.5
xdotool key Escape
wait_exit "$PROG_PID" 20
PROG_PID=
[ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after Esc"; fail=1; }
[ $fail = 0 ] && echo "the window has the computed size and the colours of the settings"
rm -rf "$WORK"
exit $fail
