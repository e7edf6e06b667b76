#!/usr/bin/env bash
# The Windows program, tessaline.exe, under wine on a private 1280 x 800 X
# server, driven by xdotool as a user would, in a wine prefix of its own:
#   - its open-file dialog appears; the sample's whole path is typed and
#     accepted with Return;
#   - the window "Tessaline SSE3" shows the panel exactly as the headless
#     shell of the Linux build shows it for the same input;
#   - with the rotation stopped (F11), a right-button drag in the view let go
#     of over the raw-texture dialog (X) scrolls nothing once it is closed;
#   - Space changes the draw model's name in the title strip (read back by
#     OCR) to the one the headless shell names;
#   - F11 stops the rotation, and the view is then, pixel for pixel, a frame
#     the Linux build renders for that state;
#   - F8 writes "object.asc" and "object.3ds" into the working directory,
#     the same bytes as the Linux build writes in that state;
#   - Escape ends the program with exit code 0;
#   - started with the sample's path, closing the window as a window manager
#     does (WM_DELETE_WINDOW, with SEND_WM_DELETE) ends it with exit code 0;
#   - started with a file that is no object, it shows the message box
#     "Not an 3d object file or read error." (read back by OCR), and OK ends
#     it with exit code 1.
# Every wait is bounded; the program, the wine server and Xvfb are ended by
# their process ids.
#
# Usage: e2e_wine.sh TESSALINE_EXE EXPECTED_WINDOW SOURCE_DIR [SEND_WM_DELETE]
# EXPECTED_WINDOW and SEND_WM_DELETE are the Linux build's helpers.
set -u
CASE_NAME=e2e-wine
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../e2e" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: e2e_wine.sh TESSALINE_EXE EXPECTED_WINDOW SOURCE_DIR}
EXPECTED_WINDOW=${2:?}
SOURCE_DIR=${3:?}
SEND_WM_DELETE=${4:-}
[ -x "$EXPECTED_WINDOW" ] || {
  echo "$CASE_NAME: FAIL: no Linux helper at $EXPECTED_WINDOW (make build first)" >&2
  exit 1
}
WINE64=${TESSALINE_WINE:-/usr/lib/wine/wine64}
WINESERVER=$(dirname "$WINE64")/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=$(dirname "$WINE64")/wineserver
[ -x "$WINE64" ] && [ -x "$WINESERVER" ] || {
  echo "$CASE_NAME: FAIL: no wine64 (Debian package wine64)" >&2
  exit 1
}
command -v tesseract >/dev/null 2>&1 || {
  echo "$CASE_NAME: FAIL: tesseract is missing (scripts/setup installs it)" >&2
  exit 1
}
e2e_init

WINESERVER_PID=""
wine_cleanup() {
  end_with_child "$PROGRAM_PID"
  PROGRAM_PID=""
  if [ -n "$WINESERVER_PID" ]; then
    # The prefix's own helper processes (services, explorer) go with the
    # server; -k ends them, then the server is ended by its id.
    timeout 10 "$WINESERVER" -k >/dev/null 2>&1
    end_process "$WINESERVER_PID"
    WINESERVER_PID=""
  fi
  e2e_cleanup
}
trap wine_cleanup EXIT

export WINEPREFIX="$WORK/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The whole path of the sample as Windows names it: drive Z: is the root.
OBJECT="$SOURCE_DIR/assets/objects/PXLSHIP.3DS"
[ -f "$OBJECT" ] || fail "no sample $OBJECT"
WINDOWS_OBJECT="Z:$(echo "$OBJECT" | tr / '\\')"

start_xvfb 1280x800

# The server in the foreground and persistent, so that it has a process id
# of our own and the prefix's programs all talk to it.
mkdir -p "$WINEPREFIX"
timeout -k 5 "$E2E_BACKSTOP" "$WINESERVER" -f -p >"$WORK/wineserver.log" 2>&1 &
WINESERVER_PID=$!
e2e_log "making the wine prefix"
timeout -k 5 120 "$WINE64" wineboot -i >"$WORK/wineboot.log" 2>&1 || fail "wineboot -i failed"

# Starts the program under wine in a fresh directory RUN_DIR with the
# arguments given; sets PROGRAM_PID.
start_wine_program() {
  RUN_DIR="$WORK/$1"
  shift
  mkdir -p "$RUN_DIR"
  (cd "$RUN_DIR" && exec timeout -k 5 "$E2E_BACKSTOP" "$WINE64" "$TESSALINE" "$@") >"$RUN_DIR/output.log" 2>&1 &
  PROGRAM_PID=$!
}

start_wine_program session

dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "no open-file dialog within ${E2E_TIMEOUT}s"
e2e_log "dialog $dialog; typing $WINDOWS_OBJECT"
# The dialog's file-name field has the keyboard when it opens.
WIN_X=0 WIN_Y=0
focus_window "$dialog"
xdo type --delay 30 "$WINDOWS_OBJECT" || fail "xdotool could not type the path"
xdo key Return || fail "xdotool could not press Return"
wait_for_main_window

# Takes screenshots until the panel equals the headless one; SHOT holds the last.
wait_for_panel() {
  local name=$1 deadline=$((SECONDS + E2E_TIMEOUT)) diff
  SHOT="$WORK/$name.png"
  while :; do
    screenshot "$SHOT"
    crop "$SHOT" "$(panel_rect)" "$WORK/panel-now.png"
    diff=$(differing_pixels "$WORK/panel-now.png" "$EXPECT_DIR/panel.png")
    [ "$diff" = 0 ] && return 0
    if [ $SECONDS -ge $deadline ]; then
      cp "$WORK/panel-now.png" "$E2E_OUT/$CASE_NAME-$name-panel-shown.png"
      cp "$EXPECT_DIR/panel.png" "$E2E_OUT/$CASE_NAME-$name-panel-expected.png"
      fail "$name: after ${E2E_TIMEOUT}s the panel differs from the headless one in $diff pixels"
    fi
    sleep 0.2
  done
}

# Letters only, in lower case, with the shapes OCR confuses with l made l.
letters() {
  tr 'I|1' 'lll' | tr -cd 'A-Za-z' | tr 'A-Z' 'a-z'
}

# The draw model's name as OCR reads it off the title strip (one line, at
# four times the size).
title_text() {
  convert "$1" -crop "$(on_screen 300x20+8+8)" +repage -colorspace gray -resize 400% "$WORK/title-ocr.png" &&
    tesseract "$WORK/title-ocr.png" - --psm 7 2>/dev/null | letters
}

# Waits until the title strip reads as the headless shell's name for the state.
wait_for_title() {
  local name=$1 want got deadline=$((SECONDS + E2E_TIMEOUT))
  want=$(expected title | letters)
  while :; do
    screenshot "$WORK/$name-title.png"
    got=$(title_text "$WORK/$name-title.png")
    [ "$got" = "$want" ] && return 0
    [ $SECONDS -lt $deadline ] || fail "$name: the title strip reads \"$got\", not \"$(expected title)\""
    sleep 0.2
  done
}

expect_state start
wait_for_panel start
keep_shot "$SHOT" start
lit=$(lit_pixels "$SHOT" "$(view_rect)")
[ "$lit" -ge 200 ] || fail "start: the view is black ($lit lit pixels)"
wait_for_title start
e2e_log "start: the panel as the headless shell shows it, title \"$(expected title)\", view drawn ($lit lit pixels)"

# The mend across dialogs: the right button held in the view (texture
# scrolling), X opens the raw-texture dialog over it, the button is let go of
# there and the dialog closed with Escape; moving the pointer in the view
# afterwards must not scroll the floor's texture.
EVENTS+=("key:F11")
expect_state stopped14
send_key F11
wait_for_panel stopped14
sleep 0.5
screenshot "$WORK/before-dialog.png"
crop "$WORK/before-dialog.png" "$(view_rect)" "$WORK/before-dialog-view.png"
move_pointer $((WIN_X + 300)) $((WIN_Y + 200))
xdo mousedown 3 || fail "xdotool could not press the right button"
xdo key x || fail "xdotool could not press X"
raw_dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$raw_dialog" ] || { xdo mouseup 3; fail "X: no raw-texture dialog within ${E2E_TIMEOUT}s"; }
xdo mouseup 3 || fail "xdotool could not release the right button"
focus_window "$raw_dialog"
xdo key Escape || fail "xdotool could not press Escape in the dialog"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ -n "$(xdo search --onlyvisible --name "^$DIALOG_CAPTION\$" 2>/dev/null)" ]; do
  [ $SECONDS -lt $deadline ] || fail "the raw-texture dialog is still open ${E2E_TIMEOUT}s after Escape"
  sleep 0.1
done
move_pointer $((WIN_X + 500)) $((WIN_Y + 400))
move_pointer $((WIN_X + 700)) $((WIN_Y + 300))
sleep 0.5
screenshot "$WORK/after-dialog.png"
crop "$WORK/after-dialog.png" "$(view_rect)" "$WORK/after-dialog-view.png"
diff=$(differing_pixels "$WORK/before-dialog-view.png" "$WORK/after-dialog-view.png")
[ "$diff" = 0 ] || fail "the right button let go of over the dialog still scrolls the texture ($diff pixels changed)"
e2e_log "the right button let go of over the raw-texture dialog is released for the window too"
EVENTS+=("key:F11")
expect_state running14
send_key F11
wait_for_panel running14

