#!/usr/bin/env bash
# A mouse button released while a dialog is open is released for the window
# too. With the rotation stopped, the right button held in the view scrolls
# the texture; X opens the raw-texture dialog, the button is released over
# the dialog, Escape closes it; then moves without a button must leave the
# view as it is (the scrolling ended with the release). A right drag before
# shows that scrolling changes the view at all. The same once more with the
# button held through the dialog and released over the message box that a
# file that is no raw texture brings; and a left drag turning a surface's
# segment, released over the dialog.
#
# Usage: release_in_dialog.sh TESSALINE EXPECTED_WINDOW SOURCE_DIR
set -u
CASE_NAME=e2e-release-in-dialog
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: release_in_dialog.sh TESSALINE EXPECTED_WINDOW SOURCE_DIR}
EXPECTED_WINDOW=${2:?}
SOURCE_DIR=${3:?}
e2e_init

OBJECT=$(first_3ds "$SOURCE_DIR/assets/objects")
[ -n "$OBJECT" ] || fail "assets/objects holds no .3ds sample"

# The view of a fresh screenshot, cut out to the file given.
view_now() {
  screenshot "$WORK/now.png"
  crop "$WORK/now.png" "$(view_rect)" "$1"
}

# Waits until two screenshots of the view a moment apart are equal (the
# frames drawn since the last input are all alike); leaves it in the file.
view_settled() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  view_now "$1"
  while :; do
    sleep 0.3
    view_now "$WORK/settled-next.png"
    [ "$(differing_pixels "$1" "$WORK/settled-next.png")" = 0 ] && return 0
    cp "$WORK/settled-next.png" "$1"
    [ $SECONDS -lt $deadline ] || fail "$2: the view does not stand still"
  done
}

start_xvfb 1280x1024
start_program release
dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "no open-file dialog within ${E2E_TIMEOUT}s"
choose_in_dialog "$dialog" "$OBJECT"
wait_for_main_window
expect_state start
wait_for_state start
press F11 stopped
view_settled "$WORK/stopped.png" "F11"

# A window point in the view and its screen position.
px=$((WIN_X + 300))
py=$((WIN_Y + 300))

# Scrolling shows in the view.
move_pointer "$px" "$py"
xdo mousedown 3 || fail "xdotool could not press the right button"
move_pointer $((px + 40)) $((py + 30))
sleep 0.5
view_now "$WORK/scrolled.png"
xdo mouseup 3 || fail "xdotool could not release the right button"
diff=$(differing_pixels "$WORK/stopped.png" "$WORK/scrolled.png")
[ "$diff" != 0 ] || fail "a right drag does not change the view; scrolling cannot be seen here"
e2e_log "a right drag scrolls the texture ($diff pixels changed)"

# The button held into the dialog and released there.
move_pointer "$px" "$py"
xdo mousedown 3 || fail "xdotool could not press the right button"
xdo key x || fail "xdotool could not press X"
dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "X opened no dialog within ${E2E_TIMEOUT}s"
geometry=$(xdo getwindowgeometry --shell "$dialog") || fail "no geometry of the dialog"
dx=$(echo "$geometry" | sed -n 's/^X=//p')
dy=$(echo "$geometry" | sed -n 's/^Y=//p')
move_pointer $((dx + 200)) $((dy + 150))
xdo mouseup 3 || fail "xdotool could not release the right button"
e2e_log "right button released over the dialog $dialog"
xdo windowfocus "$dialog" >/dev/null 2>&1
xdo key Escape || fail "xdotool could not press Escape"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ -n "$(xdo search --onlyvisible --name "^$DIALOG_CAPTION\$" 2>/dev/null)" ]; do
  [ $SECONDS -lt $deadline ] || fail "the dialog did not close on Escape"
  sleep 0.1
done
view_settled "$WORK/after-dialog.png" "after the dialog"

# Moves without a button: nothing may scroll.
move_pointer $((px + 60)) $((py + 40))
move_pointer $((px - 30)) $((py + 10))
move_pointer $((px + 90)) $((py - 50))
sleep 0.5
view_now "$WORK/moved.png"
diff=$(differing_pixels "$WORK/after-dialog.png" "$WORK/moved.png")
if [ "$diff" != 0 ]; then
  keep_shot "$WORK/now.png" scrolling-on
  fail "moves without a button after the dialog still scroll the texture ($diff pixels changed)"
