#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key to echo for every voice type, each under its own private Xvfb with
# SDL's disk audio driver: the built-in voice, the engine, espeak-ng, and
# speech-dispatcher (a private service, as the voice tests start it).
# Usage: bench/run_key_echo.sh [BUILD_DIR] [RUNS] [VOICE...]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
RUNS=${2:-30}
shift $(( $# > 2 ? 2 : $# ))
VOICES=${*:-builtin engine espeak speechd}
cmake --build "$BUILD" --target bench_key_echo >/dev/null
. "$HERE/../tests/sdl/xvfb.sh"
for v in $VOICES; do
  (
    xvfb_start
    if [ "$v" = speechd ]; then
      bash "$HERE/../tests/voices/speechd_real.sh" "$BUILD/bench_key_echo" "$v" "$RUNS"
    else
      "$BUILD/bench_key_echo" "$v" "$RUNS"
    fi 2>&1 | { grep -v '^CRITICAL' || true; }
  )
done
