#!/usr/bin/env bash
# The window's instruments under the real program on a private 1280 x 1024 X
# server, with a sample .3ds chosen in the start-up dialog and the rotation
# stopped (F11):
#   - P writes "tessaline-0001.png" in the working directory, equal pixel for
#     pixel to the view on screen, and the status line right of the name says
#     so exactly as the headless shell prints it;
#   - G writes "tessaline-gallery-0001.png", equal to `tessaline-bench
#     --gallery` of the same object at the same angles (but for the two bump
#     tiles, whose bumps come from the randomly seeded generator), the status
#     line says so, and the view afterwards is the view before;
#   - M fills the status line with the timings ("... ms  ... fps ..."), which
#     change as they are refreshed, and M again blacks it out;
#   - Escape ends the program with exit code 0.
#
# Usage: instruments.sh TESSALINE EXPECTED_WINDOW BENCH SOURCE_DIR
set -u
CASE_NAME=e2e-instruments
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: instruments.sh TESSALINE EXPECTED_WINDOW BENCH SOURCE_DIR}
EXPECTED_WINDOW=${2:?}
BENCH=${3:?}
SOURCE_DIR=${4:?}
e2e_init
command -v tesseract >/dev/null 2>&1 || fail "tesseract is missing (scripts/setup installs it)"

OBJECT=$(first_3ds "$SOURCE_DIR/assets/objects")
[ -n "$OBJECT" ] || fail "assets/objects holds no .3ds sample"

STATUS_X=322  # right of the 36-character name at x = 10, three characters clear

# The status line's first N characters on screen (window coordinates).
status_rect() {
  echo "$(($1 * 8))x16+$STATUS_X+10"
}

# Waits until the status line starts with the first N characters of the
# status text the headless shell printed for the state (status.png).
wait_for_status() {
  local name=$1 chars=$2 deadline=$((SECONDS + E2E_TIMEOUT)) diff
  convert "$EXPECT_DIR/status.png" -crop "$((chars * 8))x16+0+0" +repage "png:$WORK/status-want.png" ||
    fail "$name: the headless shell printed no status text"
  while :; do
    screenshot "$WORK/$name.png"
    crop "$WORK/$name.png" "$(status_rect "$chars")" "$WORK/status-now.png"
    diff=$(differing_pixels "$WORK/status-now.png" "$WORK/status-want.png")
    [ "$diff" = 0 ] && return 0
    if [ $SECONDS -ge $deadline ]; then
      cp "$WORK/status-now.png" "$E2E_OUT/$CASE_NAME-$name-status-shown.png"
      fail "$name: the status line does not show \"$(expected status)\" ($diff pixels differ," \
        "see $CASE_NAME-$name-status-shown.png)"
    fi
    sleep 0.1
  done
}

# A file the program is writing: there, and no longer growing.
wait_for_file() {
  local path=$1 deadline=$((SECONDS + E2E_TIMEOUT)) size=-1 now
  while :; do
    if [ -s "$path" ]; then
      now=$(stat -c %s "$path")
      [ "$now" = "$size" ] && return 0
      size=$now
    fi
    [ $SECONDS -lt $deadline ] || fail "$(basename "$path") was not written within ${E2E_TIMEOUT}s"
    sleep 0.2
  done
}

start_xvfb 1280x1024
start_program instruments
dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "no open-file dialog within ${E2E_TIMEOUT}s"
choose_in_dialog "$dialog" "$(basename "$OBJECT")"
wait_for_main_window
expect_state start
wait_for_state start

press F11 stopped
angle=$(match_view "$SHOT" F11)
e2e_log "F11: stopped at rotation $angle"
crop "$SHOT" "$(view_rect)" "$WORK/view-before.png"

