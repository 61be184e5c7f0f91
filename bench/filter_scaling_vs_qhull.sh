#!/usr/bin/env bash
# Vertex filter against `qhull Fx` (Debian's qhull-bin, a black-box peer) on
# the supports of bench/filter_scaling_bench.cpp: box, ball and paraboloid
# clouds of 1k to 1M points in dimensions 3 to 6. Prints one markdown table
# row per case: our CPU time for the whole filter (screen + marking), the
# points the screen leaves to the marking, qhull's time and vertex count.
#
# usage: bench/filter_scaling_vs_qhull.sh BUILD_DIR > rows.md
#          (BUILD_DIR configured with -DBREVANTO_BENCH=ON and built)
#        CAP=300 ONLY='box-d4' JOBS=4 ...
# Each run stops after CAP seconds (default 300) and shows "> CAP s"; the
# larger sizes of a cloud and dimension are then skipped. Needs qhull-bin
# (apt-get install qhull-bin); it is not a build or test dependency.
set -euo pipefail
build="$1"
bench="$build/bench/filter_scaling_bench"
cap="${CAP:-300}"
jobs="${JOBS:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v qhull >/dev/null || { echo "qhull not found (apt-get install qhull-bin)" >&2; exit 2; }

BREVANTO_DUMP_POINTS="$work" "$bench" >/dev/null 2>&1

clouds=(box ball paraboloid)
run_line() {  # cloud-index dim: runs the sizes in order, stops at the cap
  set -o pipefail
  local c="$1" d="$2" name="${clouds[$1]}" over=0
  for size in 1000 10000 100000 1000000; do
    local tag="$name-d$d-$size" file="$work/$name-d$d-$size.txt"
    [[ -n "${ONLY:-}" && ! "$tag" =~ ${ONLY} ]] && continue
    local ours marked vertices qtime qvert
    if ((over)); then
      ours="skipped"; marked="-"; vertices="-"
    else
      local out
      if out=$(timeout "$cap" "$bench" --benchmark_filter="BM_FilterScaling/$c/$d/$size/1/" \
          --benchmark_format=csv 2>/dev/null | grep '^"BM_'); then
        # csv: name,iterations,real_time,cpu_time,time_unit,... then counters
        ours=$(echo "$out" | awk -F, '{printf "%.4f", $4 / 1000}')
        marked=$(echo "$out" | awk -F, '{print $(NF-3)}')
        vertices=$(echo "$out" | awk -F, '{print $NF}')
      else
        ours="> $cap"; marked="-"; vertices="-"; over=1
      fi
    fi
    local start end
    start=$(date +%s.%N)
    if timeout "$cap" qhull Fx < "$file" > "$file.fx" 2>/dev/null; then
      qvert=$(head -1 "$file.fx")
      end=$(date +%s.%N)
      qtime=$(echo "$end - $start" | bc | awk '{printf "%.3f", $1}')
    else
      qtime="> $cap"; qvert="-"
    fi
    echo "| $name | $d | $size | $vertices | $qvert | $marked | $ours | $qtime |"
  done
}
export -f run_line
export bench cap work ONLY
for c in 0 1 2; do
  for d in 3 4 5 6; do echo "$c $d"; done
done | xargs -P "$jobs" -L 1 bash -c 'clouds=(box ball paraboloid); run_line "$0" "$1"'
