#!/usr/bin/env bash
# Both search engines side by side with gfan _mixedvolume -j 1 (one thread):
# whole-process CPU time (user + system, from /usr/bin/time), the median of
# REPEAT runs, and the ratio engine / gfan (below 1: Brevanto is faster).
# Brevanto runs as tests/brevanto_pinned with the wall clock pinned (the
# same lifting in every run) and --engine=reference or --engine=homotopy.
# Writes a markdown table to standard output (bench/RESULTS.md keeps one).
#
# usage: bench/compare_engines.sh [PINNED_BINARY]  (default build/tests/brevanto_pinned)
#        SYSTEMS="katsura:12 eco:15" REPEAT=3 TIMEOUT=300 JOBS=4 bench/compare_engines.sh
# A run past TIMEOUT seconds (CPU) is reported as "> TIMEOUT" and not repeated.
# Systems: FAMILY:N of bench/systems.py; random:N:SEED[:POINTS:RANGE] (12
# points in 0..5 by default); dup:N:SEED.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/tests/brevanto_pinned}"
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"
repeat="${REPEAT:-3}"
timeout_s="${TIMEOUT:-300}"
jobs="${JOBS:-4}"
default_systems="katsura:10 katsura:11 katsura:12 katsura:13 katsura:14
eco:12 eco:13 eco:14 eco:15 eco:16 eco:17
noon:12 noon:13 noon:14 noon:15 noon:16 noon:17
cyclic:9 cyclic:10 cyclic:11 cyclic:12
chandra:10 chandra:11 chandra:12 chandra:13 chandra:14 chandra:15
random:6:1 random:6:2 random:7:1 random:7:2 random:8:1:10:3 random:7:2:16:3
random:6:3:30:4 dup:6:1 dup:7:1"
systems="${SYSTEMS:-$default_systems}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One measurement: SYSTEM ENGINE -> "volume median_cpu" in $work/SYSTEM.ENGINE
measure() {
  local s="$1" engine="$2" fam n seed points range dir times=() out volume="" t
  IFS=: read -r fam n seed points range <<< "$s"
  dir="$work/$s.$engine"
  mkdir -p "$dir/bin"
  local args=("$fam" "$n")
  if [ "$fam" = random ]; then
    args+=(--points "${points:-12}" --range "${range:-5}" --seed "${seed:-1}")
  fi
  if [ "$fam" = dup ]; then args=(dup "$n" --seed "${seed:-1}"); fi
  python3 "$root/bench/systems.py" "${args[@]}" > "$dir/bin/input.num"
  python3 "$root/bench/systems.py" "${args[@]}" --gfan > "$dir/gfan.txt"
  for _ in $(seq "$repeat"); do
    if [ "$engine" = gfan ]; then
      (cd "$dir" && /usr/bin/time -f "%U %S" -o time.txt timeout "$timeout_s" \
        sh -c "gfan _mixedvolume -j 1 --vectorinput < gfan.txt > out.txt 2>/dev/null") || true
      volume=$(tail -1 "$dir/out.txt" 2>/dev/null || true)
    else
      (cd "$dir" && /usr/bin/time -f "%U %S" -o time.txt timeout "$timeout_s" \
        "$bin" --wall=1262304000 --elapsed=0 --engine="$engine" > out.txt 2>/dev/null) || true
      volume=$(sed -n 's/ The mixed volume = *//p' "$dir/out.txt" | tr -d ' \r.')
    fi
    t=$(awk '/^[0-9.]+ [0-9.]+$/ {printf "%.3f", $1 + $2}' "$dir/time.txt")
    if [ -z "$volume" ] || [ -z "$t" ]; then
      echo "- >$timeout_s" > "$dir/result"; return
    fi
    times+=("$t")
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$volume $median" > "$dir/result"
}
export -f measure
export root bin repeat timeout_s work

for s in $systems; do
  for e in gfan homotopy reference; do echo "$s $e"; done
done | xargs -P "$jobs" -L 1 bash -c 'measure "$0" "$1"'

ratio() {  # engine time / gfan time, or "-"
  awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^>/ || b ~ /^>/ || b == 0) print "-"; else printf "%.2f", a / b }'
}
echo "| system | mixed volume | gfan -j 1 (s) | homotopy (s) | reference (s) | homotopy / gfan | reference / gfan | volumes equal |"
echo "|---|---:|---:|---:|---:|---:|---:|---|"
for s in $systems; do
  read -r vg tg < "$work/$s.gfan/result"
  read -r vh th < "$work/$s.homotopy/result"
  read -r vr tr < "$work/$s.reference/result"
  same=yes
  [ "$vg" = "$vh" ] || same="no (homotopy $vh)"
  if [ "$vr" != - ] && [ "$vr" != "$vg" ]; then same="no (reference $vr)"; fi
  echo "| ${s//:/-} | $vg | $tg | $th | $tr | $(ratio "$th" "$tg") | $(ratio "$tr" "$tg") | $same |"
done