# P: the picture of the view.
EVENTS+=("key:p")
expect_state picture
[ "$(expected status)" = "wrote tessaline-0001.png" ] || fail "P: the headless shell says \"$(expected status)\""
send_key p
wait_for_status picture 24
wait_for_file "$RUN_DIR/tessaline-0001.png"
[ "$(identify -format %wx%h "$RUN_DIR/tessaline-0001.png")" = "880x924" ] || fail "P: the picture is not 880 x 924"
diff=$(differing_pixels "$RUN_DIR/tessaline-0001.png" "$WORK/view-before.png")
[ "$diff" = 0 ] || fail "P: tessaline-0001.png differs from the view on screen in $diff pixels"
e2e_log "P: tessaline-0001.png equals the view; the status line says \"$(expected status)\""

# G: the gallery of the current state.
EVENTS+=("key:g")
expect_state gallery
case $(expected status) in
  "wrote tessaline-gallery-0001.png in "*" ms") ;;
  *) fail "G: the headless shell says \"$(expected status)\"" ;;
esac
send_key g
wait_for_status gallery 36  # "wrote tessaline-gallery-0001.png in ", the time aside
wait_for_file "$RUN_DIR/tessaline-gallery-0001.png"
"$BENCH" --gallery "$WORK/bench-gallery.png" --object "$OBJECT" --angles "0,$angle,0" >/dev/null ||
  fail "the bench could not draw the gallery"
# Tiles 4 and 8 (bump mapping, bump with texture) read the bump map.
mask="-fill black -draw 'rectangle 1300,4 1619,263' -draw 'rectangle 976,268 1295,527'"
eval convert "$RUN_DIR/tessaline-gallery-0001.png" "$mask" "png:$WORK/ours-masked.png"
eval convert "$WORK/bench-gallery.png" "$mask" "png:$WORK/bench-masked.png"
diff=$(differing_pixels "$WORK/ours-masked.png" "$WORK/bench-masked.png")
[ "$diff" = 0 ] || fail "G: the gallery differs from the bench's in $diff pixels"
screenshot "$WORK/after-gallery.png"
crop "$WORK/after-gallery.png" "$(view_rect)" "$WORK/view-after.png"
diff=$(differing_pixels "$WORK/view-before.png" "$WORK/view-after.png")
[ "$diff" = 0 ] || fail "G: the view after the gallery differs from the one before in $diff pixels"
keep_shot "$RUN_DIR/tessaline-gallery-0001.png" gallery
e2e_log "G: the gallery equals the bench's; the view is as before"

# M: the timings, refreshed while on.
send_key m
deadline=$((SECONDS + E2E_TIMEOUT))
first=""
while :; do
  screenshot "$WORK/timings.png"
  crop "$WORK/timings.png" "$(status_rect 60)" "$WORK/timings-now.png"
  text=$(convert "$WORK/timings-now.png" -negate -resize 300% png:- | tesseract - - 2>/dev/null | tr -s ' \n' '  ')
  case $text in
    *fps*) if [ -z "$first" ]; then
      first=$text
      cp "$WORK/timings-now.png" "$WORK/timings-first.png"
    elif [ "$(differing_pixels "$WORK/timings-now.png" "$WORK/timings-first.png")" != 0 ]; then
      break
    fi ;;
  esac
  [ $SECONDS -lt $deadline ] || fail "M: no refreshed timings in the status line within ${E2E_TIMEOUT}s (read: \"$text\")"
  sleep 0.3
done
e2e_log "M: the status line shows the timings, refreshed (\"$text\")"
send_key m
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(lit_pixels "$(screenshot "$WORK/off.png"; echo "$WORK/off.png")" "$(status_rect 60)")" = 0 ]; do
  [ $SECONDS -lt $deadline ] || fail "M again: the status line is not blacked out within ${E2E_TIMEOUT}s"
  sleep 0.2
done
e2e_log "M again: the status line is black"

focus_window "$WINDOW_ID"
xdo key Escape || fail "xdotool could not press Escape"
wait_for_exit
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE, expected 0"
echo "$CASE_NAME: PASS"
