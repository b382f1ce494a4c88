#!/usr/bin/env bash
# Renders a RAW file with `vellomarine --render` at the long edges the rim figures are taken at
# (0 = full size), each run in its own sandbox, into a folder; then prints bench/raw/rims.py's
# figures for them.
#   bench/raw/render-sizes.sh PROGRAM RAW FOLDER [RECIPE] [EDGES...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1 raw=$2 out=$3 recipe=${4:-'{}'}
shift $(( $# < 4 ? $# : 4 ))
edges=("$@")
[ ${#edges[@]} -gt 0 ] || edges=(0 2000 1600 1200 912 600)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "${raw%.*}")
for n in "${edges[@]}"; do
  mkdir -p "$work/$n/run"
  chmod 700 "$work/$n/run"
  QT_QPA_PLATFORM=offscreen VELLOMARINE_SANDBOX="$work/$n/sandbox" XDG_RUNTIME_DIR="$work/$n/run" \
    "$program" --render "$raw" "$out/$name-$n.png" "$recipe" "$n" >/dev/null 2>&1 || echo "render at $n failed" >&2
done
"$here/rims.py" $(for n in "${edges[@]}"; do echo "$out/$name-$n.png"; done)
