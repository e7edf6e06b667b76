#!/usr/bin/env bash
# Escape in the start-up dialog: the program ends by itself with exit code 0
# and shows no message (a message box would hold it until confirmed).
#
# Usage: cancel_dialog.sh TESSALINE
set -u
CASE_NAME=e2e-cancel-dialog
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: cancel_dialog.sh TESSALINE}
e2e_init

start_xvfb 1280x1024
start_program cancel
dialog=$(find_window "^$DIALOG_CAPTION\$")
[ -n "$dialog" ] || fail "no open-file dialog within ${E2E_TIMEOUT}s"
e2e_log "dialog $dialog"
focus_window "$dialog"
xdo key Escape || fail "xdotool could not press Escape"
wait_for_exit "^$MESSAGE_CAPTION\$"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Escape in the dialog, expected 0"
e2e_log "exit code 0, no message"
echo "$CASE_NAME: PASS"
