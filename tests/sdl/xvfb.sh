# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the window tests: a private virtual X server for one test.
# Sourced; sets DISPLAY and stops the server when the test ends.

# The programs a test starts get an empty home of their own: a user's own
# settings (~/.config/teclora/KORAVI.INI) never reach them. (Wine's runs
# keep the homes their set-up gave them.)
if [ -z "${WINEPREFIX:-}" ]; then
  TECLORA_EMPTY_HOME=$(mktemp -d "${TMPDIR:-/tmp}/teclora_home.XXXXXX")
  export HOME="$TECLORA_EMPTY_HOME" XDG_CONFIG_HOME="$TECLORA_EMPTY_HOME/.config"
fi
xvfb_start() {
  command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
  local n tries=0
  while :; do
    n=$(( 97 + RANDOM % 400 ))
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
    tries=$((tries + 1)); [ $tries -lt 50 ] || { echo "no free display"; exit 1; }
  done
  # -noreset: the server keeps its keyboard state (locks, options) when its
  # last client leaves, as a desktop does between programs.
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'xvfb_stop' EXIT
  export DISPLAY=:$n
  for _ in $(seq 100); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.05
  done
  # No server-side key actions (zap, VT switches): keys are the program's.
  # XVFB_SERVER_KEYS=on keeps them, as a desktop has them.
  [ "${XVFB_SERVER_KEYS:-}" = on ] || setxkbmap -option srvrkeys:none 2>/dev/null || true
}

xvfb_stop() {
  [ -n "${PROG_PID:-}" ] && kill "$PROG_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  [ -n "${TECLORA_EMPTY_HOME:-}" ] && rm -rf "$TECLORA_EMPTY_HOME"
  return 0
}

# Waits for a window whose title matches $1; prints its id. Up to half a
# minute: the sanitizer build on a loaded two-core machine starts slowly.
wait_window() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Fraction (0..1) of near-white pixels in a rectangle of a screenshot.
white_fraction() {  # file w h x y
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace gray -threshold 90% -format '%[fx:mean]' info:
}

# Waits up to $2 seconds for process $1 (a child of this shell) to end and
# sets EXIT_CODE to its exit code, or to "timeout".
wait_exit() {
  local pid=$1 secs=$2
  EXIT_CODE=timeout
  for _ in $(seq $((secs * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      EXIT_CODE=$?
      return 0
    fi
    sleep 0.05
  done
}

# Fails the test unless each named program is in $BUILD.
need_programs() {
  local p
  for p; do [ -x "$BUILD/$p" ] || { echo "FAILED: $BUILD/$p is missing"; exit 1; }; done
}

# Starts the program from $BUILD in its window, its sound written by SDL's
# disk driver to $WORK/sound.raw (signed 16-bit mono at 44100 Hz), stdout
# and stderr to $WORK/out and $WORK/err. Sets PROG_PID, WID, the window's
# X, Y, WIDTH, HEIGHT and its cell size CW x CH (80 x 25 cells).
start_program_window() {
  cd "$BUILD" || exit 1
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.raw" ./teclora >"$WORK/out" 2>"$WORK/err" &
  PROG_PID=$!
  WID=$(wait_window '/teclora$') || { echo "FAILED: no window"; cat "$WORK/err"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  CW=$((WIDTH / 80)) CH=$((HEIGHT / 25))
}

# The first prompt is drawn: "Para reconhecer e treinar o teclado, tecle
# enter." (49 columns) over "Para sair, tecle Esc".
at_first_prompt() {
  import -window root "$WORK/shot.png" 2>/dev/null || return 1
  local a b
  a=$(white_fraction "$WORK/shot.png" $((9 * CW)) "$CH" $((X + 40 * CW)) "$Y")
  b=$(white_fraction "$WORK/shot.png" $((19 * CW)) "$CH" "$X" $((Y + CH)))
  awk -v a="$a" -v b="$b" 'BEGIN { exit !(a > 0.02 && b > 0.02) }'
}

# Waits up to 40 s for the first prompt; otherwise fails the test, after
# running the command given (a screenshot, say), if any.
wait_first_prompt() {
  local deadline=$((SECONDS + 40))
  while [ $SECONDS -lt $deadline ]; do
    at_first_prompt && return 0
    kill -0 "$PROG_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAILED: the first prompt never appeared"
  "$@"
  cat "$WORK/err"
  exit 1
}

# From the first prompt into phase 1's answer field: Enter starts the
# exploration, Esc ends it, Enter skips the finger instructions, 1 chooses
# the first phase, and 77 goes into the answer field. Each key cuts the
# speech before it and waits in the queue for its reader.
keys_to_first_answer() {
  xdotool windowfocus --sync "$WID" 2>/dev/null || true
  local k
  for k in Return Escape Return 1 7 7; do
    xdotool key "$k"
    sleep 0.4
  done
  sleep 1
}
