#!/usr/bin/env bash
# The real program started with a file that is not an object file: the
# message box "Not an 3d object file or read error." appears (its text read
# off the screen), the user clicks its OK button, and the program ends with
# exit code 1.
#
# Usage: bad_file.sh TESSALINE
set -u
CASE_NAME=e2e-bad-file
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: bad_file.sh TESSALINE}
e2e_init
command -v tesseract >/dev/null 2>&1 || fail "tesseract is missing (scripts/setup installs it)"
MESSAGE="Not an 3d object file or read error."

start_xvfb 1280x1024
start_program bad-file
# Neither a 3DS main chunk nor an ASC object: the count pass rejects it.
printf 'These are notes, not an object.\n' >"$RUN_DIR/notes.asc"

dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "no open-file dialog within ${E2E_TIMEOUT}s"
choose_in_dialog "$dialog" "$RUN_DIR/notes.asc"

box=$(find_window "^$MESSAGE_CAPTION\$")
[ -n "$box" ] || fail "no message box within ${E2E_TIMEOUT}s"
# The box is drawn once it is mapped; read it until its text is there.
deadline=$((SECONDS + E2E_TIMEOUT))
until text=$(window_text "$box" "$WORK/box.tsv") && case $text in *"$MESSAGE"*) true ;; *) false ;; esac; do
  [ $SECONDS -lt $deadline ] || fail "the message box reads \"$text\", not \"$MESSAGE\""
  sleep 0.2
done
keep_shot "$WORK/ocr-screen.png" message
e2e_log "message box $box reads \"$text\""

ok=$(word_centre "$box" "$WORK/box.tsv" OK)
[ -n "$ok" ] || fail "no OK button found in the message box"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended before the message was confirmed"
set -- $ok
move_pointer "$1" "$2"
xdo click 1 || fail "xdotool could not click OK"
e2e_log "clicked OK at ($1, $2)"
wait_for_exit
[ "$EXIT_CODE" = 1 ] || fail "exit code $EXIT_CODE after the message, expected 1"
e2e_log "exit code 1"
echo "$CASE_NAME: PASS"
