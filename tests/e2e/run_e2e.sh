#!/usr/bin/env bash
# The program's window on a private 1280 x 800 X server, twice, each run in
# an empty directory:
#   1. the open-file dialog appears with the window, a sample object is chosen
#      by typing its path (Ctrl+L, path, Return), the panel and the title strip
#      show what the headless shell shows, the view is drawn, and Escape ends
#      the program with exit code 0;
#   2. the same start, then closing the window the way a window manager does
#      (WM_DELETE_WINDOW) also ends it with exit code 0.
# Without SEND_WM_DELETE (the helper that sends the close request) the second
# run is skipped. The first screenshot of each run that shows the right state
# is kept in the current directory (e2e-window-escape.png, e2e-window-close.png).
#
# Usage: run_e2e.sh TESSALINE EXPECTED_WINDOW SOURCE_DIR [SEND_WM_DELETE]
set -u
CASE_NAME=e2e-window
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: run_e2e.sh TESSALINE EXPECTED_WINDOW SOURCE_DIR [SEND_WM_DELETE]}
EXPECTED_WINDOW=${2:?}
SOURCE_DIR=${3:?}
SEND_WM_DELETE=${4:-}
e2e_init

OBJECT=$(first_3ds "$SOURCE_DIR/assets/objects")
[ -n "$OBJECT" ] || fail "assets/objects holds no .3ds sample"

# One run: start, choose the sample, check the picture, end it with the given
# action, expect exit code 0.
run_once() {
  local label=$1 lit dialog
  start_program "$label"
  dialog=$(find_window "^$DIALOG_CAPTION\$")
  [ -n "$dialog" ] || fail "$label: no open-file dialog within ${E2E_TIMEOUT}s"
  choose_in_dialog "$dialog" "$OBJECT"
  wait_for_main_window
  expect_state "$label"
  wait_for_state "$label"
  keep_shot "$SHOT" "$label"
  lit=$(lit_pixels "$SHOT" "$(view_rect)")
  [ "$lit" -ge 200 ] || fail "$label: the view is black ($lit lit pixels)"
  e2e_log "$label: panel and title \"$(expected title)\" as the headless shell shows them, view drawn ($lit lit pixels)"
  case $label in
    escape)
      focus_window "$WINDOW_ID"
      xdo key Escape || fail "$label: xdotool could not press Escape"
      ;;
    close)
      timeout 10 "$SEND_WM_DELETE" "$WINDOW_ID" || fail "$label: could not send the close request"
      ;;
  esac
  wait_for_exit
  [ "$EXIT_CODE" = 0 ] || fail "$label: exit code $EXIT_CODE, expected 0"
  e2e_log "$label: exit code 0"
}

start_xvfb 1280x800
run_once escape
if [ -n "$SEND_WM_DELETE" ]; then
  run_once close
else
  e2e_log "no close helper given; the close run is skipped"
fi
echo "$CASE_NAME: PASS"
