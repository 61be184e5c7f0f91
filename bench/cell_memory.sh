#!/usr/bin/env bash
# Peak memory of runs with many cells, side by side with gfan in one run:
# per system, gfan _mixedvolume -j T and Brevanto's program (MixedCell.dat)
# and command line (--cells) on T threads, peak RSS (GNU time %M) and wall
# seconds; BASELINE=DIR adds the same runs of the binaries in DIR (brevanto,
# tests/brevanto_pinned) for a before/after table. With SHARE=1 the program's
# runs are also traced (strace) for the wall time from the report head (the
# search and volume sum done) to the cell file's rename.
#
# usage: bench/cell_memory.sh [BUILD_DIR]     (default build)
#        SYSTEMS="noon:18 chandra:20" THREADS="1 15" BASELINE=/work/main/build \
#          bench/cell_memory.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
systems="${SYSTEMS:-noon:18}"
threads="${THREADS:-1 15}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

measure() {  # peak KB and wall seconds of "$@"
  /usr/bin/time -f "%M %e" -o "$work/time" "$@" > /dev/null 2>&1
  read -r kb s < "$work/time"
  printf '%8.1f MB %7.2f s' "$(echo "$kb / 1024" | bc -l)" "$s"
}

share() {  # wall share of the cell file after the search, program on $1 threads
  BREVANTO_THREADS=$1 strace -f --seccomp-bpf -ttt -e trace=execve,write,rename,exit_group \
    -o "$work/trace" "$2" --wall=5 --elapsed=0 --cpu=0 > /dev/null
  awk '/execve\(/ && !s {s=$2} /write\(1,/ && !h {h=$2} /rename\(/ {r=$2} /exit_group/ {e=$2}
       END {printf "   cell file after the search %.3f of %.3f s (%.0f%%)", r-h, e-s, 100*(r-h)/(e-s)}' "$work/trace"
}

for s in $systems; do
  fam="${s%%:*}"; n="${s##*:}"
  d="$work/$fam-$n"; mkdir -p "$d/bin"
  python3 "$root/bench/systems.py" "$fam" "$n" > "$d/bin/input.num"
  python3 "$root/bench/systems.py" "$fam" "$n" --gfan > "$d/gfan.txt"
  cd "$d"
  for t in $threads; do
    echo "$s, $t thread(s):"
    echo "  gfan _mixedvolume -j $t     $(measure sh -c "gfan _mixedvolume --vectorinput -j $t < gfan.txt")"
    for b in ${BASELINE:+"$BASELINE"} "$build"; do
      tag=$([ "$b" = "$build" ] && echo "    " || echo "base")
      line="  $tag program                $(BREVANTO_THREADS=$t measure "$b/tests/brevanto_pinned" --wall=5 --elapsed=0 --cpu=0)"
      [ -n "${SHARE:-}" ] && line+="$(share "$t" "$b/tests/brevanto_pinned")"
      echo "$line"
      echo "  $tag command line --cells   $(measure "$b/brevanto" --seed 5 --threads "$t" --cells c.dat bin/input.num)"
    done
  done
  cd "$root"
done