fi
e2e_log "moves after the dialog leave the view as it was"

# The same through the message box that follows a file that is no raw
# texture: the button is held through the dialog and released over the box.
printf 'not a texture\n' >"$RUN_DIR/notes.raw"
move_pointer "$px" "$py"
xdo mousedown 3 || fail "xdotool could not press the right button"
xdo key x || fail "xdotool could not press X"
dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "X opened no dialog within ${E2E_TIMEOUT}s"
# By its name alone: the dialog opens in the program's directory, which holds
# no folder the location field's completion would offer.
choose_in_dialog "$dialog" notes.raw
box=$(find_window "^$MESSAGE_CAPTION\$")
[ -n "$box" ] || fail "no message box for a file that is no raw texture within ${E2E_TIMEOUT}s"
geometry=$(xdo getwindowgeometry --shell "$box") || fail "no geometry of the message box"
bx=$(echo "$geometry" | sed -n 's/^X=//p')
by=$(echo "$geometry" | sed -n 's/^Y=//p')
move_pointer $((bx + 20)) $((by + 20))
xdo mouseup 3 || fail "xdotool could not release the right button"
e2e_log "right button held through the dialog, released over the message box $box"
xdo windowfocus "$box" >/dev/null 2>&1
xdo key Return || fail "xdotool could not press Return"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ -n "$(xdo search --onlyvisible --name "^$MESSAGE_CAPTION\$" 2>/dev/null)" ]; do
  [ $SECONDS -lt $deadline ] || fail "the message box did not close on Return"
  sleep 0.1
done
view_settled "$WORK/after-box.png" "after the message box"
move_pointer $((px + 60)) $((py + 40))
move_pointer $((px - 30)) $((py + 10))
sleep 0.5
view_now "$WORK/moved-after-box.png"
diff=$(differing_pixels "$WORK/after-box.png" "$WORK/moved-after-box.png")
if [ "$diff" != 0 ]; then
  keep_shot "$WORK/now.png" scrolling-on-after-box
  fail "moves without a button after the message box still scroll the texture ($diff pixels changed)"
fi
e2e_log "moves after the message box leave the view as it was"

# A left drag on a surface ("r.s.") turns its current segment with every
# move; held into the dialog and released over it, the turning must end.
press F2 heart
press F2 tetrahedron
press F2 surface
view_settled "$WORK/surface.png" "the surface"
move_pointer "$px" "$py"
xdo mousedown 1 || fail "xdotool could not press the left button"
move_pointer $((px + 50)) $((py + 35))
sleep 0.5
view_now "$WORK/turned.png"
diff=$(differing_pixels "$WORK/surface.png" "$WORK/turned.png")
[ "$diff" != 0 ] || fail "a left drag does not turn the segment; the turning cannot be seen here"
e2e_log "a left drag turns the current segment ($diff pixels changed)"
xdo key x || fail "xdotool could not press X"
dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "X opened no dialog within ${E2E_TIMEOUT}s"
geometry=$(xdo getwindowgeometry --shell "$dialog") || fail "no geometry of the dialog"
dx=$(echo "$geometry" | sed -n 's/^X=//p')
dy=$(echo "$geometry" | sed -n 's/^Y=//p')
move_pointer $((dx + 200)) $((dy + 150))
xdo mouseup 1 || fail "xdotool could not release the left button"
e2e_log "left button released over the dialog $dialog"
xdo windowfocus "$dialog" >/dev/null 2>&1
xdo key Escape || fail "xdotool could not press Escape"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ -n "$(xdo search --onlyvisible --name "^$DIALOG_CAPTION\$" 2>/dev/null)" ]; do
  [ $SECONDS -lt $deadline ] || fail "the dialog did not close on Escape"
  sleep 0.1
done
view_settled "$WORK/after-left.png" "after the dialog"
move_pointer $((px - 40)) $((py + 60))
move_pointer $((px + 70)) $((py - 20))
sleep 0.5
view_now "$WORK/moved-after-left.png"
diff=$(differing_pixels "$WORK/after-left.png" "$WORK/moved-after-left.png")
if [ "$diff" != 0 ]; then
  keep_shot "$WORK/now.png" turning-on
  fail "moves without a button after the dialog still turn the segment ($diff pixels changed)"
fi
e2e_log "moves after the dialog leave the surface as it was"

send_key Escape
wait_for_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
echo "$CASE_NAME: PASS"
