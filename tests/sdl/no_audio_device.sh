#!/usr/bin/env bash
# Without any audio device the backend still runs: it says once which
# drivers it tried, the wave device reports "no driver" and tones are silent.
set -u
BUILD=${1:?build directory}
out=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none-such "$BUILD/sdl_audio_check" nodriver 2>"${TMPDIR:-/tmp}/noaudio.$$")
code=$?
err=$(cat "${TMPDIR:-/tmp}/noaudio.$$"); rm -f "${TMPDIR:-/tmp}/noaudio.$$"
echo "$out"
fail=0
[ $code = 0 ] || { echo "FAILED: exit code $code"; fail=1; }
n=$(grep -c 'no sound device could be opened (audio drivers tried: none-such)' <<<"$err")
[ "$n" = 1 ] || { echo "FAILED: the missing device was reported $n times:"; echo "$err"; fail=1; }
exit $fail
