#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program in its real window under Wine and Xvfb: the greeting
# and the first prompt drawn white on black, Enter opens the exploration on
# its red background, a letter is named, Esc ends the exploration, Enter
# reaches the menu and Esc there ends the program with 0. Sound goes to the
# wave-out device through an ALSA file device, whose capture must hold sound.
#   window_smoke.sh BUILD-WINDOWS
set -u
BUILD=$(cd "${1:?Windows build directory}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../sdl/xvfb.sh"
. "$HERE/wine_env.sh"
xvfb_start
wine_restart
WORK=$(mktemp -d)
DUMP="$WORK/screen.txt"
cd "$BUILD"
T0=$(date +%s%N)
HOME="$WINE_HOME" TECLORA_SCREEN_DUMP="$DUMP" wine teclora.exe >"$WORK/out" 2>"$WORK/err" &
PROG_PID=$!
fail=0
shot() { import -window root "$WORK/$1.png" 2>/dev/null; }
wait_screen() {  # text [seconds]
  local secs=${2:-15}
  for _ in $(seq $((secs * 20))); do
    grep -qF -- "$1" "$DUMP" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "FAILED: \"$1\" never appeared"; cat "$DUMP" 2>/dev/null; cat "$WORK/err"
  cp "$WORK"/*.png "$BUILD/" 2>/dev/null
  exit 1
}
# Fraction of the screenshot's pixels of one colour.
colour_fraction() {  # shot r g b
  convert "$WORK/$1.png" -fill black +opaque "rgb($2,$3,$4)" -fill white -opaque "rgb($2,$3,$4)" \
    -colorspace gray -format '%[fx:mean]' info:
}
at_least() { awk -v v="$1" -v m="$2" 'BEGIN { exit !(v >= m) }'; }

wait_screen "TECLORA," 30
T1=$(date +%s%N)
shot greeting
wait_screen "Para sair, tecle Esc"
shot prompt
white=$(colour_fraction prompt 255 255 255) black=$(colour_fraction prompt 0 0 0)
at_least "$white" 0.0001 || { echo "FAILED: no white text at the prompt ($white)"; fail=1; }
at_least "$black" 0.5 || { echo "FAILED: the background is not black ($black)"; fail=1; }
echo "greeting and prompt drawn: white $white, black $black of the screen"

WID=$(xdotool search --onlyvisible --class teclora 2>/dev/null | head -1)
[ -n "$WID" ] && xdotool windowfocus --sync "$WID" 2>/dev/null
xdotool key Return
wait_screen "apertar ESCAPE"
shot exploration
red=$(colour_fraction exploration 255 0 0)
at_least "$red" 0.001 || { echo "FAILED: no red background in the exploration ($red)"; fail=1; }
echo "exploration drawn: red $red of the screen"
xdotool key a
wait_screen "a"
xdotool key Escape
wait_screen "encerrado"
xdotool key Return
wait_screen "Tecle Esc para sair"
xdotool key Escape
wait_exit "$PROG_PID" 20
PROG_PID=
[ "$EXIT_CODE" = 0 ] || { echo "FAILED: exit code $EXIT_CODE after Esc at the menu"; fail=1; }
if grep -q "nenhum dispositivo de som" "$WORK/err"; then
  echo "FAILED: the wave-out device did not open"; fail=1
fi
# What reached the device, every stream appended by ALSA.
if [ -s "$WINE_SOUND" ]; then
  RAW=(-t raw -r 11025 -e unsigned-integer -b 8 -c 1)
  secs=$(awk -v n="$(stat -c %s "$WINE_SOUND")" 'BEGIN { printf "%.2f", n / 11025 }')
  rms=$(sox "${RAW[@]}" "$WINE_SOUND" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  echo "sound written to the device: $secs s, RMS $rms"
  at_least "${rms:-0}" 0.005 || { echo "FAILED: the device got only silence"; fail=1; }
  at_least "$secs" 2 || { echo "FAILED: less sound at the device than the greeting and prompts"; fail=1; }
else
  echo "FAILED: nothing was written to the sound device"; fail=1
fi
echo "start to greeting drawn: $(( (T1 - T0) / 1000000 )) ms (Wine's start included)"
wineserver -k 2>/dev/null
[ $fail = 0 ] && echo "window checks passed"
rm -rf "$WORK"
exit $fail
