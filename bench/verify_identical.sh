#!/usr/bin/env bash
# Bit-identity check of the search: runs a pinned program (tests/brevanto_pinned
# of a build) on a fixed corpus and prints, per case, the sha256 of
# MixedCell.dat and of the console output. Two builds agree when their
# listings are equal line for line.
#
# usage: bench/verify_identical.sh PINNED_BINARY > listing.txt
#        bench/verify_identical.sh PINNED_BINARY BASELINE_LISTING
#          (compares against a stored listing; exit status 1 on any change)
#        JOBS=8 QUICK=1 TIMES=1 ...   (QUICK=1 leaves out the slowest cases)
set -euo pipefail

# Case list: NAME|WALL|ARGS of bench/systems.py ("dup": supports with repeated
# and interior points built from a random system).
cases=()
for n in 5 6 7 8 9 10; do cases+=("cyclic-$n|1262304000|cyclic $n"); done
[ -z "${QUICK:-}" ] && cases+=("cyclic-11|1262304000|cyclic 11")
for n in 5 6 7 8 9 10; do cases+=("noon-$n|1262304000|noon $n"); done
for n in 8 9 10 11 12; do cases+=("eco-$n|1262304000|eco $n"); done
[ -z "${QUICK:-}" ] && cases+=("eco-13|1262304000|eco 13")
for n in 5 6 7 8; do cases+=("katsura-$n|1262304000|katsura $n"); done
[ -z "${QUICK:-}" ] && cases+=("katsura-9|1262304000|katsura 9")
for n in 3 4 5 6; do
  for seed in 1 2 3 4; do
    cases+=("random-$n-s$seed|1262304000|random $n --points 12 --range 5 --seed $seed")
  done
done
for n in 3 4 5; do
  for seed in 7 8 9; do
    cases+=("dup-$n-s$seed|1262304000|dup $n --seed $seed")
  done
done
# Other liftings of the same supports.
for w in 1000000007 1700000000 2000000001; do
  cases+=("cyclic-7-w$w|$w|cyclic 7")
  cases+=("noon-7-w$w|$w|noon 7")
  cases+=("eco-9-w$w|$w|eco 9")
  cases+=("katsura-6-w$w|$w|katsura 6")
  cases+=("random-5-s5-w$w|$w|random 5 --points 12 --range 5 --seed 5")
  cases+=("dup-4-s7-w$w|$w|dup 4 --seed 7")
done

# ARGS: systems.py arguments.
make_input() {
  # shellcheck disable=SC2086
  python3 "$root/bench/systems.py" $1
}

[ -n "${QUICK:-}" ] && export SUBSET=1
# shellcheck source=bench/pinned_runs.sh
source "$(dirname "$0")/pinned_runs.sh"
