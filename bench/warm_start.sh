#!/usr/bin/env bash
# CPU spent by a warm start: the real program opens one folder of PHOTOS JPEGs (hard links to a
# few sample photos, made under a temporary folder) whose metadata and thumbnails a first run has
# already cached; a second start is then measured for SECONDS. Prints the process's CPU seconds
# in that time, the busiest threads (named after their queues, counting those that ended) and
# what the disk caches gained.
# HOME and the XDG folders point into the temporary folder (settings and caches with them), so
# nothing of the user's is read or written.
#   bench/warm_start.sh [--perf] [--window] [--exif-thumbnails] [PHOTOS [SECONDS]]
#                                                                    (defaults: 10000 photos, 60 s)
# --exif-thumbnails makes the photos generated 1500 × 652 JPEGs instead, each carrying a 160 × 70
# EXIF thumbnail of about 4 KB (needs ImageMagick's `convert` and `exiftool`).
# --perf also records the second start with `perf record -g` and prints the top entries;
# --window shows the program on a virtual X server (xvfb-run, 1920 × 1080) instead of Qt's
# offscreen platform. Builds first; run from anywhere. The first start fills the caches and may
# take many minutes: with WARM_START_DIR set, the photos, settings and caches are kept in that
# folder, and a later run over the same count skips the first start once its caches are full.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

with_perf=0
with_window=0
exif_thumbnails=0
while [ $# -gt 0 ]; do
  case "$1" in
    --perf) with_perf=1 ;;
    --window) with_window=1 ;;
    --exif-thumbnails) exif_thumbnails=1 ;;
    *) break ;;
  esac
  shift
done
count=${1:-10000}
seconds=${2:-60}

# VELLOMARINE_PROGRAM measures another build of the program (an earlier one, say).
if [ -n "${VELLOMARINE_PROGRAM:-}" ]; then
  program=$VELLOMARINE_PROGRAM
else
  build=$("$root/scripts/build" vellomarine | tail -n 1)
  program="$build/src/app/vellomarine"
fi
if [ -n "${WARM_START_DIR:-}" ]; then
  work=$WARM_START_DIR/$count$([ "$exif_thumbnails" = 1 ] && echo -exif)
  mkdir -p "$work"
  keep=1
else
  work=$(mktemp -d)
  keep=0
fi
pid=""
stop() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  pid=""
}
trap 'stop; [ "$keep" = 1 ] || rm -rf "$work"' EXIT

# The program as a user starts it, but with HOME and the XDG folders of its own: settings naming
# the folder, caches under XDG_CACHE_HOME.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/vellomarine" && chmod 700 "$XDG_RUNTIME_DIR"
printf '{ "folders": ["%s"] }\n' "$work/photos" >"$XDG_CONFIG_HOME/vellomarine/app.vellomarine.Vellomarine.json"
if [ "$with_window" = 1 ]; then
  unset QT_QPA_PLATFORM
  launch=(xvfb-run -a -s "-screen 0 1920x1080x24")
else
  export QT_QPA_PLATFORM=offscreen
  launch=()
fi
unset VELLOMARINE_SANDBOX VELLOMARINE_SCRIPT VELLOMARINE_TEST_FOLDER
caches="$XDG_CACHE_HOME/Vellomarine"

# The photos: four sample photos reduced to about 1.2 MP by the program's own render mode (which
# keeps their camera metadata; each has its own capture date), or eight generated pictures with
# EXIF thumbnails; each linked many times.
mkdir -p "$work/originals" "$work/photos"
if [ ! -e "$(printf '%s/photos/IMG_%05d.jpg' "$work" $((count - 1)))" ]; then
if [ "$exif_thumbnails" = 1 ]; then
  for tool in convert exiftool; do
    command -v "$tool" >/dev/null || { echo "--exif-thumbnails needs $tool" >&2; exit 1; }
  done
  samples=()
  for i in $(seq 8); do
    sample="generated_$i"
    convert -seed "$i" -size 1500x652 plasma:fractal -quality 90 "$work/originals/$sample.jpg"
    convert "$work/originals/$sample.jpg" -strip -resize 160x70 -quality 85 "$work/originals/$sample-thumb.jpg"
    exiftool -q -overwrite_original "-ThumbnailImage<=$work/originals/$sample-thumb.jpg" \
      -Make=Generator "-DateTimeOriginal=2024:05:0$i 10:00:00" "$work/originals/$sample.jpg"
    samples+=("$sample")
  done
else
samples=(pentax_ist_d sony_dsc_h9 htc_g1_tahoe_gps canon_eos_450d)
for sample in "${samples[@]}"; do
  QT_QPA_PLATFORM=offscreen "$program" --render "$root/../shared/testdata/jpeg/$sample.jpg" \
    "$work/originals/$sample.jpg" '{}' 1344 >/dev/null
