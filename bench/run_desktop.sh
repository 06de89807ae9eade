#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop program as a user's machine runs it, under a private Xvfb with
# SDL's disk audio driver, each figure paired in the same run:
#   start to first sample   teclora, the baseline, and espeak-ng speaking a word
#   idle for 30 s           CPU seconds and wake-ups (context switches) of the
#                           whole process and of its main thread, waiting at
#                           the first prompt after the greeting
#   after 60 s              resident memory and threads
# The baseline is another teclora (an older build) when given, else this one
# with SDL's framebuffer acceleration forced on (the software GL it avoids).
# Usage: bench/run_desktop.sh [BUILD_DIR] [BASELINE_PROGRAM]     (takes ~80 s)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
BASE=${2:-}
cmake --build "$BUILD" --target teclora bench_first_sample >/dev/null
NEW="$BUILD/teclora"
. "$HERE/../tests/sdl/xvfb.sh"
xvfb_start
WORK=$(mktemp -d)
trap 'kill $PIDS 2>/dev/null; xvfb_stop; rm -rf "$WORK"' EXIT
PIDS=

if [ -n "$BASE" ]; then
  base_cmd() { "$@"; }
  BASE_PROG=$BASE
  BASE_NAME="baseline $BASE"
else
  base_cmd() { SDL_FRAMEBUFFER_ACCELERATION=1 "$@"; }
  BASE_PROG=$NEW
  BASE_NAME="baseline: SDL_FRAMEBUFFER_ACCELERATION=1"
fi

echo "== start to first sample (median of 11, disk audio read through a pipe, dated when mixed)"
"$BUILD/bench_first_sample" sdl "$NEW"
echo "   ($BASE_NAME)"
base_cmd "$BUILD/bench_first_sample" sdl "$BASE_PROG"
if command -v espeak-ng >/dev/null; then
  "$BUILD/bench_first_sample" stdout espeak-ng -v pt-br --stdout teclora
fi

# Both programs start together, sound to nowhere, and wait at the first
# prompt once the greeting has been said.
start() {  # name, then the command
  local name=$1; shift
  (cd "$WORK" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$@" >/dev/null 2>&1) &
  echo $! >"$WORK/$name.pid"
}
start new "$NEW"
base_cmd start base "$BASE_PROG"
sleep 1
# The subshell's child is the program.
pid_of() { pgrep -P "$(cat "$WORK/$1.pid")" | head -1; }
NEWPID=$(pid_of new); BASEPID=$(pid_of base)
PIDS="$NEWPID $BASEPID $(cat "$WORK/new.pid") $(cat "$WORK/base.pid")"
T0=$SECONDS
sleep 14   # the greeting and the first prompt are said

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }                 # clock ticks
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/{n += $2} END {print n}'; }
main_switches() { awk '/ctxt_switches/{n += $2} END {print n}' "/proc/$1/task/$1/status"; }
TICK=$(getconf CLK_TCK)
declare -A c0 s0 m0
for p in $NEWPID $BASEPID; do c0[$p]=$(cpu $p); s0[$p]=$(switches $p); m0[$p]=$(main_switches $p); done
sleep 30
echo "== idle 30 s at the first prompt"
for p in $NEWPID $BASEPID; do
  name=teclora; [ "$p" = "$BASEPID" ] && name=$BASE_NAME
  awk -v c=$(( $(cpu $p) - ${c0[$p]} )) -v t=$TICK -v s=$(( $(switches $p) - ${s0[$p]} )) \
      -v m=$(( $(main_switches $p) - ${m0[$p]} )) -v n="$name" \
      'BEGIN { printf "%-45s CPU %.2f s   wake-ups %5.1f/s (main thread %5.1f/s)\n", n, c / t, s / 30, m / 30 }'
done
sleep $(( 60 - (SECONDS - T0) > 0 ? 60 - (SECONDS - T0) : 0 ))
echo "== after 60 s"
for p in $NEWPID $BASEPID; do
  name=teclora; [ "$p" = "$BASEPID" ] && name=$BASE_NAME
  awk -v n="$name" '/^VmRSS/{r=$2} /^Threads/{t=$2} END {printf "%-45s resident %6.1f MB   threads %d\n", n, r / 1024, t}' \
      "/proc/$p/status"
done
