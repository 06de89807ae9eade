#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the engine's agreement with espeak-ng pt-br on a fixed sample of
# 10 000 words of the Brazilian word list.
#   tools/tts-agree/run.sh [BUILD_DIR] [WORK_DIR] [tune|check|all]
# The word list is split once by a hash of each word: a third is the check
# part, never tuned on (the default); rules are tuned on the rest.
set -euo pipefail
build=${1:-build}
work=${2:-$build/tts-agree}
part=${3:-check}
mkdir -p "$work"
# Lower-case words of letters only, of one part, every 8th: the same sample each run.
grep -E '^[a-záéíóúâêôãõàçü]+$' /usr/share/dict/brazilian |
  python3 -c 'import sys, zlib
part = sys.argv[1]
for w in sys.stdin:
    check = zlib.crc32(w.strip().encode()) % 3 == 0
    if part == "all" or check == (part == "check"): sys.stdout.write(w)' "$part" |
  awk 'NR % 8 == 0 && ++n <= 10000' > "$work/words.txt"
sed 's/$/./' "$work/words.txt" | espeak-ng -v pt-br -q -x --stdin > "$work/espeak.txt"
"$build/tts-agree" "$build/drive_c/kvsys/lirafontts" "$work/words.txt" "$work/espeak.txt" \
  "$work/failures.txt"
echo "failures: $work/failures.txt"
