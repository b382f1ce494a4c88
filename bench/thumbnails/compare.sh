#!/bin/sh
# The loader's cold run over the bench's JPEG names beside vipsthumbnail (Debian's libvips-tools)
# run 8 at a time over the same files at 320 pixels; each side five times, medians reported.
# Run from the project root after building thumbnails_bench.
set -eu
if ! command -v vipsthumbnail >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y libvips-tools; else sudo apt-get install -y libvips-tools; fi
fi
build/release/bench/thumbnails/thumbnails_bench --benchmark_filter='ColdJpeg'
photos="${TMPDIR:-/tmp}/vellomarine-thumbnails-bench/photos"
count=$(ls "$photos"/*.jpg | wc -l)
times=""
for run in 1 2 3 4 5; do
  out=$(mktemp -d)
  start=$(date +%s.%N)
  ls "$photos"/*.jpg | xargs -P 8 -I{} vipsthumbnail {} --size 320 -o "$out/%s.jpg"
  end=$(date +%s.%N)
  times="$times $(echo "$end - $start" | bc)"
  rm -rf "$out"
done
median=$(printf '%s\n' $times | sort -n | sed -n 3p)
echo "vipsthumbnail: $count JPEG files, runs$times s; median $median s ($(echo "$count / $median" | bc -l | cut -c1-6) photos/s)"
