# Shared part of the bit-identity checks (sourced by verify_identical.sh and
# verify_large.sh). The sourcing script sets:
#   cases       entries NAME|WALL|ARGS
#   make_input  a function: make_input ARGS > bin/input.num
# and passes PINNED_BINARY [BASELINE_LISTING] as its arguments. Each case runs
# tests/brevanto_pinned with the wall clock pinned to WALL; the listing holds,
# per case, the sha256 of MixedCell.dat and of the console output. With a
# baseline, the listing is compared with it (exit status 1 on any change);
# SUBSET=1 compares only the cases of this run. TIMES=1 prints the CPU time
# (user + system) of each run to standard error. JOBS sets the parallelism;
# PINNED_OPTIONS adds options to every run (e.g. --engine=reference).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
baseline="${2:-}"
jobs="${JOBS:-8}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run_case() {
  local entry="$1" name wall args dir
  name="${entry%%|*}"
  wall="${entry#*|}"; wall="${wall%%|*}"
  args="${entry##*|}"
  dir="$work/$name"
  mkdir -p "$dir/bin"
  make_input "$args" > "$dir/bin/input.num"
  (cd "$dir" && /usr/bin/time -f "%U %S" -o time.txt "$bin" --wall="$wall" --elapsed=0 --cpu=0 ${PINNED_OPTIONS:-} > console.txt 2>&1; echo "status $?" >> console.txt)
  local cells="missing"
  [ -f "$dir/MixedCell.dat" ] && cells=$(sha256sum < "$dir/MixedCell.dat" | cut -c1-16)
  printf '%-22s %s %s\n' "$name" "$cells" "$(sha256sum < "$dir/console.txt" | cut -c1-16)" > "$dir/line"
  awk -v n="$name" '{printf "%-22s %7.2f s\n", n, $1 + $2}' "$dir/time.txt" > "$dir/time"
}
export -f run_case make_input
export bin work root

printf '%s\n' "${cases[@]}" | xargs -d '\n' -P "$jobs" -I{} bash -c 'run_case "$1"' _ {}
listing="$work/listing.txt"
for entry in "${cases[@]}"; do cat "$work/${entry%%|*}/line"; done > "$listing"
if [ -n "${TIMES:-}" ]; then
  for entry in "${cases[@]}"; do cat "$work/${entry%%|*}/time"; done >&2
fi

if [ -z "$baseline" ]; then
  cat "$listing"
  exit 0
fi
if [ -z "${SUBSET:-}" ] && [ "$(wc -l < "$listing")" != "$(wc -l < "$baseline")" ]; then
  echo "DIFFERENT: $(wc -l < "$listing") cases against $(wc -l < "$baseline") in the baseline"
  exit 1
fi
if join -j1 <(sort "$listing") <(sort "$baseline") | awk '$2 != $4 || $3 != $5 {bad=1; print "DIFF " $1} END {exit bad}'; then
  echo "identical ($(wc -l < "$listing") cases)"
else
  exit 1
fi
