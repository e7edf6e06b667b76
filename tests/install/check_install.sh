#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the layout a user meets:
# the programs in bin/, the sample objects in share/tessaline/objects, the
# desktop entry in share/applications, and an installed program that runs.
#
# Usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
CMAKE=${1:?usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR}
BUILD_DIR=${2:?}
SOURCE_DIR=${3:?}

PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
fail() {
  echo "install: FAIL: $*" >&2
  exit 1
}

"$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$PREFIX.log" 2>&1 || { cat "$PREFIX.log" >&2; rm -f "$PREFIX.log"; fail "cmake --install failed"; }
rm -f "$PREFIX.log"

[ -x "$PREFIX/bin/tessaline-bench" ] || fail "bin/tessaline-bench is missing"
if [ -x "$BUILD_DIR/tessaline" ]; then
  [ -x "$PREFIX/bin/tessaline" ] || fail "bin/tessaline is missing"
fi

desktop="$PREFIX/share/applications/tessaline.desktop"
[ -f "$desktop" ] || fail "share/applications/tessaline.desktop is missing"
grep -qx 'Exec=tessaline %f' "$desktop" || fail "the desktop entry does not start tessaline on the file it is given"
grep -q '^MimeType=.*model/obj;' "$desktop" || fail "the desktop entry does not name the formats it opens"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
fi

# Every sample object (and the notes on where they come from) is installed unchanged.
objects="$PREFIX/share/tessaline/objects"
[ -d "$objects" ] || fail "share/tessaline/objects is missing"
count=0
for f in "$SOURCE_DIR"/assets/objects/*; do
  [ -f "$f" ] || continue
  cmp -s "$f" "$objects/$(basename "$f")" || fail "sample $(basename "$f") is not installed as it is"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || fail "assets/objects holds no sample"

# The installed bench tool runs from its new place.
"$PREFIX/bin/tessaline-bench" --screen 600x300 --frames 1 --warmup 0 --csv --object tetra >/dev/null ||
  fail "the installed tessaline-bench does not run"
echo "install: PASS ($PREFIX)"
