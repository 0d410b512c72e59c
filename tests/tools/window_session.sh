#!/usr/bin/env bash
# Runs a program in a window of its own virtual X server (Xvfb, which draws
# OpenGL through Mesa), holds keys down in it through the X server for a
# while, copies the screen, and ends the program with the termination signal.
# usage: window_session.sh SCRATCH SECONDS KEYS TAPS -- PROGRAM [ARG...]
# KEYS is a comma list of X key names held down ("Up,space"), TAPS a comma
# list of keys pressed and let go once a second (a menu's or an intro's
# button); "-" for none. Writes
# SCRATCH/screen.xwd and SCRATCH/program.log and prints "window found",
# then "status N" with the program's exit status.
# Settings in the environment: SCREEN (WxH, default 800x600); TAP_MS, how
# long each tap holds its keys down, in milliseconds (else xdotool's own);
# TAP_AFTER, a text of the program's output before which nothing is tapped;
# TAP_ONCE=1 taps once only; TAP_UNTIL, a text of the program's output
# after which nothing more is tapped (a menu reached, not to be left).
set -u
scratch=$1 seconds=$2 keys=$3 taps=$4
shift 5
mkdir -p "$scratch/fb"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "no Xvfb or xdotool"; exit 3; }
# The server picks a free display number itself and tells it through fd 3.
Xvfb -displayfd 3 -screen 0 "${SCREEN:-800x600}x24" -fbdir "$scratch/fb" -nolisten tcp 3>"$scratch/display" \
  2>"$scratch/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "the X server did not start"; exit 3; }
export DISPLAY=":$(cat "$scratch/display")"
"$@" >"$scratch/program.log" 2>&1 &
program=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name Quintavale 2>/dev/null | head -1)
if [ -z "$window" ]; then
  kill -TERM $program 2>/dev/null
  wait $program
  echo "no window; status $?"
  exit 0
fi
echo "window found"
xdotool windowfocus --sync "$window" 2>/dev/null
if [ "$keys" != "-" ]; then
  xdotool keydown ${keys//,/ }
fi
# With WAIT_FOR set, the screen is taken 3 s after the program's output
# first holds that text (SECONDS the most to wait), else after SECONDS.
# One xdotool run presses the keys, waits TAP_MS and lets them go.
tap() {
  if [ -n "${TAP_MS:-}" ]; then
    xdotool keydown ${taps//,/ } sleep "$(printf '0.%03d' "$TAP_MS")" keyup ${taps//,/ }
  else
    xdotool key ${taps//,/ }
  fi
}
tapped=0
left=$seconds
while [ "$left" -gt 0 ]; do
  if [ "$taps" != "-" ] && { [ "${TAP_ONCE:-0}" != 1 ] || [ "$tapped" -eq 0 ]; } &&
    { [ -z "${TAP_AFTER:-}" ] || grep -q "$TAP_AFTER" "$scratch/program.log"; } &&
    { [ -z "${TAP_UNTIL:-}" ] || ! grep -q "$TAP_UNTIL" "$scratch/program.log"; }; then
    tap
    tapped=$((tapped + 1))
  fi
  sleep 1
  left=$((left - 1))
  if [ -n "${WAIT_FOR:-}" ] && [ "$left" -gt 3 ] && grep -q "$WAIT_FOR" "$scratch/program.log"; then
    left=3
  fi
done
cp "$scratch/fb/Xvfb_screen0" "$scratch/screen.xwd"
if [ "$keys" != "-" ]; then
  xdotool keyup ${keys//,/ }
fi
kill -TERM $program 2>/dev/null
wait $program
echo "status $?"
