#!/usr/bin/env bash
# Runs a program in a window of its own virtual X server (Xvfb, which draws
# OpenGL through Mesa), drives it with the keyboard through the X server,
# copies the screen, and ends the program.
#
# usage: window_session.sh SCRATCH SECONDS KEYS TAPS -- PROGRAM [ARG...]
#        window_session.sh SCRATCH --steps STEPS -- PROGRAM [ARG...]
#
# The first form holds keys down for a while, copies the screen and ends the
# program with the termination signal. KEYS is a comma list of X key names
# held down ("Up,space"), TAPS a comma list of keys pressed and let go once
# a second (a menu's or an intro's button); "-" for none. Writes
# SCRATCH/screen.xwd and SCRATCH/program.log and prints "window found",
# then "status N" with the program's exit status.
# Settings in the environment: SCREEN (WxH, default 800x600); TAP_MS, how
# long each tap holds its keys down, in milliseconds (else xdotool's own);
# TAP_AFTER, a text of the program's output before which nothing is tapped;
# TAP_ONCE=1 taps once only; TAP_UNTIL, a text of the program's output
# after which nothing more is tapped (a menu reached, not to be left).
#
# The second form plays the file STEPS, one step a line ("#" starts a
# comment), each after the one before it has ended:
#   wait TEXT [within SECONDS]
#                        until a line of the program's output after the line
#                        the last wait found holds TEXT followed by a space
#                        or the line's end (at most SECONDS, default 120,
#                        of the game's clock when it reports its frames
#                        with --trace-frames: a loaded machine slows the
#                        game, whose clock steps at most 0.1 s a frame,
#                        so the wall clock would give up on a game still
#                        on its way; else of the wall clock)
#   tap KEYS [MS]        presses the keys (a comma list) and lets them go,
#                        after MS milliseconds if given
#   tap KEYS until TEXT [within SECONDS]
#                        taps the keys, waits for TEXT as "wait" does, and
#                        taps again each time the game answered the tap with
#                        a sound and no TEXT (or nothing while it drew 30
#                        frames; 2 s without --trace-frames): for a
#                        key the game takes only once it is ready, where
#                        no traced text tells when (a film, an on-screen
#                        keyboard fading in)
#   hold KEYS            presses the keys and keeps them down
#   release KEYS         lets held keys go
#   shot NAME            copies the screen to SCRATCH/NAME.xwd; with the
#                        game's --trace-frames, once a frame after the one of
#                        the line the last wait found has been drawn
#   frames N             until the game (run with --trace-frames) has drawn
#                        N frames after the line the last wait found, or
#                        after the frame it had drawn when the last key went
#                        if that is later: a menu of the race takes one
#                        press a frame
#   seconds S            until the game's clock (--trace-frames) has counted
#                        S seconds (a decimal) after the line the last wait
#                        found: a film takes a key only a while after it
#                        starts, and says nothing when
#   resize W H           moves the window to the screen's top left corner
#                        and makes it W x H, as a window manager's maximise
#                        does
#   close                asks the window to close as a window manager's close
#                        button does (the WM_DELETE_WINDOW message; the
#                        termination signal where python3 cannot send it)
#   kill                 sends the program the termination signal
# A game that reports its frames is waited on as long as it draws: a step
# fails only once it has drawn nothing for STALL_LIMIT seconds (default 60).
# It prints "window found", "step N: LINE" as each step starts, "step N
# failed: ..." (the steps end there and the program is ended), and "status
# N" with the program's exit status once it has ended (at most EXIT_WAIT
# seconds after the last step, default 120; else "status timeout" after it
# is killed).
set -u
scratch=$1
if [ "${2:-}" = "--steps" ]; then
  steps=$3
  shift 4
else
  steps=""
  seconds=$2 keys=$3 taps=$4
  shift 5
