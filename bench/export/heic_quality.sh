#!/usr/bin/env bash
# HEIC against JPEG on the sample photos: renders each (the largest JPEGs and a generated,
# textured 24 MP DNG) once to the 16-bit pixels an export encodes, then runs heic_quality on them
# with the arguments given (see heic_quality.cpp), e.g.
#   bench/export/heic_quality.sh --jpeg 60,75,85,95 --heic 40,50,60 --preset fast,medium
# and finally times whole `vellomarine --render … 0` exports of the DNG as JPEG and HEIC at the
# command line's quality (median of 3, with the load average and the cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$("$root/scripts/build" vellomarine make_test_dng heic_quality | tail -n 1)
program="$build/src/app/vellomarine"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen VELLOMARINE_SANDBOX="$work/sandbox"

samples="$root/../shared/testdata/jpeg"
"$build/bench/render/make_test_dng" "$work/textured_24mp.dng" 6000 4000 textured
inputs=("$samples/canon_eos_1300d.jpg" "$samples/google_pixel_gps.jpg" "$samples/canon_eos_450d.jpg"
        "$samples/samsung_galaxy_s7edge_gps.jpg" "$work/textured_24mp.dng")
renders=()
for input in "${inputs[@]}"; do
  name=$(basename "${input%.*}")
  "$program" --render "$input" "$work/$name.png" '{}' 0 >/dev/null
  renders+=("$work/$name.png")
done
"$build/bench/export/heic_quality" "$@" "${renders[@]}"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for extension in jpg heic; do
  times=()
  for run in 1 2 3; do
    rm -f "$work/out.$extension"
    /usr/bin/time -f "%e" -o "$work/time" "$program" --render "$work/textured_24mp.dng" "$work/out.$extension" '{}' 0 >/dev/null
    times+=("$(cat "$work/time")")
  done
  printf 'render 24 MP DNG to %s: median %s s of %s (%s bytes; cores %s; load %s)\n' "$extension" \
    "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}" "$(stat -c %s "$work/out.$extension")" "$(nproc)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
done
