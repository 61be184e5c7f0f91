#!/usr/bin/env bash
# Bit-identity check and timing on large supports, where the relation table
# dominates the run: runs a pinned program (tests/brevanto_pinned of a build)
# on systems whose supports hold 50..250 points, most of them hull vertices
# (integer points near a sphere), some with many interior and repeated points.
# Prints, per case, the sha256 of MixedCell.dat and of the console output;
# with TIMES=1 also the CPU time (user + system seconds) of each run.
#
# usage: bench/verify_large.sh PINNED_BINARY > listing.txt
#        bench/verify_large.sh PINNED_BINARY BASELINE_LISTING
#          (compares the hashes against a stored listing; exit status 1 on
#          any change)
#        JOBS=8 TIMES=1 ONLY=regex ...
set -euo pipefail

# Case list: NAME|WALL|N POINTS RADIUS INTERIOR REPEATS SEED
#   POINTS per support near a sphere of RADIUS, then INTERIOR points strictly
#   inside and REPEATS copies of random earlier points.
cases=()
cases+=("s3-p250-r30|1262304000|3 250 30 0 0 1")
cases+=("s3-p150-r30-int|1262304000|3 150 30 120 40 2")
cases+=("s4-p70-r30|1262304000|4 70 30 0 0 3")
cases+=("s4-p100-r30|1262304000|4 100 30 0 0 4")
cases+=("s4-p200-r30|1262304000|4 200 30 0 0 5")
cases+=("s4-p200-r30-w2|1700000000|4 200 30 0 0 5")
cases+=("s4-p150-r30-int|1262304000|4 150 30 100 50 6")
cases+=("s4-p250-r20|1262304000|4 250 20 0 0 7")
cases+=("s5-p60-r30|1262304000|5 60 30 0 0 8")
cases+=("s5-p80-r30|1262304000|5 80 30 0 0 9")
cases+=("s5-p60-r30-int|1262304000|5 60 30 60 30 10")
if [ -n "${ONLY:-}" ]; then
  kept=()
  for entry in "${cases[@]}"; do
    [[ "${entry%%|*}" =~ ${ONLY} ]] && kept+=("$entry")
  done
  cases=("${kept[@]}")
  export SUBSET=1
fi

# Supports of integer points near a sphere (rounded Gaussian directions),
# plus interior points (a shrunk random direction) and repeated points.
sphere_system() {
  python3 - "$@" <<'EOF'
import math, random, sys
n, points, radius, interior, repeats, seed = (int(a) for a in sys.argv[1:7])
r = random.Random(seed)
def on_sphere(scale):
    while True:
        v = [r.gauss(0.0, 1.0) for _ in range(n)]
        s = math.sqrt(sum(x * x for x in v))
        if s > 1e-9:
            return tuple(int(round(scale * x / s)) + radius for x in v)
eqs = []
for _ in range(n):
    pts = [on_sphere(radius) for _ in range(points)]
    pts += [on_sphere(radius * r.uniform(0.1, 0.8)) for _ in range(interior)]
    pts += [pts[r.randrange(len(pts))] for _ in range(repeats)]
    r.shuffle(pts)
    eqs.append(pts)
print(n)
for e in eqs:
    print(len(e))
for e in eqs:
    for p in e:
        print(" ".join(str(c) for c in p))
EOF
}

make_input() {
  # shellcheck disable=SC2086
  sphere_system $1
}
export -f sphere_system

# shellcheck source=bench/pinned_runs.sh
source "$(dirname "$0")/pinned_runs.sh"