fi
mkdir -p "$scratch/fb"
# The runner and its X server take a core before the machine's other work
# (where it may raise them: as root), the game keeps the caller's place: on
# a loaded machine a runner left waiting for a core noticed the game's lines
# seconds late, and pressed keys and copied the screen on later screens than
# the steps meant.
game_nice=()
if renice -n -10 -p $$ >/dev/null 2>&1; then
  game_nice=(nice -n 10)
fi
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
"${game_nice[@]}" "$@" >"$scratch/program.log" 2>&1 &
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

# Sends the window WM_PROTOCOLS / WM_DELETE_WINDOW through libX11, as a
# window manager does when its close button is pressed.
close_window() {
  python3 - "$1" <<'PYTHON'
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
event = Event()
event.message.type = 33  # ClientMessage
event.message.window = int(sys.argv[1])
event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.message.format = 32
event.message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x.XSendEvent(display, event.message.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
sys.exit(0 if sent else 1)
PYTHON
}

# The line number of the first line after line $2 of the program's output
# that holds the text $1 followed by a space or the line's end; none if not
# there yet.
find_text() {
  local pattern
  pattern=$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g')
  tail -n "+$(($2 + 1))" "$scratch/program.log" | grep -n -m1 -E -- "${pattern}( |\$)" | cut -d: -f1
}

# Ends the program: the status once it has ended by itself within $1
# seconds, else the termination signal, else the kill signal.
finish() {
  local limit=$(( $1 * 10 )) waited=0
  while kill -0 $program 2>/dev/null && [ $waited -lt $limit ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 $program 2>/dev/null; then
    kill -KILL $program 2>/dev/null
    wait $program 2>/dev/null
    echo "status timeout"
  else
    wait $program
    echo "status $?"
  fi
}

# Splits "TEXT [within SECONDS]" into text and limit.
parse_wait() {
  text=$1 limit=${WAIT_LIMIT:-120}
  if [[ "$1" =~ ^(.*[^ ])\ +within\ +([0-9]+)$ ]]; then
    text=${BASH_REMATCH[1]} limit=${BASH_REMATCH[2]}
  fi
}

# The number and clock of the last frame the program reported drawn ("frame
# N drawn T"), "N T"; nothing when it reports no frames. Read from the end
# of the output, so that a long run costs no more than a short one.
last_drawn() {
  tail -n 64 "$scratch/program.log" | awk '$1 == "frame" && $3 == "drawn" { f = $2; t = $4 } END { if (f != "") print f, t }'
}

# Whether the program has stalled: no new frame drawn for STALL_LIMIT
# seconds (default 60) since $stall_at, when $stall_frame was the last one.
# Reads and moves both. Only a program that reports its frames stalls.
stalled() {
  local frame clock
  read -r frame clock <<<"$(last_drawn)"
  [ -z "${frame:-}" ] && return 1
  if [ "$frame" != "$stall_frame" ]; then
    stall_frame=$frame stall_at=$SECONDS
    return 1
  fi
  [ $((SECONDS - stall_at)) -ge "${STALL_LIMIT:-60}" ]
}

# Waits for the text $1 in a line after line $found of the program's output
# (or, if given, the text $3 after line $4) for $2 seconds: of the game's
# clock when it reports its frames (on a loaded machine that clock falls
# behind the wall's), else of the wall clock; on $1, moves $found to its line and
# succeeds. Sets $failed when the time is up without $3 given, the program
# stalled, or it ended.
wait_text() {
  local deadline=$((SECONDS + $2)) at other start="" frame clock
  stall_frame="" stall_at=$SECONDS
  while :; do
    at=$(find_text "$1" "$found")
    if [ -n "$at" ]; then
      found=$((found + at))
      return 0
    fi
    if [ -n "${3:-}" ] && [ -n "$(find_text "$3" "$4")" ]; then
      return 1
    fi
    if ! kill -0 $program 2>/dev/null; then
      at=$(find_text "$1" "$found")
      if [ -n "$at" ]; then
        found=$((found + at))
        return 0
      fi
      failed="the program ended before \"$1\""
      return 1
    fi
    read -r frame clock <<<"$(last_drawn)"
    if [ -n "${frame:-}" ]; then
      [ -z "$start" ] && start=$clock
      if awk -v now="$clock" -v from="$start" -v limit="$2" 'BEGIN { exit !(now - from >= limit) }'; then
        [ -z "${3:-}" ] && failed="no \"$1\" within $2 s of the game's clock"
        return 1
      fi
      if stalled; then
        failed="no \"$1\": the game drew no frame for ${STALL_LIMIT:-60} s"
        return 1
      fi
    elif [ $SECONDS -ge $deadline ]; then
      [ -z "${3:-}" ] && failed="no \"$1\" within $2 s"
      return 1
    fi
    sleep 0.1
  done
}

# Waits until the program reports the $1-th frame drawn after the frame the
# line $found belongs to ("gui F ..." or "frame F drawn", else the last such
# line before it), as long as it draws (fails once it stalls); at once when
# it reports no frames.
drawn_after_found() {
  local frame
  grep -q -m1 '^frame [0-9]* drawn' "$scratch/program.log" || return 0
  frame=$(head -n "$found" "$scratch/program.log" |
    awk '$1 == "gui" || ($1 == "frame" && $3 == "drawn") { f = $2 } END { print f + 0 }')
  # Counted from a key pressed since, if one was: a runner that noticed the
  # line late would otherwise count frames long gone, and two keys meant a
  # few frames apart would reach the game in one frame's read.
  [ "$pressed_frame" -gt "$frame" ] && frame=$pressed_frame
  stall_frame="" stall_at=$SECONDS
  while ! stalled && kill -0 $program 2>/dev/null; do
    tail -n "+$((found + 1))" "$scratch/program.log" |
      awk -v f="$((frame + $1))" '$1 == "frame" && $3 == "drawn" && $2 >= f { ok = 1; exit } END { exit !ok }' &&
      return 0
    sleep 0.05
  done
  return 1
}

# Waits until the program reports a frame drawn $1 seconds of its clock
# after the last frame it reported before line $found, as long as it draws
# (fails once it stalls); at once when it reports no frames.
counted_after_found() {
  local start
  grep -q -m1 '^frame [0-9]* drawn' "$scratch/program.log" || return 0
  start=$(head -n "$found" "$scratch/program.log" | awk '$1 == "frame" && $3 == "drawn" { t = $4 } END { print t + 0 }')
  stall_frame="" stall_at=$SECONDS
  while ! stalled && kill -0 $program 2>/dev/null; do
    tail -n "+$((found + 1))" "$scratch/program.log" |
      awk -v t="$start" -v s="$1" '$1 == "frame" && $3 == "drawn" && $4 >= t + s { ok = 1; exit } END { exit !ok }' &&
      return 0
    sleep 0.05
  done
  return 1
}

# After a tap of "tap ... until": waits for the text $1 after line $found
# (success, $found moved to its line) or the game's answer without it: a
# sound after line $2, or nothing while it drew 30 frames after that line
# (2 s where it reports no frames: measured in frames, a slow machine's
# late answer is not taken for a tap ignored, nor tapped over).
wait_tap_answer() {
  local frame limit=$((SECONDS + 2)) counting=""
  if grep -q -m1 '^frame [0-9]* drawn' "$scratch/program.log"; then
    counting=1
    frame=$(head -n "$2" "$scratch/program.log" | awk '$1 == "frame" && $3 == "drawn" { f = $2 } END { print f + 0 }')
  fi
  while :; do
    wait_text "$1" 0 "sound" "$2" && return 0
    [ -n "$failed" ] && return 1
    [ -n "$(find_text "sound" "$2")" ] && return 1
    if [ -n "$counting" ]; then
      tail -n "+$(($2 + 1))" "$scratch/program.log" |
        awk -v f="$((frame + 30))" '$1 == "frame" && $3 == "drawn" && $2 >= f { ok = 1; exit } END { exit !ok }' &&
        return 1
    elif [ $SECONDS -ge $limit ]; then
      return 1
    fi
    sleep 0.1
  done
}

# Taps the keys of the comma list $1, held $2 milliseconds if given.
# Keeps in $pressed_frame the last frame the game had drawn when they went.
pressed_frame=0
press() {
  if [ -n "$2" ]; then
    xdotool keydown ${1//,/ } sleep "$(printf '%d.%03d' $(($2 / 1000)) $(($2 % 1000)))" keyup ${1//,/ }
  else
    xdotool key ${1//,/ }
  fi
  local frame
  read -r frame _ <<<"$(last_drawn)"
  pressed_frame=${frame:-0}
}

if [ -n "$steps" ]; then
  held=""
  found=0
  number=0
  failed=""
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%%#*}
    read -r verb rest <<<"$line"
    [ -z "${verb:-}" ] && continue
    echo "step $number: $verb $rest [${SECONDS} s]"
    case "$verb" in
      wait)
        parse_wait "$rest"
        wait_text "$text" "$limit" || true
        ;;
      tap)
        if [[ "$rest" =~ ^([^ ]+)\ +until\ +(.+)$ ]]; then
          names=${BASH_REMATCH[1]}
          parse_wait "${BASH_REMATCH[2]}"
          # The limit counts the game's clock where it reports its frames.
          deadline=$((SECONDS + limit))
          read -r _ tapped_at <<<"$(last_drawn)"
          while :; do
            answered=$(wc -l <"$scratch/program.log")
            press "$names" ""
            # The game's answer: the text (which may also come by itself), or
            # a sound since this tap for a press it took or refused without
            # the text.
            wait_tap_answer "$text" "$answered" && break
            [ -n "$failed" ] && break
            read -r _ clock <<<"$(last_drawn)"
            if { [ -n "${tapped_at:-}" ] &&
              awk -v now="${clock:-0}" -v from="$tapped_at" -v limit="$limit" 'BEGIN { exit !(now - from >= limit) }'; } ||
              { [ -z "${tapped_at:-}" ] && [ $SECONDS -ge $deadline ]; }; then
              failed="no \"$text\" within $limit s of tapping"
              break
            fi
          done
        else
          read -r names ms <<<"$rest"
          press "$names" "${ms:-}"
        fi
        ;;
      hold)
        xdotool keydown ${rest//,/ }
        held="$held ${rest//,/ }"
        ;;
      release)
        xdotool keyup ${rest//,/ }
        ;;
      shot)
        drawn_after_found 1 || true
        cp "$scratch/fb/Xvfb_screen0" "$scratch/$rest.xwd"
        ;;
      resize)
        read -r width height <<<"$rest"
        xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" "$width" "$height" 2>/dev/null ||
          failed="the window could not be resized"
        ;;
      close)
        if ! command -v python3 >/dev/null || ! close_window "$window"; then
          echo "no close message sent: the termination signal instead"
          kill -TERM $program 2>/dev/null
        fi
        ;;
      frames)
        drawn_after_found "$rest" || failed="no $rest frames drawn: the game stalled or ended"
        ;;
      seconds)
        counted_after_found "$rest" || failed="the game's clock did not count $rest s: the game stalled or ended"
        ;;
      kill)
        kill -TERM $program 2>/dev/null
        ;;
      *)
        failed="no such step"
        ;;
    esac
    if [ -n "$failed" ]; then
      echo "step $number failed: $failed"
      break
    fi
  done <"$steps"
  [ -n "$held" ] && xdotool keyup $held 2>/dev/null
  if [ -n "$failed" ]; then
    kill -TERM $program 2>/dev/null
    finish 30
  else
    finish "${EXIT_WAIT:-120}"
  fi
  exit 0
fi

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
