#!/usr/bin/env bash
# Side-by-side benchmark: Brevanto and gfan _mixedvolume on the same systems,
# in one run. Prints, per system, both mixed volumes, both wall times (best
# of REPEAT runs) and the ratio gfan / Brevanto (above 1: Brevanto is faster).
#
# usage: bench/compare_gfan.sh [BREVANTO_BINARY]   (default build/brevanto)
#        SYSTEMS="cyclic:7 noon:6" REPEAT=3 bench/compare_gfan.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/brevanto}"
# The runs start in scratch directories: make a relative path absolute.
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"
repeat="${REPEAT:-3}"
systems="${SYSTEMS:-cyclic:5 cyclic:6 cyclic:7 cyclic:8 cyclic:9 noon:5 noon:6 noon:7 katsura:5 katsura:6 eco:8 eco:10 random:4 random:5 random:6}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

best_time() {  # best wall time in seconds of "$@" over $repeat runs
  local best="" t0 t1 t
  for _ in $(seq "$repeat"); do
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.4f' "$best"
}

printf '%-12s %12s %12s %10s %10s %8s\n' system brevanto gfan t_brev t_gfan ratio
for s in $systems; do
  fam="${s%%:*}"; n="${s##*:}"
  extra=()
  if [ "$fam" = random ]; then extra=(--points 12 --range 5 --seed "$n"); fi
  mkdir -p "$work/$s/bin"
  python3 "$root/bench/systems.py" "$fam" "$n" "${extra[@]}" > "$work/$s/bin/input.num"
  python3 "$root/bench/systems.py" "$fam" "$n" "${extra[@]}" --gfan > "$work/$s/gfan.txt"
  mv_brev=$(cd "$work/$s" && "$bin" | sed -n 's/ The mixed volume = *//p' | tr -d ' \r')
  mv_gfan=$(gfan _mixedvolume --vectorinput < "$work/$s/gfan.txt" 2>/dev/null | tail -1)
  t_brev=$(cd "$work/$s" && best_time "$bin")
  t_gfan=$(best_time sh -c "gfan _mixedvolume --vectorinput < '$work/$s/gfan.txt'")
  ratio=$(echo "$t_gfan / $t_brev" | bc -l)
  printf '%-12s %12s %12s %10s %10s %8.2f\n' "$s" "$mv_brev" "$mv_gfan" "$t_brev" "$t_gfan" "$ratio"
done
