#!/usr/bin/env bash
# Thread scaling against gfan: wall time of Brevanto with BREVANTO_THREADS=N
# and of gfan _mixedvolume -j N, for the same N, on the same systems, in one
# run. Prints a Markdown table per system: the mixed volumes, then per
# thread count both wall times (best of REPEAT runs), Brevanto's speedup over
# its own one-thread run and the ratio gfan / Brevanto (above 1: Brevanto is
# faster). With RESULTS=FILE the tables also replace the section between
# the markers "<!-- threads:begin -->" and "<!-- threads:end -->" of FILE
# (appended when FILE has none).
#
# usage: bench/compare_threads.sh [BREVANTO_BINARY]   (default build/brevanto)
#        SYSTEMS="cyclic:13 noon:18 katsura:14 katsura:20" THREADS="1 2 4 8 15" REPEAT=1
#        RESULTS=bench/RESULTS.md bench/compare_threads.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/brevanto}"
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"
repeat="${REPEAT:-1}"
systems="${SYSTEMS:-cyclic:13 noon:18 katsura:14 katsura:20}"
threads="${THREADS:-1 2 4 8 15}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

best_time() {  # best wall time in seconds of "$@" over $repeat runs
  local best="" t0 t1 t
  for _ in $(seq "$repeat"); do
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

out="$work/tables.md"
{
  echo "Machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //');" \
       "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
} > "$out"
for s in $systems; do
  fam="${s%%:*}"; n="${s##*:}"
  mkdir -p "$work/$s/bin"
  python3 "$root/bench/systems.py" "$fam" "$n" > "$work/$s/bin/input.num"
  python3 "$root/bench/systems.py" "$fam" "$n" --gfan > "$work/$s/gfan.txt"
  mv_brev=$(cd "$work/$s" && "$bin" | sed -n 's/ The mixed volume = *//p' | tr -d ' \r')
  mv_gfan=$(gfan _mixedvolume --vectorinput < "$work/$s/gfan.txt" 2>/dev/null | tail -1)
  {
    echo "**$fam-$n**: mixed volume $mv_brev (Brevanto), $mv_gfan (gfan)"
    echo
    echo "| threads | Brevanto s | speedup | gfan -j s | gfan / Brevanto |"
    echo "|---:|---:|---:|---:|---:|"
  } >> "$out"
  one=""
  for t in $threads; do
    t_brev=$(cd "$work/$s" && BREVANTO_THREADS=$t best_time "$bin")
    t_gfan=$(best_time sh -c "gfan _mixedvolume -j $t --vectorinput < '$work/$s/gfan.txt'")
    [ -z "$one" ] && one=$t_brev
    printf '| %s | %s | %.1f | %s | %.2f |\n' "$t" "$t_brev" \
      "$(echo "$one / $t_brev" | bc -l)" "$t_gfan" "$(echo "$t_gfan / $t_brev" | bc -l)" >> "$out"
  done
  echo >> "$out"
done
cat "$out"

if [ -n "${RESULTS:-}" ]; then
  begin='<!-- threads:begin -->'
  end='<!-- threads:end -->'
  touch "$RESULTS"
  section="$work/section.md"
  commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  { echo "$begin"; echo "## Threads: Brevanto against gfan -j (bench/compare_threads.sh)"; echo
    cat <<TEXT
\`REPEAT=$repeat RESULTS=bench/RESULTS.md bench/compare_threads.sh\` at commit $commit: **wall time** of the whole
process (input to cell file), best of $repeat runs, Brevanto with \`BREVANTO_THREADS\` = N (the homotopy search,
clock-seeded lifting) against \`gfan _mixedvolume -j N --vectorinput\` on the same supports. Speedup = Brevanto's
one-thread time / its N-thread time; the last column is gfan / Brevanto (above 1: Brevanto is faster). Other jobs on
the machine disturb the figures (load averages below), the 15-thread ones most. The serial rest of a run bounds the
speedup of runs with large cell files (noon-18 writes 133 MB, whose write and fsync take about 0.1 s in every run).

TEXT
    cat "$out"; echo "$end"; } > "$section"
  if grep -qF "$begin" "$RESULTS"; then
    awk -v b="$begin" -v e="$end" -v f="$section" '
      $0 == b { while ((getline line < f) > 0) print line; skip = 1; next }
      $0 == e { skip = 0; next }
      !skip { print }' "$RESULTS" > "$work/results.md"
    cp "$work/results.md" "$RESULTS"
  else
    { [ -s "$RESULTS" ] && echo; cat "$section"; } >> "$RESULTS"
  fi
fi
