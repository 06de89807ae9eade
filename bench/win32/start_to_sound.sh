#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's start on both systems, under Xvfb, median of N runs
# (5 unless given): from the launch to the greeting in the window's screen
# dump, and to the first bytes of sound at the device (SDL's disk driver on
# Linux; on Windows the wave-out device, through Wine and an ALSA file
# device). Wine's own start is inside the Windows figures.
#   bench/win32/start_to_sound.sh [N]     (after scripts/build-windows, and
#                                         bench_first_sample in build/)
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUNS=${1:-5}
BUILD=$ROOT/build-windows
. "$ROOT/tests/sdl/xvfb.sh"
. "$ROOT/tests/win32/wine_env.sh"
xvfb_start
wine_restart
WORK=$(mktemp -d)
now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# A loud sample past a header of $2 bytes in file $1 (silence written
# before the first sound does not count)?
sounding() { [ -f "$1" ] && "$ROOT/build/bench_first_sample" loud "$1" "$2"; }
measure() {  # name header-bytes sound-file command...
  local name=$1 header=$2 sound=$3; shift 3
  rm -f "$WORK/dump" "$sound"
  local t0 greet="" first=""
  t0=$(now)
  TECLORA_SCREEN_DUMP="$WORK/dump" "$@" >/dev/null 2>&1 &
  PROG_PID=$!
  for _ in $(seq 600); do
    [ -z "$greet" ] && grep -q "TECLORA," "$WORK/dump" 2>/dev/null && greet=$(now)
    [ -z "$first" ] && sounding "$sound" "$header" && first=$(now)
    [ -n "$greet" ] && [ -n "$first" ] && break
    sleep 0.01
  done
  kill "$PROG_PID" 2>/dev/null; wait "$PROG_PID" 2>/dev/null; PROG_PID=
  [ "$name" = windows ] && wineserver -k 2>/dev/null
  echo "$(( (${greet:-$t0} - t0) / 1000000 )) $(( (${first:-$t0} - t0) / 1000000 ))" >> "$WORK/$name"
}
for _ in $(seq "$RUNS"); do
  (cd "$ROOT/build" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sdl.raw" \
     measure linux 0 "$WORK/sdl.raw" ./teclora)
  (cd "$BUILD" && HOME="$WINE_HOME" measure windows 0 "$WINE_SOUND" wine teclora.exe)
done
for name in linux windows; do
  echo "$name: start to greeting drawn $(cut -d' ' -f1 "$WORK/$name" | median) ms," \
       "start to first sound at the device $(cut -d' ' -f2 "$WORK/$name" | median) ms (median of $RUNS)"
done
rm -rf "$WORK"
