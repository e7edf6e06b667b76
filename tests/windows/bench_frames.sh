#!/usr/bin/env bash
# The Windows bench draws what the Linux one draws: every draw model's
# --png frame of the heart and of the sample 3DS objects, from both builds,
# equal pixel for pixel (ImageMagick's count of differing pixels is 0), and
# the same covered-pixel counts in their CSV tables.
#
# Usage: bench_frames.sh NATIVE_BENCH WINE_RUN WINDOWS_BENCH SOURCE_DIR
set -u
NATIVE=${1:?usage: bench_frames.sh NATIVE_BENCH WINE_RUN WINDOWS_BENCH SOURCE_DIR}
WINE_RUN=${2:?}
WINDOWS=${3:?}
SOURCE_DIR=${4:?}
[ -x "$NATIVE" ] || { echo "bench_frames: no Linux bench at $NATIVE (make build first)" >&2; exit 1; }
WORK=$(mktemp -d -t tessaline-bench-frames.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# The CSV's columns but the times (vertices, faces, covered pixels).
counts() {
  tr -d '\r' <"$1" | awk -F, 'NR > 1 { print $1, $3, $4, $8 }'
}

failed=0
compared=0
for object in heart "$SOURCE_DIR/assets/objects/PXLSHIP.3DS" "$SOURCE_DIR/assets/objects/fels.3ds"; do
  name=$(basename "$object")
  for side in linux windows; do
    mkdir -p "$WORK/$side"
    if [ $side = linux ]; then
      run=("$NATIVE")
    else
      run=("$WINE_RUN" "$WINDOWS")
    fi
    timeout 300 "${run[@]}" --screen 1024x600 --object "$object" --model all --frames 1 --warmup 0 \
      --angles 20,40,0 --seed 7 --csv --png "$WORK/$side/$name.png" >"$WORK/$side/$name.csv" ||
      { echo "bench_frames: the $side bench failed on $name" >&2; exit 1; }
  done
  if [ "$(counts "$WORK/linux/$name.csv")" != "$(counts "$WORK/windows/$name.csv")" ]; then
    echo "bench_frames: $name: the counts differ" >&2
    diff <(counts "$WORK/linux/$name.csv") <(counts "$WORK/windows/$name.csv") >&2
    failed=1
  fi
  for model in $(seq 0 14); do
    a="$WORK/linux/$name-$model.png" b="$WORK/windows/$name-$model.png"
    [ -s "$a" ] && [ -s "$b" ] || { echo "bench_frames: $name model $model: no frame" >&2; failed=1; continue; }
    n=$(compare -metric AE "$a" "$b" null: 2>&1) || true
    if [ "$n" != 0 ]; then
      echo "bench_frames: $name model $model: $n pixels differ" >&2
      failed=1
    fi
    compared=$((compared + 1))
  done
done
[ $failed = 0 ] || exit 1
echo "bench_frames: $compared frames equal pixel for pixel"
