#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without any audio device the backend still runs: it says once which
# drivers it tried, the wave device reports "no driver" and tones are silent;
# the sound library's own error lines are not printed with ours.
set -u
BUILD=${1:?build directory}
out=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none-such "$BUILD/sdl_audio_check" nodriver 2>"${TMPDIR:-/tmp}/noaudio.$$")
code=$?
err=$(cat "${TMPDIR:-/tmp}/noaudio.$$"); rm -f "${TMPDIR:-/tmp}/noaudio.$$"
echo "$out"
fail=0
[ $code = 0 ] || { echo "FAILED: exit code $code"; fail=1; }
n=$(grep -c 'nenhum dispositivo de som pôde ser aberto (drivers de som tentados: none-such)' <<<"$err")
[ "$n" = 1 ] || { echo "FAILED: the missing device was reported $n times:"; echo "$err"; fail=1; }
# The drivers SDL finds by itself (ALSA prints its own errors when there is
# no card): when our message says no device opened, it stands alone.
err=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa "$BUILD/sdl_audio_check" nodriver 2>&1 >/dev/null)
if grep -q 'nenhum dispositivo de som pôde ser aberto' <<<"$err"; then
  others=$(grep -v 'nenhum dispositivo de som pôde ser aberto' <<<"$err" || true)
  [ -z "$others" ] || { echo "FAILED: the sound library's noise came with our message:"; echo "$others"; fail=1; }
else
  echo "(a sound device opened here: nothing to check for noise)"
fi
exit $fail
