#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in its window under Xvfb with [BRAILLE] MODO=1, heard
# through SDL's disk audio driver: the mode's two tones (800 Hz, 1600 Hz)
# sound when the window opens; in the dictation field, F held (long enough
# to auto-repeat), then D, then both released together type "b", which the
# voice says; the lesson item "b" is then passed. The second item, "é a",
# is typed as all six dots released at once, the space bar, and F. Esc at
# the menu then ends the program with code 0.
set -u
BUILD=${1:?build directory}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../sdl/xvfb.sh"
need_programs teclora
[ -x "$BUILD/e2e_find_waves" ] || { echo "FAILED: $BUILD/e2e_find_waves is missing"; exit 1; }
[ -x "$BUILD/sdl_audio_check" ] || { echo "FAILED: $BUILD/sdl_audio_check is missing"; exit 1; }
xvfb_start
WORK=$(mktemp -d)
LETTERS="$BUILD/drive_c/kvsys/som/letras"
mkdir -p "$WORK/config" "$WORK/lessons"
# The shipped settings with the chord keyboard switched on.
sed 's/^MODO=0/MODO=1/' "$BUILD/drive_c/windows/KORAVI.INI" >"$WORK/config/KORAVI.INI"
grep -q '^MODO=1' "$WORK/config/KORAVI.INI" || { echo "FAILED: no MODO key in the shipped settings"; exit 1; }
# Phase 1 with two items, "b" and "é a" (Windows-1252); the lesson files are
# read from the current directory.
printf 'b\r\n\351 a\r\n' >"$WORK/lessons/DIGITA1.DAT"
cd "$WORK/lessons"
TECLORA_CONFIG_DIR="$WORK/config" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.raw" \
  "$BUILD/teclora" >"$WORK/out" 2>"$WORK/err" &
PROG_PID=$!
WID=$(wait_window '/teclora$') || { echo "FAILED: no window"; cat "$WORK/err"; exit 1; }
xdotool windowfocus --sync "$WID" 2>/dev/null || true
sleep 1
# Enter at the first prompt, Esc in the exploration, Enter after the number
# row, Enter at the menu: phase 1. Keys wait in the queue and cut speech.
for key in Return Escape Return Return; do
  xdotool key "$key"
  sleep 0.7
done
sleep 1.5
# Everything heard up to here stays out of the search for the echo.
before=$(stat -c %s "$WORK/sound.raw" 2>/dev/null || echo 0)
before=$(( before / 2 * 2 ))
xdotool keydown f
sleep 0.9
xdotool keydown d
sleep 0.1
xdotool keyup f d
sleep 2
xdotool key Return
sleep 1.5
xdotool keydown f d s j k l
sleep 0.1
xdotool keyup f d s j k l
sleep 0.3
xdotool key space
sleep 0.3
xdotool key f
sleep 0.3
xdotool key Return
sleep 1.5
xdotool key Escape
wait_exit "$PROG_PID" 20
PROG_PID=
fail=0
if [ "$EXIT_CODE" != 0 ]; then
  echo "FAILED: exit code $EXIT_CODE: the chords did not give the answers, or the program did not end"
  cat "$WORK/err"
  fail=1
fi
"$BUILD/sdl_audio_check" tones "$WORK/sound.raw" 800 1600 || { echo "FAILED: the mode tones"; fail=1; }
tail -c +$((before + 1)) "$WORK/sound.raw" >"$WORK/after.raw"
"$BUILD/e2e_find_waves" "$WORK/after.raw" 44100 60000 "$LETTERS/_98.wav" ||
  { echo "FAILED: the typed b was not heard"; fail=1; }
[ $fail = 0 ] && echo "the chords typed b and \"é a\", the voice said b, the mode tones sounded"
rm -rf "$WORK"
exit $fail
