#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak resident memory of a headless run through phase 1 with a lesson of
# N items, each typed right at once (every item is said, typed letter by
# letter with its echo, and judged), for a short and a long lesson, with
# the events and sound files asked for and without.
# Usage: bench/run_headless_memory.sh [BUILD_DIR] [SHORT] [LONG]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
SHORT=${2:-10}
LONG=${3:-10000}
cmake --build "$BUILD" --target teclora >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
WORDS=(casa bola dedo fita gato janela mesa pato rede sapo tela vaca lago nuvem pedra)
lesson() {  # items
  local n=$1 dir=$WORK/l$1
  mkdir -p "$dir"
  cp "$BUILD"/DIGITA[2-5].DAT "$dir/"
  : >"$dir/DIGITA1.DAT"
  {
    printf 'Enter\nEsc\nEnter\n"1"\n'
    for ((i = 0; i < n; i++)); do
      w=${WORDS[i % ${#WORDS[@]}]}
      printf '%s\r\n' "$w" >>"$dir/DIGITA1.DAT"
      printf '"%s"\nEnter\n' "$w"
    done
  } >"$dir/keys.txt"
}
peak() {  # dir, then extra options
  local dir=$1; shift
  (cd "$dir" && TECLORA_CONFIG_DIR="$BUILD/drive_c/windows" /usr/bin/time -f '%M %e' -o "$dir/time" \
     "$BUILD/teclora" --headless keys.txt "$@" >/dev/null 2>"$dir/err" || true)
  read -r kb secs < <(tail -1 "$dir/time")
  echo "$kb $secs"
}
lesson "$SHORT"
lesson "$LONG"
for mode in "no files" "events and sound"; do
  opts=()
  [ "$mode" = "no files" ] || opts=(--events events.txt --audio-out sound.wav)
  read -r s ss < <(peak "$WORK/l$SHORT" "${opts[@]}")
  read -r l ls < <(peak "$WORK/l$LONG" "${opts[@]}")
  awk -v m="$mode" -v s=$s -v l=$l -v ns=$SHORT -v nl=$LONG -v t=$ls \
    'BEGIN { printf "%-17s %5d items %7.1f MB   %6d items %7.1f MB (%.1f s)   ratio %.2f\n", m, ns, s/1024, nl, l/1024, t, l/s }'
  [ "$mode" = "no files" ] || ls -la "$WORK/l$LONG/sound.wav" "$WORK/l$LONG/events.txt" | awk '{print "   " $5, $NF}'
done
