#!/usr/bin/env bash
# Drives the real program on a private X server (Xvfb, no window manager):
#   1. the window appears with the open-file dialog, a sample object is chosen
#      by typing its path, the draw model's name is printed in the title strip
#      and the panel is drawn, and Escape ends the program with exit code 0;
#   2. closing the window the way a window manager does (WM_DELETE_WINDOW)
#      also ends it with exit code 0.
# Each run starts in an empty temporary directory. Everything is bounded in
# time; a hung program is killed and the test fails.
#
# Usage: run_e2e.sh TESSALINE [SEND_WM_DELETE]
# Without SEND_WM_DELETE (the helper that sends the close request) the second
# run is skipped. The last screenshot of each run is left in the current
# directory (e2e-escape.png, e2e-close.png) for inspection.
set -u

TESSALINE=${1:?usage: run_e2e.sh TESSALINE [SEND_WM_DELETE]}
SEND_WM_DELETE=${2:-}

SCREEN_WIDTH=1280
SCREEN_HEIGHT=800
# The window layout follows from the screen size.
VIEW_WIDTH=$((SCREEN_WIDTH - 400))
VIEW_HEIGHT=$((SCREEN_HEIGHT - 100))
CAPTION="Tessaline SSE3"

# Checks that must pass, and checks only reported until the parts that draw
# those areas are finished. Tightening a check = moving its name up.
REQUIRED_CHECKS="title_text panel_drawn view_drawn"
REPORTED_CHECKS=""

# The object chosen in the start-up dialog: a sample the program ships.
SAMPLE_OBJECT="$(cd "$(dirname "$0")/../../assets/objects" && pwd)/heart.3ds"
DIALOG_TITLE="Open"

WINDOW_TIMEOUT=20   # seconds for the window to appear
DIALOG_TIMEOUT=20   # seconds for the open-file dialog to appear
DRAW_TIMEOUT=15     # seconds for the required checks to pass on a screenshot
EXIT_TIMEOUT=15     # seconds for the program to end after Escape or close

for tool in Xvfb xdotool import convert timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [ ! -x "$TESSALINE" ]; then
  echo "e2e: $TESSALINE is not an executable" >&2
  exit 1
fi
TESSALINE=$(cd "$(dirname "$TESSALINE")" && pwd)/$(basename "$TESSALINE")
OUT_DIR=$(pwd)
# Only read by sanitizer builds of the program.
LSAN_SUPPRESSIONS="$(cd "$(dirname "$0")" && pwd)/lsan.supp"

WORK=$(mktemp -d)
XVFB_PID=""
PROGRAM_PID=""
WINDOW_ID=""
EXIT_CODE=""

