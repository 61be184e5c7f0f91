#!/usr/bin/env bash
# brevanto-mpi against the threads of brevanto, side by side in one run: the
# wall time of BREVANTO_THREADS=N brevanto and of mpirun with P processes of
# T threads each (P x T = N), on the same systems. Every run takes the same
# lifting (the pinned programs of the test build, wall clock pinned to WALL),
# so every configuration lists the same cells: the cell files and console
# reports are checked equal byte for byte. The configurations run in turn
# within each of REPEAT rounds, so a change of the machine's load falls on
# all of them alike. Prints a Markdown table per system: per configuration
# the median and best wall time and the ratio of its median to the threads'
# median (at most 1.1 is the aim), with the load average before the run.
#
# Given several build directories (an older build first, say), every round
# runs the configurations of each in turn, and each build's processes are
# measured against its own threads.
#
# usage: bench/compare_mpi.sh [BUILD_DIR ...]   (default build)
#        SYSTEMS="cyclic:13" THREADS=8 LAYOUTS="8x1 2x4" REPEAT=3 WALL=1262304000
#        MPIRUN_OPTIONS="--bind-to none"  (the default: threads of a process
#        may run on every processor)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
builds=()
if [ "$#" -eq 0 ]; then set -- "$root/build"; fi
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
repeat="${REPEAT:-3}"
systems="${SYSTEMS:-cyclic:13}"
threads="${THREADS:-8}"
layouts="${LAYOUTS:-8x1 2x4}"
wall="${WALL:-1262304000}"
mpirun_options="${MPIRUN_OPTIONS:---bind-to none}"
pins=(--wall="$wall" --elapsed=0 --cpu=0)
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds() {  # wall seconds of "$@", output to out.txt in the current folder
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > out.txt 2>err.txt || { echo "failed: $*" >&2; cat err.txt >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { sort -n | head -1; }

echo "Machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //');" \
     "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')."
echo
for s in $systems; do
  fam="${s%%:*}"; n="${s##*:}"
  dir="$work/$s"
  mkdir -p "$dir/bin"
  python3 "$root/bench/systems.py" "$fam" "$n" > "$dir/bin/input.num"
  configs=()
  for b in $(seq 0 $((${#builds[@]} - 1))); do
    configs+=("$b:threads")
    for l in $layouts; do configs+=("$b:$l"); done
  done
  declare -A times=()
  for round in $(seq "$repeat"); do
    for c in "${configs[@]}"; do
      b="${c%%:*}"; what="${c#*:}"
      one="${builds[$b]}/tests/brevanto_pinned"
      mpi="${builds[$b]}/tests/brevanto_pinned_mpi"
      cd "$dir"
      rm -f MixedCell.dat
      if [ "$what" = threads ]; then
        t=$(BREVANTO_THREADS=$threads seconds "$one" "${pins[@]}")
      else
        p="${what%%x*}"; k="${what##*x}"
        # shellcheck disable=SC2086
        t=$(seconds mpirun --oversubscribe $mpirun_options -np "$p" \
              -x BREVANTO_THREADS="$k" "$mpi" "${pins[@]}")
      fi
      if [ "$round" = 1 ]; then
        cp MixedCell.dat "cells.$c"; cp out.txt "report.$c"
      fi
      cmp -s MixedCell.dat "cells.$b:threads" || { echo "$s $c: cell file differs" >&2; exit 1; }
      cmp -s out.txt "report.$b:threads" || { echo "$s $c: report differs" >&2; exit 1; }
      times[$c]="${times[$c]:-} $t"
    done
  done
  cells=$(sed -n 's/ The # of mixed cells = *//p' "$dir/report.0:threads" | tr -d ' \r')
  echo "**$fam-$n**: $cells mixed cells, the same cell file and report in every run; $repeat rounds"
  echo
  if [ "${#builds[@]}" -gt 1 ]; then
    echo "| build | run | median s | best s | median / threads |"
    echo "|---|---|---:|---:|---:|"
  else
    echo "| run | median s | best s | median / threads |"
    echo "|---|---:|---:|---:|"
  fi
  for c in "${configs[@]}"; do
    b="${c%%:*}"; what="${c#*:}"
    base=$(echo ${times[$b:threads]} | tr ' ' '\n' | median)
    med=$(echo ${times[$c]} | tr ' ' '\n' | median)
    bst=$(echo ${times[$c]} | tr ' ' '\n' | best)
    if [ "$what" = threads ]; then
      label="BREVANTO_THREADS=$threads brevanto"
    else
      label="mpirun -np ${what%%x*} brevanto-mpi, BREVANTO_THREADS=${what##*x}"
    fi
    if [ "${#builds[@]}" -gt 1 ]; then label="${builds[$b]} | $label"; fi
    printf '| %s | %.3f | %.3f | %.2f |\n' "$label" "$med" "$bst" "$(echo "$med / $base" | bc -l)"
  done
  echo
  unset times
done
echo "Load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)."
