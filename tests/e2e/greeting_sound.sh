#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in its window under Xvfb, its sound written by SDL's disk
# driver: the greeting's "Versão 1.0" is heard as its recorded number and
# sign waves ("um", the period, "zero"), in that order and back to back;
# Esc then ends the program with code 0.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../sdl/xvfb.sh"
need_programs teclora e2e_find_waves
xvfb_start
WORK=$(mktemp -d)
LETTERS="$BUILD/drive_c/kvsys/som/letras"
start_program_window
# The disk driver writes in real time; "TECLORA, Versão 1.0" takes under 3 s
# once the window is up. Listen until the digits are there (a loaded machine
# may take longer), then press Esc.
find_digits() {
  "$BUILD/e2e_find_waves" "$WORK/sound.raw" 44100 60 \
    "$LETTERS/_um.wav" "$LETTERS/_46.wav" "$LETTERS/_zero.wav"
}
sleep 3
for _ in $(seq 60); do
  find_digits >/dev/null 2>&1 && break
  kill -0 "$PROG_PID" 2>/dev/null || break
  sleep 0.5
done
xdotool windowfocus --sync "$WID" 2>/dev/null || true
xdotool key Escape
wait_exit "$PROG_PID" 20
PROG_PID=
fail=0
[ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after Esc"; cat "$WORK/err"; fail=1; }
find_digits || fail=1
[ $fail = 0 ] && echo "the greeting's digits were heard in order"
rm -rf "$WORK"
exit $fail