# Ends the program started last, if it still runs: TERM reaches it through
# timeout; KILL if that is not enough.
stop_program() {
  if [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
    kill -TERM "$PROGRAM_PID" 2>/dev/null
    sleep 1
    kill -KILL "$PROGRAM_PID" 2>/dev/null
    wait "$PROGRAM_PID" 2>/dev/null
  fi
  PROGRAM_PID=""
}

cleanup() {
  stop_program
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "e2e: FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on the first free display from :90 to :99 and waits until it
# answers. A number some server already answers on is skipped; Xvfb itself
# refuses a number whose lock another server holds, and then the next is tried.
start_xvfb() {
  local n deadline
  for n in $(seq 90 99); do
    if DISPLAY=":$n" timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
      continue
    fi
    Xvfb ":$n" -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp >"$WORK/xvfb-$n.log" 2>&1 &
    XVFB_PID=$!
    deadline=$((SECONDS + 10))
    while [ $SECONDS -lt $deadline ] && kill -0 "$XVFB_PID" 2>/dev/null; do
      if DISPLAY=":$n" timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
        sleep 0.2
        if kill -0 "$XVFB_PID" 2>/dev/null; then
          export DISPLAY=":$n"
          return 0
        fi
      fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  return 1
}

# Number of pixels in the rectangle WxH+X+Y of a PNG that are exactly white.
white_pixels() {
  convert "$1" -crop "$2" +repage -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}

# Number of pixels in the rectangle WxH+X+Y of a PNG that are not black.
lit_pixels() {
  convert "$1" -crop "$2" +repage -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:
}

# The checks on a screenshot; each prints what it found and fails or passes.

# The draw model's name, white 8 x 16 text from (10, 10): x 10..300, y 10..25.
check_title_text() {
  local count
  count=$(white_pixels "$1" 291x16+10+10) || return 1
  echo "title strip: $count white pixels"
  [ "$count" -ge 40 ]
}

# The control panel at the top right: button outlines and labels.
check_panel_drawn() {
  local count
  count=$(lit_pixels "$1" "400x250+$VIEW_WIDTH+0") || return 1
  echo "panel: $count lit pixels"
  [ "$count" -ge 500 ]
}

# The view below the title strip: the rendered object.
check_view_drawn() {
  local count
  count=$(lit_pixels "$1" "${VIEW_WIDTH}x${VIEW_HEIGHT}+0+30") || return 1
  echo "view: $count lit pixels"
  [ "$count" -ge 200 ]
}

# Runs every check in the list on a screenshot; true if all pass.
run_checks() {
  local shot=$1 name all=0
  shift
  for name in "$@"; do
    "check_$name" "$shot" || all=1
  done
  return $all
}

# Starts the program in an empty directory and waits for its window; sets
# PROGRAM_PID and WINDOW_ID.
start_program() {
  local run_dir=$1
  mkdir -p "$run_dir"
  # timeout is a backstop only; it passes the program's exit code through.
  (cd "$run_dir" && exec env SDL_VIDEODRIVER=x11 GDK_BACKEND=x11 \
      LSAN_OPTIONS="suppressions=$LSAN_SUPPRESSIONS:print_suppressions=0" timeout -k 5 120 "$TESSALINE") \
    >"$run_dir/output.log" 2>&1 &
  PROGRAM_PID=$!
  WINDOW_ID=$(timeout "$WINDOW_TIMEOUT" xdotool search --sync --name "^$CAPTION\$" 2>/dev/null | head -n 1)
  if [ -z "$WINDOW_ID" ]; then
    cat "$run_dir/output.log" >&2
    return 1
  fi
}

# Chooses the sample object in the start-up dialog as a user would: Ctrl+L
# opens the location field, the path is typed, Return opens the file.
choose_sample_object() {
  local dialog
  dialog=$(timeout "$DIALOG_TIMEOUT" xdotool search --sync --onlyvisible --name "^$DIALOG_TITLE\$" 2>/dev/null | head -n 1)
  [ -n "$dialog" ] || return 1
  # The dialog sizes itself when it maps; give it a moment to settle.
  sleep 1
  xdotool windowfocus --sync "$dialog" key --clearmodifiers ctrl+l || return 1
  sleep 0.3
  xdotool type --delay 10 "$SAMPLE_OBJECT" || return 1
  sleep 0.3
  xdotool key Return
}

# Takes screenshots until the required checks pass or time runs out; leaves
# the last one at the given path.
screenshot_until_drawn() {
  local shot=$1 deadline=$((SECONDS + DRAW_TIMEOUT))
  while :; do
    timeout 10 import -window root "png:$shot" 2>/dev/null || fail "screenshot failed"
    if run_checks "$shot" $REQUIRED_CHECKS >/dev/null; then
      return 0
    fi
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

# Waits for the program to end and sets EXIT_CODE; false if it does not end
# in time (it is then killed).
wait_for_exit() {
  local deadline=$((SECONDS + EXIT_TIMEOUT))
  while kill -0 "$PROGRAM_PID" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      stop_program
      return 1
    fi
    sleep 0.1
  done
  wait "$PROGRAM_PID"
  EXIT_CODE=$?
  PROGRAM_PID=""
}

# One run: start, check the picture, end it with the given action, expect 0.
run_once() {
  local label=$1 action=$2 run_dir="$WORK/$1" shot name
  shot="$WORK/$label.png"
  start_program "$run_dir" || fail "$label: no window named \"$CAPTION\" within ${WINDOW_TIMEOUT}s"
  echo "$label: window $WINDOW_ID"
  choose_sample_object || { cat "$run_dir/output.log" >&2; fail "$label: could not choose $SAMPLE_OBJECT in the dialog"; }
  echo "$label: chose $SAMPLE_OBJECT"
  screenshot_until_drawn "$shot"
  cp "$shot" "$OUT_DIR/e2e-$label.png" 2>/dev/null
  run_checks "$shot" $REQUIRED_CHECKS || fail "$label: the window's picture is wrong (see e2e-$label.png)"
  for name in $REPORTED_CHECKS; do
    "check_$name" "$shot" || echo "$label: note: $name does not pass yet"
  done

  case $action in
    escape)
      # Without a window manager the keyboard goes where the input focus is.
      xdotool mousemove 100 100 windowfocus "$WINDOW_ID" key Escape || fail "$label: xdotool could not send Escape"
      ;;
    close)
      "$SEND_WM_DELETE" "$WINDOW_ID" || fail "$label: could not send the close request"
      ;;
  esac
  wait_for_exit || { cat "$run_dir/output.log" >&2; fail "$label: still running ${EXIT_TIMEOUT}s after $action"; }
  if [ "$EXIT_CODE" != 0 ]; then
    cat "$run_dir/output.log" >&2
    fail "$label: exit code $EXIT_CODE after $action, expected 0"
  fi
  echo "$label: exit code 0"
}

start_xvfb || fail "no Xvfb could be started on displays :90 to :99"
echo "e2e: Xvfb on $DISPLAY, ${SCREEN_WIDTH}x${SCREEN_HEIGHT}"

run_once escape escape
if [ -n "$SEND_WM_DELETE" ]; then
  run_once close close
else
  echo "e2e: no close helper given; the close run is skipped"
fi
echo "e2e: PASS"
