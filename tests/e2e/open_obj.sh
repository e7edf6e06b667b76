#!/usr/bin/env bash
# An OBJ file opened by the real program, twice on a private 1280 x 800 X
# server: chosen in the start-up dialog, and named on the command line (no
# dialog then). Each time the panel and the title strip show what the
# headless shell shows for the same file, and once the rotation is stopped in
# flat shading the view is, pixel for pixel, a frame the headless shell
# renders of that file; Escape ends the program with exit code 0. A third run
# names the file while GTK cannot start: X then says so and the program goes on.
#
# Usage: open_obj.sh TESSALINE EXPECTED_WINDOW SOURCE_DIR
set -u
CASE_NAME=e2e-open-obj
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: open_obj.sh TESSALINE EXPECTED_WINDOW SOURCE_DIR}
EXPECTED_WINDOW=${2:?}
SOURCE_DIR=${3:?}
e2e_init

# In the dialog the sample is chosen by its name in the folder the dialog
# opens in; on the command line a copy with a space and a non-ASCII letter in
# its name is named.
SAMPLE="$SOURCE_DIR/assets/objects/torus.obj"
[ -f "$SAMPLE" ] || fail "no torus.obj among the samples"
mkdir -p "$WORK/meshes"
NAMED="$WORK/meshes/tor us é.obj"
cp "$SAMPLE" "$NAMED"

run_once() {
  local label=$1 dialog lit angle
  EVENTS=()
  if [ "$label" = dialog ]; then
    OBJECT=$SAMPLE
    start_program "$label"
    dialog=$(find_window "^$DIALOG_CAPTION\$")
    [ -n "$dialog" ] || fail "$label: no open-file dialog within ${E2E_TIMEOUT}s"
    choose_in_dialog "$dialog" "$(basename "$OBJECT")"
  else
    OBJECT=$NAMED
    start_program "$label" "$OBJECT"
  fi
  wait_for_main_window
  if [ "$label" = command-line ]; then
    [ -z "$(xdotool search --onlyvisible --name "^$DIALOG_CAPTION\$" 2>/dev/null)" ] ||
      fail "$label: a dialog appeared though a file was named"
  fi
  expect_state "$label"
  wait_for_state "$label"
  lit=$(lit_pixels "$SHOT" "$(view_rect)")
  [ "$lit" -ge 200 ] || fail "$label: the view is black ($lit lit pixels)"
  # Draw model 14 -> 0 -> 1 (flat shading), then stop the rotation.
  press space "$label-model0"
  press space "$label-model1"
  press F11 "$label-stopped"
  sleep 0.5
  screenshot "$WORK/$label-still.png"
  keep_shot "$WORK/$label-still.png" "$label"
  angle=$(match_view "$WORK/$label-still.png" "$label")
  e2e_log "$label: the view is the headless frame of the file at rotation $angle, pixel for pixel"
  focus_window "$WINDOW_ID"
  xdo key Escape || fail "$label: xdotool could not press Escape"
  wait_for_exit
  [ "$EXIT_CODE" = 0 ] || fail "$label: exit code $EXIT_CODE, expected 0"
  e2e_log "$label: exit code 0"
}

# With a file named, the dialog toolkit is not needed at start-up; when it
# cannot start, X says so on standard error and in the status line (right of
# the draw model's name), and the program goes on.
no_toolkit() {
  local label=no-toolkit before after deadline
  EVENTS=()
  E2E_GDK_BACKEND=wayland start_program "$label" "$OBJECT"
  wait_for_main_window
  expect_state "$label"
  wait_for_state "$label"
  # The status line's area: from x = 10 + 36 * 8 + 24, one text line high.
  local status="400x16+322+10"
  before=$(lit_pixels "$SHOT" "$status")
  [ "$before" = 0 ] || fail "$label: the status line shows something before X ($before lit pixels)"
  # Nothing has tried the toolkit yet: with a file named, start-up needs no dialog.
  ! grep -q 'GTK could not start' "$RUN_DIR/output.log" || fail "$label: GTK was started before X asked for it"
  send_key x
  deadline=$((SECONDS + 3))
  while :; do
    screenshot "$WORK/$label-x.png"
    after=$(lit_pixels "$WORK/$label-x.png" "$status")
    [ "$after" -gt 20 ] && break
    [ $SECONDS -lt $deadline ] || fail "$label: the status line stays empty after X"
    sleep 0.2
  done
  keep_shot "$WORK/$label-x.png" "$label"
  grep -q 'GTK could not start' "$RUN_DIR/output.log" || fail "$label: standard error does not say that GTK could not start"
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$label: the program ended after X"
  # A second X fails the same way and says so again.
  send_key x
  deadline=$((SECONDS + 3))
  until [ "$(grep -c 'GTK could not start' "$RUN_DIR/output.log")" -ge 2 ]; do
    [ $SECONDS -lt $deadline ] || fail "$label: a second X says nothing on standard error"
    sleep 0.2
  done
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$label: the program ended after the second X"
  e2e_log "$label: X printed the status line ($after lit pixels) and \"$(head -n 1 "$RUN_DIR/output.log")\""
  send_key Escape
  wait_for_exit
  [ "$EXIT_CODE" = 0 ] || fail "$label: exit code $EXIT_CODE, expected 0"
  e2e_log "$label: exit code 0"
}

start_xvfb 1280x800
run_once dialog
run_once command-line
no_toolkit
echo "$CASE_NAME: PASS"
