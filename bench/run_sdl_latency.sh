#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key-to-sound latency of the desktop backend, with SDL's off-screen video
# and its disk audio driver (which paces itself like a real device): the
# device alone, then a typed letter's spoken echo through the speech core.
# Usage: bench/run_sdl_latency.sh [BUILD_DIR]
set -euo pipefail
BUILD=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
cmake --build "$BUILD" --target bench_sdl_latency bench_echo_latency >/dev/null
for bench in bench_sdl_latency bench_echo_latency; do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    "$BUILD/$bench" 2> >(grep -v '^CRITICAL' >&2)
done
