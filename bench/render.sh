#!/usr/bin/env bash
# Times `vellomarine --render` to a 1600-pixel JPEG: a generated 24 MP DNG, the largest JPEG of
# the test photos (17.9 MP), and a 24 MP JPEG made by rendering the DNG at full size (smooth
# synthetic content, so it decodes faster than a photo would). Prints the median wall time and
# peak memory of 5 runs of each.
#   bench/render.sh            (builds first; run from anywhere)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/build" vellomarine make_test_dng | tail -n 1)
program="$build/src/app/vellomarine"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/render/make_test_dng" "$work/scene.dng" 6000 4000
jpeg="$root/../shared/testdata/jpeg/canon_eos_1300d.jpg" # 5184 × 3456, the largest sample

export QT_QPA_PLATFORM=offscreen VELLOMARINE_SANDBOX="$work/sandbox"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
  local name=$1 input=$2
  local times=() memories=()
  for run in 1 2 3 4 5; do
    rm -f "$work/out.jpg"
    /usr/bin/time -f "%e %M" -o "$work/time" "$program" --render "$input" "$work/out.jpg" '{}' 1600 >/dev/null 2>&1
    read -r seconds kilobytes < "$work/time"
    times+=("$seconds")
    memories+=("$kilobytes")
  done
  local t m
  t=$(printf '%s\n' "${times[@]}" | median)
  m=$(printf '%s\n' "${memories[@]}" | median)
  printf '%-6s median %s s, peak %d MiB (cores: %s)\n' "$name" "$t" "$((m / 1024))" "$(nproc)"
}

# The 24 MP JPEG: the DNG rendered at full size.
"$program" --render "$work/scene.dng" "$work/scene-24mp.jpg" '{}' 0 >/dev/null 2>&1

measure DNG "$work/scene.dng"
measure JPEG "$jpeg"
measure JPEG24 "$work/scene-24mp.jpg"
