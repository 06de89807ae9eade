#!/usr/bin/env bash
# Measures the engine's agreement with espeak-ng pt-br on a fixed sample of
# 10 000 words of the Brazilian word list.
#   tools/tts-agree/run.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
build=${1:-build}
work=${2:-$build/tts-agree}
mkdir -p "$work"
# Lower-case words of letters only, every 25th: the same sample each run.
grep -E '^[a-záéíóúâêôãõàçü]+$' /usr/share/dict/brazilian | awk 'NR % 25 == 0 && ++n <= 10000' \
  > "$work/words.txt"
sed 's/$/./' "$work/words.txt" | espeak-ng -v pt-br -q -x --stdin > "$work/espeak.txt"
"$build/tts-agree" "$build/drive_c/kvsys/lirafontts" "$work/words.txt" "$work/espeak.txt" \
  "$work/failures.txt"
echo "failures: $work/failures.txt"
