#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a private speech-dispatcher that plays into a null audio driver,
# runs a command against it (the real version-5 voice tests, a benchmark),
# and stops it.  Usage: speechd_real.sh COMMAND [ARG...]
set -u
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG...]"; exit 2; }
command -v speech-dispatcher >/dev/null || { echo "SKIP: speech-dispatcher is not installed"; exit 77; }
WORK=$(mktemp -d)
trap 'kill "$SPD_PID" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp -r /etc/speech-dispatcher "$XDG_CONFIG_HOME/"
# The stock set-up waits for a sound card; a null libao driver needs none.
sed -i -E 's/^#? *AudioOutputMethod .*/AudioOutputMethod "libao"/' "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
grep -q '^AudioOutputMethod "libao"' "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" ||
  echo 'AudioOutputMethod "libao"' >>"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
echo "default_driver=null" >"$HOME/.libao"
speech-dispatcher -s -t 0 -C "$XDG_CONFIG_HOME/speech-dispatcher" -L "$WORK" >"$WORK/spd.log" 2>&1 &
SPD_PID=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] && break
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] || { echo "speech-dispatcher did not start"; cat "$WORK/spd.log"; exit 1; }
TECLORA_SPEECHD_TEST=1 "$@"