done
fi
perl -e 'my ($dir, $count, @samples) = @ARGV;
  for my $i (0 .. $count - 1) {
    link("$dir/originals/$samples[$i % @samples].jpg", sprintf("%s/photos/IMG_%05d.jpg", $dir, $i)) or die "link: $!";
  }' "$work" "$count" "${samples[@]}"
fi

hz=$(getconf CLK_TCK)

# utime + stime of a /proc stat line, whose command field may hold spaces.
ticks_of() { sed 's/^.*) //' "$1" 2>/dev/null | awk '{ print $12 + $13 }'; }
cpu_seconds() { awk -v t="$(ticks_of "/proc/$1/stat")" -v hz="$hz" 'BEGIN { printf "%.1f", t / hz }'; }
file_count() { find "$1" -type f 2>/dev/null | wc -l; }

# Starts the program in the background and sets `pid` to its process (not xvfb-run's).
start_program() {
  "${launch[@]}" "$program" >"$1" 2>&1 &
  local wrapper=$!
  pid=$wrapper
  if [ "$with_window" = 1 ]; then
    pid=""
    for _ in $(seq 200); do
      pid=$(pgrep -n -f "^$program\$" || true)
      [ -n "$pid" ] && break
      sleep 0.05
    done
  fi
}

# A first start that settled leaves a mark (the disk tier may hold fewer thumbnails than photos
# when theirs would not fit its limit).
warm() {
  [ -e "$work/warm" ] && [ "$(file_count "$caches/Metadata")" -ge 1 ]
}

# First start: until the metadata cache is written and the process has been idle (under 0.2 CPU
# seconds) for 5 s, its warm-up of the disk tier done.
if ! warm; then
start_program "$work/first.log"
started=$(date +%s)
previous=0
while true; do
  sleep 5
  kill -0 "$pid" 2>/dev/null || { echo "the first start ended early; its log:" >&2; cat "$work/first.log" >&2; exit 1; }
  ticks=$(ticks_of "/proc/$pid/stat")
  thumbs=$(file_count "$caches/Thumbnails")
  if [ "$thumbs" -ge 1 ] && [ "$(file_count "$caches/Metadata")" -ge 1 ] && [ $((ticks - previous)) -lt $((hz / 5)) ]; then
    touch "$work/warm"
    break
  fi
  previous=$ticks
  if [ $(($(date +%s) - started)) -gt 3600 ]; then
    echo "the first start did not settle in an hour ($thumbs of $count thumbnails)" >&2
    exit 1
  fi
done
echo "first start warm after $(($(date +%s) - started)) s: $(cpu_seconds "$pid") CPU s, $(file_count "$caches/Thumbnails") thumbnails"
stop
fi

# Second start, measured.
thumbs_before=$(file_count "$caches/Thumbnails")
metadata_before=$(find "$caches/Metadata" -type f -printf '%T@\n' | sort | tail -n 1)
start_program "$work/second.log"
if [ "$with_perf" = 1 ]; then
  perf record -g -q -o "$work/perf.data" -p "$pid" -- sleep "$seconds" >/dev/null 2>&1 &
  perf_pid=$!
fi
# The threads are sampled every second, so that those which end (Qt's pool retires its idle
# threads after 30 s) still count, with their last sample.
samples="$work/threads.tsv"
: >"$samples"
ends=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$ends" ]; do
  for task in /proc/"$pid"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    printf '%s\t%s\t%s\n' "${task##*/}" "$(ticks_of "$task/stat")" "$name"
  done >>"$samples"
  sleep 1
done
total=$(cpu_seconds "$pid")
threads=$(awk -F'\t' -v hz="$hz" '$2 != "" { ticks[$1] = $2; name[$1] = $3 }
  END { for (t in ticks) { by[name[t]] += ticks[t]; n[name[t]]++ }
        for (k in by) printf "%8.1f s  %3d × %s\n", by[k] / hz, n[k], k }' "$samples" | sort -rn | head -n 8)
metadata_after=$(find "$caches/Metadata" -type f -printf '%T@\n' | sort | tail -n 1)
echo "warm start, $count photos, first $seconds s: $total CPU s ($(nproc) cores, load before start: $(cut -d' ' -f1-3 /proc/loadavg))"
echo "busiest threads (CPU s, threads of that name seen):"
echo "$threads"
echo "thumbnail files written: $(($(file_count "$caches/Thumbnails") - thumbs_before)); metadata cache rewritten: $([ "$metadata_before" = "$metadata_after" ] && echo no || echo yes)"
if [ "$with_perf" = 1 ]; then
  wait "$perf_pid" || true
  stop
  echo "perf, top entries (self):"
  perf report -i "$work/perf.data" --no-children --sort comm,dso,symbol --stdio -g none 2>/dev/null |
    grep -v '^#' | grep '%' | cut -c 1-150 | head -n 25
fi
