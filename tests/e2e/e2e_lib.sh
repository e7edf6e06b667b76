# Shared by the end-to-end cases: a private Xvfb server, the real program in
# a fresh directory, bounded waits, screenshots and their checks. Sourced,
# never run. Every wait ends after E2E_TIMEOUT seconds with a clear failure;
# Xvfb and the program are always ended by their process ids.
#
# A case sets TESSALINE (the program) and calls e2e_init, then start_xvfb.
# Screenshots and notes of interest go to E2E_OUT (default: the directory
# the case was started in).

E2E_TIMEOUT=${E2E_TIMEOUT:-60}
# No process this suite starts may outlive it, even if the suite is killed
# before its own cleanup runs.
E2E_BACKSTOP=${E2E_BACKSTOP:-300}
CAPTION="Tessaline SSE3"
DIALOG_CAPTION="Open"
MESSAGE_CAPTION="Error"

WORK=""
XVFB_PID=""
PROGRAM_PID=""
EXIT_CODE=""
WINDOW_ID=""
WIN_X=0
WIN_Y=0
SCREEN_WIDTH=0
SCREEN_HEIGHT=0
CASE_NAME=${CASE_NAME:-e2e}
LAST_SHOT=""

e2e_log() {
  echo "$CASE_NAME: $*"
}

fail() {
  echo "$CASE_NAME: FAIL: $*" >&2
  if [ -n "$LAST_SHOT" ] && [ -f "$LAST_SHOT" ]; then
    cp "$LAST_SHOT" "$E2E_OUT/$CASE_NAME-failed.png" 2>/dev/null &&
      echo "$CASE_NAME: the last screenshot is $E2E_OUT/$CASE_NAME-failed.png" >&2
  fi
  if [ -n "${RUN_DIR:-}" ] && [ -s "$RUN_DIR/output.log" ]; then
    echo "$CASE_NAME: the program's output:" >&2
    cat "$RUN_DIR/output.log" >&2
  fi
  exit 1
}

# Ends a process by its id: TERM, and KILL if it is still there a second later.
end_process() {
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 10); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# Ends a process started under timeout, and what timeout started: timeout
# passes TERM on, but a KILL would leave its child behind.
end_with_child() {
  local pid=$1 child
  [ -n "$pid" ] || return 0
  child=$(pgrep -P "$pid" 2>/dev/null)
  end_process "$pid"
  for pid in $child; do
    end_process "$pid"
  done
}

e2e_cleanup() {
  end_with_child "$PROGRAM_PID"
  PROGRAM_PID=""
  end_with_child "$XVFB_PID"
  XVFB_PID=""
  [ -n "$WORK" ] && rm -rf "$WORK"
}

e2e_init() {
  local tool
  for tool in Xvfb xdotool import convert compare timeout pgrep; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup installs it)"
  done
  [ -x "$TESSALINE" ] || fail "$TESSALINE is not an executable"
  TESSALINE=$(cd "$(dirname "$TESSALINE")" && pwd)/$(basename "$TESSALINE")
  E2E_OUT=${E2E_OUT:-$(pwd)}
  mkdir -p "$E2E_OUT"
  WORK=$(mktemp -d -t tessaline-e2e.XXXXXX)
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM
  # The dialog reads and writes the user's settings (recent files,
  # bookmarks): give it a home of its own.
  mkdir -p "$WORK/home"
}

