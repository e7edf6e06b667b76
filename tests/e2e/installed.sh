#!/usr/bin/env bash
# The installed program: installed into a scratch prefix, started from
# there, its open-file dialog opens in PREFIX/share/tessaline/objects (a
# sample's bare name typed there opens it), the window shows the panel and
# the title as the headless shell does, and Escape ends it with exit code 0.
#
# Usage: installed.sh CMAKE BUILD_DIR EXPECTED_WINDOW
set -u
CASE_NAME=e2e-installed
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

CMAKE=${1:?usage: installed.sh CMAKE BUILD_DIR EXPECTED_WINDOW}
BUILD_DIR=${2:?}
EXPECTED_WINDOW=${3:?}
TESSALINE=$BUILD_DIR/tessaline
e2e_init

PREFIX="$WORK/prefix"
"$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
TESSALINE="$PREFIX/bin/tessaline"
[ -x "$TESSALINE" ] || fail "no bin/tessaline in the prefix"
sample=$(first_3ds "$PREFIX/share/tessaline/objects")
[ -n "$sample" ] || fail "no .3ds sample in share/tessaline/objects"

start_xvfb 1280x1024
start_program installed
dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "no open-file dialog within ${E2E_TIMEOUT}s"
choose_in_dialog "$dialog" "$(basename "$sample")"
wait_for_main_window
OBJECT=$sample
expect_state start
wait_for_state start
e2e_log "the dialog opened in share/tessaline/objects: $(basename "$sample") was found there and is shown"
focus_window "$WINDOW_ID"
xdo key Escape || fail "xdotool could not press Escape"
wait_for_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
echo "$CASE_NAME: PASS"
