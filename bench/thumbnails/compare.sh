#!/bin/sh
# The loader's cold run beside vipsthumbnail (Debian's libvips-tools) run 8 at a time over the
# same JPEG files at 320 pixels. Run from the project root after building thumbnails_bench.
set -eu
command -v vipsthumbnail >/dev/null || sudo apt-get install -y libvips-tools
build/release/bench/thumbnails/thumbnails_bench --benchmark_filter=Cold
photos="${TMPDIR:-/tmp}/vellomarine-thumbnails-bench/photos"
out=$(mktemp -d)
count=$(ls "$photos"/*.jpg | wc -l)
start=$(date +%s.%N)
ls "$photos"/*.jpg | xargs -P 8 -I{} vipsthumbnail {} --size 320 -o "$out/%s.jpg"
end=$(date +%s.%N)
echo "vipsthumbnail: $count JPEG files in $(echo "$end - $start" | bc) s ($(echo "$count / ($end - $start)" | bc -l | cut -c1-6) photos/s)"
rm -rf "$out"
