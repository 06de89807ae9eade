#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The keyboard exploration in the real window under Xvfb, keys typed through
# the X server: a letter, Enter, Shift alone and held over a letter, Caps
# Lock on and off, Num Lock (on before the program started, so its first
# press turns it off), a Windows key, F1, the other keys named when let go,
# then Esc. The program's own screen dump (TECLORA_SCREEN_DUMP) must show
# each name; Esc at the instructions then ends the course with the farewell
# and exit code 0.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
need_programs teclora
xvfb_start
WORK=$(mktemp -d)
DUMP=$WORK/screen.txt
# Num Lock on at the desktop before the program starts.
xdotool key Num_Lock
cd "$BUILD"
TECLORA_SCREEN_DUMP=$DUMP SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/sound.raw \
  ./teclora >"$WORK/out" 2>"$WORK/err" &
PROG_PID=$!
WID=$(wait_window '/teclora$') || { echo "FAILED: no window"; cat "$WORK/err"; exit 1; }

# Waits up to $2 seconds (default 20) until the screen dump holds text $1.
wait_screen() {
  local deadline=$((SECONDS + ${2:-20}))
  while [ $SECONDS -lt $deadline ]; do
    grep -qF -- "$1" "$DUMP" 2>/dev/null && return 0
    kill -0 "$PROG_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "FAILED: the screen never showed \"$1\"; it shows:"
  cat "$DUMP" 2>/dev/null
  import -window root "$BUILD/exploration_failed.png" 2>/dev/null && echo "screenshot: $BUILD/exploration_failed.png"
  cat "$WORK/err"
  rm -rf "$WORK"
  exit 1
}

wait_screen "Para sair, tecle Esc" 30
xdotool windowfocus --sync "$WID" 2>/dev/null || true
xdotool key Return
wait_screen "apertar ESCAPE"
# A letter first: it cuts the opening short and shows the exploration reads keys.
xdotool key a
wait_screen "a"
# Enter ends the row of names.
xdotool key Return
wait_screen "a <enter>"
NAMES=""
step() {  # the names written so far, after the keys just sent
  NAMES="$NAMES$1"
  wait_screen "${NAMES% }"  # the dump has no trailing blanks
}
# A held key is announced when let go if it was down at a poll made while
# nothing was being said; held this long it always is.
xdotool keydown Shift_L; sleep 2; xdotool keyup Shift_L
step "<shift>"
# Still held after the letter has been spelled: then it is announced too.
xdotool keydown Shift_L; sleep 0.4; xdotool key b; sleep 1.5; xdotool keyup Shift_L
step "B <shift>"
xdotool key Caps_Lock
step "<caps lock>"
xdotool key c
step "C "
xdotool key Caps_Lock
step "<sem caps lock>"
xdotool key Num_Lock
step "<sem num.lock>"
xdotool keydown Super_L; sleep 2; xdotool keyup Super_L
step "<iniciar>"
# The window was minimised and shown again; the keys must still reach it.
xdotool windowfocus --sync "$WID" 2>/dev/null || true
xdotool key F1
step "f1 "
xdotool key Return
step "<enter>"
# The other keys that are named when let go, each held on its own.
NAMES=""
hold() {  # keysym, name
  xdotool keydown "$1"; sleep 1.5; xdotool keyup "$1"
  step "$2"
}
hold Alt_R "<control alt>"
hold Control_L "<control>"
hold Alt_L "<alt>"
hold Super_R "<iniciar>"
xdotool windowfocus --sync "$WID" 2>/dev/null || true
xdotool key Return
step "<enter>"
NAMES=""
hold Menu "<aplicações>"
hold Pause "<pause>"
hold Scroll_Lock "<scroll lock>"
hold Print "<print screen>"
xdotool key Escape
wait_screen "O teste está encerrado."
cp "$DUMP" "$WORK/exploration.txt"
import -window root "$BUILD/exploration.png" 2>/dev/null || true

fail=0
want_rows() {
  cat <<WANT
Para reconhecer e treinar o teclado, tecle enter.
Para sair, tecle Esc
Aperte as teclas e eu falarei.
O teste será terminado quando você apertar ESCAPE

a <enter>
<shift>B <shift><caps lock>C <sem caps lock><sem num.lock><iniciar>f1 <enter>
<control alt><control><alt><iniciar><enter>
<aplicações><pause><scroll lock><print screen><escape>
O teste está encerrado.
WANT
}
if ! diff <(want_rows) <(head -10 "$WORK/exploration.txt"); then
  echo "FAILED: the exploration's screen differs (want < > got)"
  fail=1
fi

# Esc at the instructions: the farewell, then the program ends by itself.
xdotool key Escape
wait_screen "Vexilor agradece!" 60
wait_exit "$PROG_PID" 30
PROG_PID=
[ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE at the end of the course"; fail=1; }
[ $fail = 0 ] && echo "exploration checks passed"
rm -rf "$WORK"
exit $fail
