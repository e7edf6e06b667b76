#!/usr/bin/env bash
# A user's session with the real program on a private 1280 x 1024 X server:
# the open-file dialog opens in the sample-objects folder and a sample .3ds
# is chosen by typing its name there (Ctrl+L, name, Return); then the window
# "Tessaline SSE3" must show, after every step, the panel and the title strip
# exactly as the headless shell shows them for the same input, and:
#   - the view is drawn and changes from frame to frame while "run" is on;
#   - Space advances the draw model, and the title strip shows its name;
#   - F11 stops the rotation: two screenshots of the view are equal, and the
#     view is, pixel for pixel, a frame the headless shell renders for that
#     state at some rotation;
#   - a click on "rotary" changes its value name, and F11 runs it again;
#   - F8 writes "object.asc" and "object.3ds" into the working directory,
#     and both read back with the sample's vertex and face counts;
#   - F2 goes to the heart, the tetrahedron and "r.s.", which shows the
#     profile editor bottom right (where the surfaces are built);
#   - Escape ends the program with exit code 0.
# Screenshots of the draw models 1, 2, 5 and 14 and of the profile editor are
# kept in E2E_OUT (default: the current directory).
#
# Usage: session.sh TESSALINE EXPECTED_WINDOW BENCH SOURCE_DIR
set -u
CASE_NAME=e2e-session
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: session.sh TESSALINE EXPECTED_WINDOW BENCH SOURCE_DIR}
EXPECTED_WINDOW=${2:?}
BENCH=${3:?}
SOURCE_DIR=${4:?}
e2e_init

OBJECT=$(first_3ds "$SOURCE_DIR/assets/objects")
[ -n "$OBJECT" ] || fail "assets/objects holds no .3ds sample"

# The view is drawn (for a built draw model) and moves while "run" is on.
check_view_runs() {
  local label=$1 lit deadline=$((SECONDS + E2E_TIMEOUT))
  [ "$(expected draw_model | cut -d' ' -f3)" = 1 ] || {
    e2e_log "$label: draw model $(expected draw_model | cut -d' ' -f1) is not built yet; its view is not checked"
    return 0
  }
  lit=$(lit_pixels "$SHOT" "$(view_rect)")
  [ "$lit" -ge 50 ] || fail "$label: the view is black ($lit lit pixels)"
  crop "$SHOT" "$(view_rect)" "$WORK/view-a.png"
  while :; do
    screenshot "$WORK/later.png"
    crop "$WORK/later.png" "$(view_rect)" "$WORK/view-b.png"
    [ "$(differing_pixels "$WORK/view-a.png" "$WORK/view-b.png")" != 0 ] && break
    [ $SECONDS -lt $deadline ] || fail "$label: the view has not changed in ${E2E_TIMEOUT}s while running"
    sleep 0.1
  done
  e2e_log "$label: view drawn ($lit lit pixels) and turning"
}

# Vertex and face counts of an object file as our readers see it.
object_counts() {
  "$BENCH" --screen 600x300 --frames 1 --warmup 0 --csv --model 1 --object "$1" 2>/dev/null |
    awk -F, 'NR == 2 { print $3 " " $4 }'
}

start_xvfb 1280x1024
start_program session

dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "no open-file dialog within ${E2E_TIMEOUT}s"
e2e_log "dialog $dialog; choosing $(basename "$OBJECT") in the folder it opened in"
choose_in_dialog "$dialog" "$(basename "$OBJECT")"
wait_for_main_window

expect_state start
wait_for_state start
e2e_log "start: panel and title \"$(expected title)\" as the headless shell shows them"
keep_shot "$SHOT" model14
check_view_runs start

model=14
for want in 0 1 2 3 4 5; do
  press space "model$want"
  model=$want
  [ "$(expected draw_model | cut -d' ' -f1)" = "$want" ] || fail "Space did not lead to draw model $want"
  expect_changed title.png "Space to draw model $want"
  e2e_log "Space: draw model $want, \"$(expected title)\""
  case $want in 1 | 2 | 5) keep_shot "$SHOT" "model$want" ;; esac
  check_view_runs "model$want"
done

press F11 stopped
expect_changed panel.png F11
crop "$SHOT" "$(view_rect)" "$WORK/stopped-a.png"
sleep 0.5  # a number of frames pass; with the rotation stopped they are all alike
screenshot "$WORK/stopped-later.png"
crop "$WORK/stopped-later.png" "$(view_rect)" "$WORK/stopped-b.png"
diff=$(differing_pixels "$WORK/stopped-a.png" "$WORK/stopped-b.png")
[ "$diff" = 0 ] || fail "F11: the view still changes after stopping ($diff pixels)"
e2e_log "F11: stopped, two screenshots of the view are equal"
angle=$(match_view "$WORK/stopped-later.png" F11)
e2e_log "F11: the view is the headless frame of draw model $(expected draw_model | cut -d' ' -f1) at rotation $angle, pixel for pixel"

click_item rotary rotary-x
expect_changed panel.png "the click on \"rotary\""
e2e_log "click on \"rotary\": its value name changed as in the headless shell"
press F11 running-x
check_view_runs running-x

[ ! -e "$RUN_DIR/object.asc" ] && [ ! -e "$RUN_DIR/object.3ds" ] || fail "object files exist before saving"
press F8 saved
# The next key's state on screen proves the save command before it has run to its end.
press F2 heart
expect_changed panel.png "F2 to heart"
for f in object.asc object.3ds; do
  [ -s "$RUN_DIR/$f" ] || fail "F8 did not write $f into the working directory"
done
want=$(object_counts "$OBJECT")
[ -n "$want" ] || fail "the bench cannot read the sample $OBJECT"
for f in object.asc object.3ds; do
  got=$(object_counts "$RUN_DIR/$f")
  [ "$got" = "$want" ] || fail "$f reads back with vertices and faces \"$got\", the sample has \"$want\""
done
e2e_log "F8: object.asc and object.3ds written and read back ($want vertices and faces)"
check_view_runs heart
lit=$(lit_pixels "$SHOT" "$(editor_rect)")
[ "$lit" = 0 ] || fail "the profile editor area is drawn while the heart is shown"

press F2 tetrahedron
expect_changed panel.png "F2 to tetrahedron"
check_view_runs tetrahedron
press F2 surface
expect_changed panel.png "F2 to surface"
if [ "$(expected profile_editor)" = 1 ]; then
  lit=$(lit_pixels "$SHOT" "$(editor_rect)")
  [ "$lit" -ge 500 ] || fail "\"r.s.\": the profile editor is not drawn bottom right ($lit lit pixels)"
  keep_shot "$SHOT" profile-editor
  e2e_log "F2: \"r.s.\" with the profile editor drawn ($lit lit pixels)"
else
  e2e_log "F2: \"r.s.\" shows no profile editor in the headless shell either (surfaces not built yet)"
fi

focus_window "$WINDOW_ID"
xdo key Escape || fail "xdotool could not press Escape"
wait_for_exit
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE, expected 0"
e2e_log "Escape: exit code 0"
echo "$CASE_NAME: PASS"
