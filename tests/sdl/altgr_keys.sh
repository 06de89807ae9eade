#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb with the Brazilian ABNT2 layout and the X
# server's own Ctrl+Alt+Fn handling left on (those keys switch virtual
# terminals and never reach a program), every key typed through the server
# as a user types it. In the first dictation phase "77" is typed; AltGr+F9
# enters the screen review, whose "il" reads the row up to the review cursor
# (heard as "setenta", "e", "sete"); Esc leaves it; Ctrl with the key left
# of Z (\ on ABNT2) dials the field: two tones of 7. AltGr+F11 turns the
# Braille mode on (800 Hz, 1600 Hz) and AltGr+F12 off (100 Hz). Alt+F4 ends
# the run with code 0.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
need_programs teclora e2e_find_waves sdl_audio_check
XVFB_SERVER_KEYS=on xvfb_start
setxkbmap br abnt2 || { echo "SKIP: no br abnt2 keymap"; exit 77; }
# The keymap really binds Ctrl+Alt+Fn to the server's terminal switch.
xkbcomp -xkb "$DISPLAY" - 2>/dev/null | grep -q 'SwitchScreen' ||
  { echo "FAILED: the server's Ctrl+Alt+Fn switches are not in the keymap"; exit 1; }
WORK=$(mktemp -d)
LETTERS="$BUILD/drive_c/kvsys/som/letras"
# X key codes of the ABNT2 keyboard: AltGr (right Alt) and the key left of Z.
ALTGR=108 LSGT=94
start_program_window

sound_size() { local n; n=$(stat -c %s "$WORK/sound.raw" 2>/dev/null || echo 0); echo $((n / 2 * 2)); }
sound_after() { tail -c +$(($1 + 1)) "$WORK/sound.raw" >"$WORK/$2.raw"; }
# Waits up to 10 s for a search to succeed.
heard() {
  for _ in $(seq 20); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$PROG_PID" 2>/dev/null || break
    sleep 0.5
  done
  "$@"
  return 1
}
altgr() {
  xdotool keydown $ALTGR
  sleep 0.1
  xdotool key "$1"
  sleep 0.1
  xdotool keyup $ALTGR
}

wait_first_prompt
keys_to_first_answer
fail=0
mark=$(sound_size)
altgr F9
# The review's opening beep drops keys typed ahead; the command comes after.
sleep 1
xdotool key i l
heard_review() {
  sound_after "$mark" review
  "$BUILD/e2e_find_waves" "$WORK/review.raw" 44100 60 \
    "$LETTERS/_setenta.wav" "$LETTERS/_e.wav" "$LETTERS/_sete.wav"
}
heard heard_review || { echo "FAILED: AltGr+F9 did not enter the screen review"; fail=1; }
xdotool key Escape
sleep 1

mark=$(sound_size)
sleep 0.3
xdotool key ctrl+$LSGT
# Bursts of sound in a recording, as "start_ms length_ms" lines (10 ms
# windows). The matcher of recorded waves misses the dial tones' high
# partials at some sample phases; their number and length tell them apart.
bursts() {
  od -An -v -td2 -w2 "$1" | awk '{ s += $1 * $1; if (++n == 441) { loud = sqrt(s / n) > 3000
    if (loud && !on) { on = 1; start = t } else if (!loud && on) { on = 0; print start * 10, (t - start) * 10 }
    s = 0; n = 0; t++ } }'
}
# Two tones of about 100 ms (the waves of 7), 100 ms apart.
heard_dial() {
  sound_after "$mark" dial
  bursts "$WORK/dial.raw" >"$WORK/bursts"
  awk 'NF == 2 && $2 >= 70 && $2 <= 160 { ok++ } END { exit !(NR == 2 && ok == 2) }' "$WORK/bursts"
}
heard heard_dial >/dev/null 2>&1 || {
  echo "FAILED: Ctrl+\\ did not dial 77 (or Esc did not leave the review); bursts heard:"; cat "$WORK/bursts"; fail=1; }
sleep 0.5

mark=$(sound_size)
altgr F11
sleep 1
altgr F12
sleep 1
sound_after "$mark" braille
"$BUILD/sdl_audio_check" tones "$WORK/braille.raw" 800 1600 100 ||
  { echo "FAILED: AltGr+F11 and AltGr+F12 did not sound the Braille mode tones"; fail=1; }

xdotool key alt+F4
wait_exit "$PROG_PID" 20
PROG_PID=
[ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after Alt+F4"; cat "$WORK/err"; fail=1; }
[ $fail = 0 ] && echo "AltGr+F9, AltGr+F11, AltGr+F12 and Ctrl+\\ reached the program through the X server"
rm -rf "$WORK"
exit $fail