# Starts Xvfb with one screen of WxH pixels on a display number it picks
# itself and waits until it accepts connections.
start_xvfb() {
  local size=$1 deadline
  SCREEN_WIDTH=${size%x*}
  SCREEN_HEIGHT=${size#*x}
  timeout -k 5 "$E2E_BACKSTOP" Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp \
    3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  deadline=$((SECONDS + E2E_TIMEOUT))
  until [ -s "$WORK/display" ] && grep -q '^[0-9][0-9]*$' "$WORK/display"; do
    kill -0 "$XVFB_PID" 2>/dev/null || { cat "$WORK/xvfb.log" >&2; fail "Xvfb ended at start"; }
    [ $SECONDS -lt $deadline ] || fail "Xvfb did not start within ${E2E_TIMEOUT}s"
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$WORK/display")"
  timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
  e2e_log "Xvfb on $DISPLAY, $size"
}

# Starts the real program in a fresh directory RUN_DIR (under the work
# directory), with the arguments after the first if any; sets PROGRAM_PID.
# GTK's backend is X11 unless E2E_GDK_BACKEND names another.
start_program() {
  RUN_DIR="$WORK/$1"
  shift
  mkdir -p "$RUN_DIR"
  # timeout is only the backstop; it passes the program's exit code through.
  # A sanitizer build reports leaks with full stacks: the system libraries
  # have no frame pointers, and the suppressions must see the whole stack.
  (cd "$RUN_DIR" && exec env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 GDK_BACKEND="${E2E_GDK_BACKEND:-x11}" HOME="$WORK/home" \
      XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
      XDG_CACHE_HOME="$WORK/home/.cache" NO_AT_BRIDGE=1 \
      LSAN_OPTIONS="suppressions=$E2E_DIR/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0" \
      timeout -k 5 "$E2E_BACKSTOP" "$TESSALINE" "$@") >"$RUN_DIR/output.log" 2>&1 &
  PROGRAM_PID=$!
}

# The id of the first visible window whose name matches the pattern, waited
# for; empty after the bound. A search ends early with an X error when a
# window it looks at goes away meanwhile (a dialog closing), so it is
# repeated until the bound.
find_window() {
  local deadline=$((SECONDS + E2E_TIMEOUT)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(timeout $((deadline - SECONDS + 1)) xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
}

# Waits for the program's window and notes where its client area is.
wait_for_main_window() {
  local geometry
  WINDOW_ID=$(find_window "^$CAPTION\$")
  [ -n "$WINDOW_ID" ] || fail "no window named \"$CAPTION\" within ${E2E_TIMEOUT}s"
  geometry=$(xdo getwindowgeometry --shell "$WINDOW_ID") || fail "no geometry of window $WINDOW_ID"
  WIN_X=$(echo "$geometry" | sed -n 's/^X=//p')
  WIN_Y=$(echo "$geometry" | sed -n 's/^Y=//p')
  e2e_log "window $WINDOW_ID at ($WIN_X, $WIN_Y)"
}

# xdotool, bounded: a request the server never answers fails instead of hanging.
xdo() {
  timeout 10 xdotool "$@"
}

# Moves the pointer to a screen position and waits until it is there.
# (xdotool's --sync waits for a motion that never comes when the pointer is
# already in place.)
move_pointer() {
  local i
  for i in $(seq 40); do
    [ "$(xdo getmouselocation 2>/dev/null | cut -d' ' -f1-2)" = "x:$1 y:$2" ] && return 0
    [ "$i" = 1 ] && { xdo mousemove "$1" "$2" >/dev/null 2>&1 || fail "xdotool could not move the pointer"; }
    sleep 0.05
  done
  fail "the pointer did not reach ($1, $2)"
}

# Keys and clicks go where a user's would: the pointer over the window and
# the keyboard focus on it (there is no window manager to give it). The
# focus is asked for only when elsewhere (xdotool's --sync would wait for a
# change that never comes), then waited for a moment; a key that still goes
# astray shows as a state that never appears.
focus_window() {
  local id=$1 i
  move_pointer $((WIN_X + 100)) $((WIN_Y + 100))
  [ "$(xdo getwindowfocus 2>/dev/null)" = "$id" ] && return 0
  xdo windowfocus "$id" >/dev/null 2>&1 || fail "cannot focus window $id"
  for i in $(seq 20); do
    [ "$(xdo getwindowfocus 2>/dev/null)" = "$id" ] && return 0
    sleep 0.05
  done
}

send_key() {
  focus_window "$WINDOW_ID"
  xdo key "$1" || fail "xdotool could not press $1"
}

# A left click at a window position.
send_click() {
  move_pointer $((WIN_X + $1)) $((WIN_Y + $2))
  xdo click 1 || fail "xdotool could not click at ($1, $2)"
}

# Waits for the program to end and sets EXIT_CODE; fails after the bound.
wait_for_exit() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while kill -0 "$PROGRAM_PID" 2>/dev/null; do
    if [ -n "${1:-}" ] && [ -n "$(xdo search --onlyvisible --name "$1" 2>/dev/null)" ]; then
      fail "a window named \"$1\" appeared before the program ended"
    fi
    [ $SECONDS -lt $deadline ] || fail "the program still runs ${E2E_TIMEOUT}s later"
    sleep 0.1
  done
  wait "$PROGRAM_PID"
  EXIT_CODE=$?
  PROGRAM_PID=""
}

# A screenshot of the whole screen.
screenshot() {
  timeout 20 import -window root "png:$1" 2>/dev/null || fail "screenshot failed"
  LAST_SHOT=$1
}

# The screen rectangle of the window rectangle WxH+X+Y.
on_screen() {
  local size=${1%%+*} xy=${1#*+}
  echo "$size+$((WIN_X + ${xy%%+*}))+$((WIN_Y + ${xy#*+}))"
}

# Cuts the rectangle WxH+X+Y (window coordinates) out of a screenshot.
crop() {
  convert "$1" -crop "$(on_screen "$2")" +repage "png:$3"
}

# How many pixels two images of one size differ in (a large number when
# their sizes differ).
differing_pixels() {
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  case $n in
    '' | *[!0-9]*) echo 999999999 ;;
    *) echo "$n" ;;
  esac
}

# Pixels in the rectangle WxH+X+Y (window coordinates) of a screenshot that
# are not black.
lit_pixels() {
  convert "$1" -crop "$(on_screen "$2")" +repage -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:
}

# The view, the panel and the profile editor in window coordinates.
view_rect() {
  echo "$((SCREEN_WIDTH - 400))x$((SCREEN_HEIGHT - 100))+0+30"
}
panel_rect() {
  echo "400x250+$((SCREEN_WIDTH - 400))+0"
}
# The editor is never placed over the panel (250 pixels high).
editor_rect() {
  local top=$((SCREEN_HEIGHT - 500))
  [ "$top" -ge 250 ] || top=250
  echo "400x400+$((SCREEN_WIDTH - 400))+$top"
}

# The text in a window, read off the screen as a user reads it (OCR at three
# times the size); whitespace runs become single spaces. With a second
# argument the words' boxes go to that file (tesseract's TSV).
window_text() {
  local id=$1 geometry x y w h
  geometry=$(xdo getwindowgeometry --shell "$id") || return 1
  x=$(echo "$geometry" | sed -n 's/^X=//p')
  y=$(echo "$geometry" | sed -n 's/^Y=//p')
  w=$(echo "$geometry" | sed -n 's/^WIDTH=//p')
  h=$(echo "$geometry" | sed -n 's/^HEIGHT=//p')
  screenshot "$WORK/ocr-screen.png"
  convert "$WORK/ocr-screen.png" -crop "${w}x${h}+$x+$y" +repage -colorspace gray -resize 300% "$WORK/ocr.png" ||
    return 1
  if [ -n "${2:-}" ]; then
    tesseract "$WORK/ocr.png" "$WORK/ocr" tsv >/dev/null 2>&1 || return 1
    cp "$WORK/ocr.tsv" "$2"
  fi
  tesseract "$WORK/ocr.png" - 2>/dev/null | tr -s ' \n\t' '   ' | sed 's/^ //; s/ $//'
}

# The screen position of the centre of a word that OCR found in a window
# (from window_text's TSV), as "X Y".
word_centre() {
  local id=$1 tsv=$2 word=$3 geometry x y
  geometry=$(xdo getwindowgeometry --shell "$id") || return 1
  x=$(echo "$geometry" | sed -n 's/^X=//p')
  y=$(echo "$geometry" | sed -n 's/^Y=//p')
  awk -F'\t' -v word="$word" -v x0="$x" -v y0="$y" \
    '$12 == word { printf "%d %d\n", x0 + ($7 + $9 / 2) / 3, y0 + ($8 + $10 / 2) / 3; exit }' "$tsv"
}

# The events sent to the program since it started, in the helper's words.
EVENTS=()
EXPECT_DIR=""
PREVIOUS_EXPECT_DIR=""

# What the window must show after EVENTS, from the headless shell run with
# the same screen, object file and events (EXPECTED_WINDOW, OBJECT).
expect_state() {
  PREVIOUS_EXPECT_DIR=$EXPECT_DIR
  EXPECT_DIR="$WORK/expected/$1"
  mkdir -p "$EXPECT_DIR"
  "$EXPECTED_WINDOW" "${SCREEN_WIDTH}x${SCREEN_HEIGHT}" "$OBJECT" "$EXPECT_DIR" "${EVENTS[@]}" \
    >"$EXPECT_DIR/info" 2>"$EXPECT_DIR/errors" || {
    cat "$EXPECT_DIR/errors" >&2
    fail "the headless shell could not tell what \"$1\" looks like"
  }
}

# Fails unless the image (panel.png or title.png) the current state must
# show differs from the one of the state before, so that a step that changed
# nothing in either shell cannot pass for one that works.
expect_changed() {
  local diff
  diff=$(differing_pixels "$PREVIOUS_EXPECT_DIR/$1" "$EXPECT_DIR/$1")
  [ "$diff" != 0 ] || fail "$2: the headless shell shows the same $1 as before"
}

# A value of the helper's answer for the current expectation.
expected() {
  sed -n "s/^$1 //p" "$EXPECT_DIR/info" | head -n 1
}

# The window position of a panel button's centre, as "X Y".
item_centre() {
  sed -n "s/^item $1 \\([0-9]*\\) \\([0-9]*\\)\$/\\1 \\2/p" "$EXPECT_DIR/info"
}

# Takes screenshots until the panel and the title strip equal what the
# headless shell showed for the state, pixel for pixel; leaves the matching
# screenshot in SHOT.
wait_for_state() {
  local name=$1 deadline=$((SECONDS + E2E_TIMEOUT)) panel_diff title_diff
  SHOT="$WORK/$name.png"
  while :; do
    screenshot "$SHOT"
    crop "$SHOT" "$(panel_rect)" "$WORK/panel-now.png"
    panel_diff=$(differing_pixels "$WORK/panel-now.png" "$EXPECT_DIR/panel.png")
    crop "$SHOT" "288x16+10+10" "$WORK/title-now.png"
    title_diff=$(differing_pixels "$WORK/title-now.png" "$EXPECT_DIR/title.png")
    [ "$panel_diff" = 0 ] && [ "$title_diff" = 0 ] && return 0
    if [ $SECONDS -ge $deadline ]; then
      cp "$WORK/panel-now.png" "$E2E_OUT/$CASE_NAME-$name-panel-shown.png"
      cp "$EXPECT_DIR/panel.png" "$E2E_OUT/$CASE_NAME-$name-panel-expected.png"
      fail "$name: after ${E2E_TIMEOUT}s the panel differs from the headless one in $panel_diff pixels and the" \
        "title strip (\"$(expected title)\") in $title_diff (see $CASE_NAME-$name-panel-*.png)"
    fi
    sleep 0.2
  done
}

# A key as the user presses it, then the state it leads to.
press() {
  EVENTS+=("key:$1")
  expect_state "$2"
  send_key "$1"
  wait_for_state "$2"
}

# A left click on a panel button, then the state it leads to.
click_item() {
  local xy
  xy=$(item_centre "$1")
  [ -n "$xy" ] || fail "the panel has no button \"$1\""
  set -- "$1" "$2" $xy
  EVENTS+=("click:$3,$4")
  expect_state "$2"
  send_click "$3" "$4"
  wait_for_state "$2"
}

# The rotation at which the headless shell, in the state EVENTS lead to,
# renders exactly the view of a screenshot taken while the object stands
# still; fails if there is none.
match_view() {
  local dir="$WORK/expected/match-view"
  mkdir -p "$dir"
  crop "$1" "$(view_rect)" "$dir/crop.png"
  convert "$dir/crop.png" "PNG32:$dir/view.png" || fail "cannot convert the view for matching"
  "$EXPECTED_WINDOW" "${SCREEN_WIDTH}x${SCREEN_HEIGHT}" "$OBJECT" "$dir" --match-view "$dir/view.png" "${EVENTS[@]}" \
    >"$dir/info" 2>"$dir/errors" || {
    cp "$dir/crop.png" "$E2E_OUT/$CASE_NAME-unmatched-view.png"
    fail "$2: the view is no frame the headless shell renders: $(cat "$dir/errors") (see $CASE_NAME-unmatched-view.png)"
  }
  sed -n 's/^view_angle //p' "$dir/info"
}

# Keeps a screenshot for whoever looks at the run.
keep_shot() {
  cp "$1" "$E2E_OUT/$CASE_NAME-$2.png" && e2e_log "screenshot $E2E_OUT/$CASE_NAME-$2.png"
}

# Types a file name into the open-file dialog's location field (Ctrl+L) and
# accepts it with Return.
choose_in_dialog() {
  local dialog=$1 name=$2
  focus_window "$dialog"
  xdo key ctrl+l || fail "xdotool could not press Ctrl+L"
  xdo type --delay 30 "$name" || fail "xdotool could not type $name"
  xdo key Return || fail "xdotool could not press Return"
}

# The first .3ds file (any case) in a folder, in byte order of the names.
first_3ds() {
  local name
  name=$(ls -1 "$1" 2>/dev/null | LC_ALL=C sort | grep -i '\.3ds$' | head -n 1)
  [ -n "$name" ] && echo "$1/$name"
}
