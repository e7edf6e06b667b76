#!/usr/bin/env bash
# GTK cannot start while the window can (its backend is one with no display
# here): no open-file dialog can be shown, so the program ends by itself with
# exit code 1 after one line on standard error, and shows no message box (the
# box would need the toolkit that failed, and would wait for a click).
#
# Usage: no_dialog.sh TESSALINE
set -u
CASE_NAME=e2e-no-dialog
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_DIR/e2e_lib.sh"

TESSALINE=${1:?usage: no_dialog.sh TESSALINE}
e2e_init

start_xvfb 1280x1024
E2E_GDK_BACKEND=wayland start_program no-dialog
wait_for_exit "^$MESSAGE_CAPTION\$"
[ "$EXIT_CODE" = 1 ] || fail "exit code $EXIT_CODE when no dialog can be shown, expected 1"
lines=$(wc -l <"$RUN_DIR/output.log")
[ "$lines" = 1 ] || fail "$lines lines of output, expected one"
grep -q 'GTK could not start' "$RUN_DIR/output.log" || fail "the output does not say that GTK could not start"
e2e_log "exit code 1 after \"$(cat "$RUN_DIR/output.log")\", no message box"
echo "$CASE_NAME: PASS"
