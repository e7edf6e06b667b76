#!/usr/bin/env bash
# The Windows zip as a user gets it: packed by cpack, it holds both programs,
# the 3DS and ASC samples with their README (the licences) and the README;
# both programs import nothing but Windows' own DLLs, and unpacked into an
# empty folder the bench runs from there under wine and draws a frame.
#
# Usage: zip_contents.sh BUILD_DIR WINE_RUN OBJDUMP
set -u
BUILD=${1:?usage: zip_contents.sh BUILD_DIR WINE_RUN OBJDUMP}
WINE_RUN=${2:?}
OBJDUMP=${3:?}
WORK=$(mktemp -d -t tessaline-zip.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "zip_contents: $*" >&2
  exit 1
}

(cd "$BUILD" && timeout 300 cpack >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
ZIP="$BUILD/tessaline-windows-x86_64.zip"
[ -s "$ZIP" ] || fail "no $ZIP"
(cd "$WORK" && unzip -q "$ZIP") || fail "cannot unpack $ZIP"
DIR="$WORK/tessaline-windows-x86_64"
for f in tessaline.exe tessaline-bench.exe README.txt objects/README.md objects/heart.3ds objects/PXLSHIP.3DS \
  objects/fels.3ds objects/tetrahedron.asc; do
  [ -s "$DIR/$f" ] || fail "the zip lacks $f"
done

# Windows' own libraries only: nothing from the compiler's runtime.
SYSTEM_DLLS="comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll user32.dll winmm.dll"
for exe in tessaline.exe tessaline-bench.exe; do
  for dll in $("$OBJDUMP" -p "$DIR/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case " $SYSTEM_DLLS " in
      *" $dll "*) ;;
      *) fail "$exe needs $dll, which Windows does not have" ;;
    esac
  done
done

# From the unpacked folder, with no build tree on the way.
cd "$DIR" || fail "no folder $DIR"
out=$(timeout 120 "$WINE_RUN" ./tessaline-bench.exe --screen 600x300 --frames 1 --warmup 0 --csv --model 2 \
  --object objects/heart.3ds | tr -d '\r') || fail "the unpacked bench did not run"
echo "$out" | grep -q '^2,"Gouraud Shading",76,109,' || fail "the unpacked bench drew no frame of the heart: $out"
echo "zip_contents: $(stat -c %s "$ZIP") bytes, both programs on Windows' own DLLs, the bench runs unpacked"