EVENTS+=("key:space")
expect_state model0
send_key space
wait_for_panel model0
wait_for_title model0
e2e_log "Space: the title strip reads \"$(expected title)\""

EVENTS+=("key:F11")
expect_state stopped
expect_changed panel.png F11
send_key F11
wait_for_panel stopped
sleep 0.5  # frames pass; with the rotation stopped they are all alike
screenshot "$WORK/stopped.png"
mkdir -p "$WORK/linux-save"
angle_dir="$WORK/expected/match-view"
mkdir -p "$angle_dir"
crop "$WORK/stopped.png" "$(view_rect)" "$angle_dir/crop.png"
convert "$angle_dir/crop.png" "PNG32:$angle_dir/view.png" || fail "cannot convert the view for matching"
"$EXPECTED_WINDOW" "${SCREEN_WIDTH}x${SCREEN_HEIGHT}" "$OBJECT" "$angle_dir" --match-view "$angle_dir/view.png" \
  --save-into "$WORK/linux-save" "${EVENTS[@]}" >"$angle_dir/info" 2>"$angle_dir/errors" || {
  cp "$angle_dir/crop.png" "$E2E_OUT/$CASE_NAME-unmatched-view.png"
  fail "F11: the view is no frame the Linux build renders: $(cat "$angle_dir/errors")"
}
angle=$(sed -n 's/^view_angle //p' "$angle_dir/info")
e2e_log "F11: the view is the Linux build's frame at rotation $angle, pixel for pixel"

[ ! -e "$RUN_DIR/object.asc" ] && [ ! -e "$RUN_DIR/object.3ds" ] || fail "object files exist before saving"
focus_window "$WINDOW_ID"
xdo key F8 || fail "xdotool could not press F8"
deadline=$((SECONDS + E2E_TIMEOUT))
until [ -s "$RUN_DIR/object.asc" ] && [ -s "$RUN_DIR/object.3ds" ]; do
  [ $SECONDS -lt $deadline ] || fail "F8 did not write object.asc and object.3ds into the working directory"
  sleep 0.1
done
sleep 0.5  # the writes are replacements, whole when the names appear; let the program go on
for f in object.asc object.3ds; do
  size=$(stat -c %s "$RUN_DIR/$f") want=$(stat -c %s "$WORK/linux-save/$f")
  [ "$size" = "$want" ] || fail "F8: $f has $size bytes, the Linux build writes $want"
  cmp -s "$RUN_DIR/$f" "$WORK/linux-save/$f" || fail "F8: $f differs from the Linux build's in its bytes"
done
e2e_log "F8: object.asc ($(stat -c %s "$RUN_DIR/object.asc") bytes) and object.3ds ($(stat -c %s "$RUN_DIR/object.3ds") bytes) as the Linux build writes them, byte for byte"

focus_window "$WINDOW_ID"
xdo key Escape || fail "xdotool could not press Escape"
wait_for_exit
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE, expected 0"
e2e_log "Escape: exit code 0"

if [ -n "$SEND_WM_DELETE" ]; then
  start_wine_program close "$WINDOWS_OBJECT"
  wait_for_main_window
  timeout 10 "$SEND_WM_DELETE" "$WINDOW_ID" || fail "close: could not send the close request"
  wait_for_exit
  [ "$EXIT_CODE" = 0 ] || fail "close: exit code $EXIT_CODE, expected 0"
  e2e_log "close: the window closed as a window manager closes it, exit code 0"
else
  e2e_log "no close helper given; the close run is skipped"
fi

start_wine_program bad-file "Z:$(echo "$SOURCE_DIR/assets/objects/README.md" | tr / '\\')"
box=$(find_window "^$MESSAGE_CAPTION\$")
[ -n "$box" ] || fail "bad file: no message box within ${E2E_TIMEOUT}s"
want=$(echo "Not an 3d object file or read error." | letters)
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(window_text "$box" | letters)" = "$want" ]; do
  [ $SECONDS -lt $deadline ] || fail "bad file: the box reads \"$(window_text "$box")\""
  sleep 0.2
done
focus_window "$box"
xdo key Return || fail "bad file: xdotool could not press Return"
wait_for_exit
[ "$EXIT_CODE" = 1 ] || fail "bad file: exit code $EXIT_CODE, expected 1"
e2e_log "bad file: \"Not an 3d object file or read error.\", then exit code 1"
echo "$CASE_NAME: PASS"
