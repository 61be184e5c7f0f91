#!/usr/bin/env bash
# Vertex filter against `qhull Fx` (Debian's qhull-bin, a black-box peer) on
# the supports of bench/filter_scaling_bench.cpp: box, ball and paraboloid
# clouds of 1k to 1M points in dimensions 3 to 6. Each cloud is support 1
# of a program input whose other n - 1 supports are unit simplices; the
# program is timed whole (user + system CPU of the process) minus the
# running time it reports (the enumeration), so reading the input, the
# vertex filter, its exact check and the lattice map are all counted, as
# qhull's reading and hull are. Prints one markdown table row per case:
# our vertices of support 1 (from the cell-free count the filter leaves),
# qhull's vertex count, our CPU, qhull's CPU and their ratio.
#
# usage: bench/filter_scaling_vs_qhull.sh BUILD_DIR > rows.md
#          (BUILD_DIR configured with -DBREVANTO_BENCH=ON and built)
#        CAP=300 ONLY='box-d4' JOBS=4 SIZES='10000 100000' DIMS='3 4 6' ...
# Each run stops after CAP seconds (default 300) and shows "> CAP"; the
# larger sizes of a cloud and dimension are then skipped. Needs qhull-bin
# (apt-get install qhull-bin); it is not a build or test dependency.
set -euo pipefail
build="$(cd "$1" && pwd)"
bench="$build/bench/filter_scaling_bench"
program="$build/brevanto"
cap="${CAP:-300}"
jobs="${JOBS:-4}"
sizes="${SIZES:-1000 10000 100000 1000000}"
dims="${DIMS:-3 4 5 6}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v qhull >/dev/null || { echo "qhull not found (apt-get install qhull-bin)" >&2; exit 2; }

BREVANTO_DUMP_POINTS="$work" "$bench" >/dev/null 2>&1

echo "| cloud | n | points | qhull vertices | ours CPU s | qhull CPU s | ratio |"
echo "|---|---|---|---|---|---|---|"
run_line() {  # cloud-name dim: runs the sizes in order, stops at the cap
  set -o pipefail
  local name="$1" d="$2" over=0
  for size in $sizes; do
    local tag="$name-d$d-$size" file="$work/$name-d$d-$size.txt"
    [[ -n "${ONLY:-}" && ! "$tag" =~ ${ONLY} ]] && continue
    local ours qtime qvert ratio dir="$work/$tag"
    if ((over)); then
      ours="skipped"
    else
      mkdir -p "$dir/bin"
      # n, the counts, support 1, then n - 1 unit simplices.
      {
        echo "$d"; echo "$size"
        for ((k = 1; k < d; ++k)); do echo $((d + 1)); done
        tail -n +3 "$file"
        for ((k = 1; k < d; ++k)); do
          for ((i = 0; i <= d; ++i)); do
            local row=""
            for ((c = 1; c <= d; ++c)); do row+="$([ "$c" = "$i" ] && echo 1 || echo 0) "; done
            echo "${row% }"
          done
        done
      } > "$dir/bin/input.num"
      local out
      if out=$(cd "$dir" && timeout "$cap" /usr/bin/time -f "CPU %U %S" "$program" 2>&1); then
        local cpu run
        cpu=$(echo "$out" | awk '/^CPU/ {print $2 + $3}')
        run=$(echo "$out" | sed -n 's/.*The running time = *\([0-9.]*\).*/\1/p')
        ours=$(echo "$cpu - ${run:-0}" | bc -l | awk '{printf "%.3f", $1}')
      else
        ours="> $cap"; over=1
      fi
      rm -rf "$dir"
    fi
    local qout
    if qout=$( { timeout "$cap" /usr/bin/time -f "CPU %U %S" qhull Fx < "$file" > "$file.fx"; } 2>&1); then
      qvert=$(head -1 "$file.fx")
      qtime=$(echo "$qout" | awk '/^CPU/ {printf "%.3f", $2 + $3}')
    else
      qtime="> $cap"; qvert="-"
    fi
    rm -f "$file.fx"
    if [[ "$ours" =~ ^[0-9.]+$ && "$qtime" =~ ^[0-9.]+$ ]]; then
      ratio=$(echo "$ours / ($qtime + 0.0005)" | bc -l | awk '{printf "%.2f", $1}')
    else
      ratio="-"
    fi
    echo "| $name | $d | $size | $qvert | $ours | $qtime | $ratio |"
  done
}
export -f run_line
export program cap work sizes ONLY
for c in box ball paraboloid; do
  for d in $dims; do echo "$c $d"; done
done | xargs -P "$jobs" -L 1 bash -c 'run_line "$0" "$1"'
