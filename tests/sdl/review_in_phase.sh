#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a real window under Xvfb, its sound written by SDL's
# disk driver: the course is brought to the first dictation phase, "77" is
# typed into the answer field, Ctrl+Alt+F9 enters the screen review and "il"
# reads the row up to the review cursor. The review is heard reading the
# number seventy-seven ("setenta", "e", "sete" back to back), which nothing
# else in the course says: typing echoes the digits one by one. Esc leaves
# the review, Alt+F4 closes the window, and the run ends with code 0.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
need_programs teclora e2e_find_waves
xvfb_start
WORK=$(mktemp -d)
LETTERS="$BUILD/drive_c/kvsys/som/letras"
start_program_window

heard_review() {
  "$BUILD/e2e_find_waves" "$WORK/sound.raw" 44100 60 \
    "$LETTERS/_setenta.wav" "$LETTERS/_e.wav" "$LETTERS/_sete.wav"
}
shot_on_failure() {
  import -window root "$BUILD/review_in_phase.png" 2>/dev/null && echo "last screen: $BUILD/review_in_phase.png"
}

wait_first_prompt shot_on_failure

keys_to_first_answer
# The X server takes Ctrl+Alt+F9 typed through it for a switch of virtual
# terminal (and no keymap loaded here changes that), so those keys are sent
# to the window itself, which xdotool does only while another window has the
# focus. The field looks at Alt when it takes F9: Alt is held, as a user
# holds it.
xlogo >/dev/null 2>&1 &
DECOY_PID=$!
DECOY=$(wait_window '^xlogo$') || { echo "FAILED: no second window to move the focus to"; exit 1; }
xdotool windowfocus --sync "$DECOY" 2>/dev/null || true
sleep 0.3
xdotool keydown --window "$WID" ctrl alt
sleep 0.2
xdotool key --window "$WID" F9
sleep 1.5
xdotool keyup --window "$WID" alt ctrl
kill "$DECOY_PID" 2>/dev/null
xdotool windowfocus --sync "$WID" 2>/dev/null || true
# The review's opening beep drops keys typed ahead; the command comes after.
sleep 1
xdotool key i l
found=0
for _ in $(seq 20); do
  heard_review >/dev/null 2>&1 && { found=1; break; }
  kill -0 "$PROG_PID" 2>/dev/null || break
  sleep 0.5
done
fail=0
if [ $found = 0 ]; then
  echo "FAILED: the review never read 77"
  shot_on_failure
  heard_review
  fail=1
else
  heard_review
fi
xdotool key Escape
sleep 1
xdotool key alt+F4
wait_exit "$PROG_PID" 20
PROG_PID=
[ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after Alt+F4"; cat "$WORK/err"; fail=1; }
[ $fail = 0 ] && echo "the screen review read the answer field in a dictation phase"
rm -rf "$WORK"
exit $fail
