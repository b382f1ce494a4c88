#!/usr/bin/env bash
# `vellomarine --render` to a 1600-pixel JPEG against other programs on the same files, run in
# turn (ours, theirs, ours, …) so that both see the same load: the largest test JPEG and a
# 24 MP JPEG against `vips thumbnail` (libvips-tools), a generated 24 MP DNG against
# `rawtherapee-cli` (rawtherapee) with its resize set to the same long edge. Prints each side's
# median wall time, CPU time (user + system) and peak memory, the median of the run-by-run
# ratios ours/theirs, the core count and the load average.
#   bench/render-peers.sh [runs]     (builds first; runs default to 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
for tool in vips rawtherapee-cli; do
  command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install libvips-tools rawtherapee" >&2; exit 2; }
done
build=$("$root/scripts/build" vellomarine make_test_dng | tail -n 1)
program="$build/src/app/vellomarine"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen VELLOMARINE_SANDBOX="$work/sandbox"

"$build/bench/render/make_test_dng" "$work/scene.dng" 6000 4000
"$program" --render "$work/scene.dng" "$work/scene-24mp.jpg" '{}' 0 >/dev/null 2>&1
jpeg="$root/../shared/testdata/jpeg/canon_eos_1300d.jpg"

# The same long edge and the same JPEG quality as ours.
cat >"$work/resize.pp3" <<'EOF'
[Resize]
Enabled=true
Scale=1
AppliesTo=Full image
Method=Lanczos
DataSpecified=3
Width=1600
Height=1600
AllowUpscaling=false
EOF

# Runs a command once under /usr/bin/time; appends "wall cpu peak_kib" to $1.
timed() {
  local into=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/time" >>"$into"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

compare() {
  local name=$1 input=$2 peer=$3
  : >"$work/ours" && : >"$work/theirs"
  for run in $(seq 0 "$runs"); do # run 0 warms the caches and is dropped
    rm -f "$work/ours.jpg" "$work/theirs.jpg"
    timed "$work/ours" "$program" --render "$input" "$work/ours.jpg" '{}' 1600
    case $peer in
      vips) timed "$work/theirs" vips thumbnail "$input" "$work/theirs.jpg[Q=92]" 1600 ;;
      rawtherapee) timed "$work/theirs" rawtherapee-cli -q -Y -o "$work/theirs.jpg" -j92 -p "$work/resize.pp3" -c "$input" ;;
    esac
    if [ "$run" = 0 ]; then : >"$work/ours" && : >"$work/theirs"; fi
  done
  paste -d ' ' "$work/ours" "$work/theirs" >"$work/pairs"
  local column
  printf '%-7s vs %-11s' "$name" "$peer"
  for column in 1:wall 2:cpu 3:peak; do
    local index=${column%%:*} label=${column#*:}
    local ours theirs ratio
    ours=$(awk -v i="$index" '{ print $i }' "$work/pairs" | median)
    theirs=$(awk -v i="$index" '{ print $(i + 3) }' "$work/pairs" | median)
    ratio=$(awk -v i="$index" '{ if ($(i + 3) > 0) printf "%.3f\n", $i / $(i + 3) }' "$work/pairs" | median)
    printf '  %s %s/%s ratio %s' "$label" "$ours" "$theirs" "$ratio"
  done
  printf '\n'
}

echo "cores $(nproc), load $(cut -d ' ' -f 1-3 /proc/loadavg); wall and cpu in s, peak in KiB; medians of $runs"
compare JPEG "$jpeg" vips
compare JPEG24 "$work/scene-24mp.jpg" vips
compare DNG "$work/scene.dng" rawtherapee
echo "load after $(cut -d ' ' -f 1-3 /proc/loadavg)"
