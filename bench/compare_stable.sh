#!/usr/bin/env bash
# The stable mixed volume against the mixed volume: for every system the
# best wall time (of REPEAT calls, in one Python process) of
#   stable_mixed_volume(A)   the stable mixed volume (one enumeration of the
#                            augmented supports, then the classification)
#   mixed_volume(A')         the mixed volume of the augmented supports A'
#                            (the origin added where a support lacks it)
#   mixed_volume(A)          the mixed volume of the supports as given
# with the three counts, and the ratio stable / mixed_volume(A') (the goal:
# at most 1.5). The calls run on one thread, through the Python module of
# the build (BUILD, default build).
#
# usage: bench/compare_stable.sh
#        SYSTEMS="katsura:10 cyclic:9" REPEAT=3 BUILD=build bench/compare_stable.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
repeat="${REPEAT:-3}"
systems="${SYSTEMS:-katsura:10 katsura:11 katsura:12 katsura:13 katsura:14 eco:12 eco:13 eco:14 eco:15 eco:16 eco:17 noon:12 noon:13 noon:14 noon:15 noon:16 noon:17 cyclic:9 cyclic:10 cyclic:11 cyclic:12}"

PYTHONPATH="$build/python:$root/bench" /usr/bin/python3 - "$repeat" $systems <<'EOF'
import sys
import time

import brevanto
import systems as families

repeat = int(sys.argv[1])


def best(call):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        value = call()
        times.append(time.perf_counter() - start)
    return value, min(times)


print("| system | MV(A) | SMV(A) | MV(A') | stable (s) | MV(A') (s) | MV(A) (s) "
      "| stable / MV(A') |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
for item in sys.argv[2:]:
    family, n = item.split(":")
    supports = [list(s) for s in getattr(families, family)(int(n))]
    origin = tuple([0] * len(supports))
    augmented = [s if origin in map(tuple, s) else s + [origin]
                 for s in supports]
    smv, t_stable = best(lambda: brevanto.stable_mixed_volume(supports))
    mv_aug, t_aug = best(lambda: brevanto.mixed_volume(augmented))
    mv, t_mv = best(lambda: brevanto.mixed_volume(supports))
    print("| %s-%s | %d | %d | %d | %.3f | %.3f | %.3f | %.2f |"
          % (family, n, mv, smv, mv_aug, t_stable, t_aug, t_mv,
             t_stable / t_aug), flush=True)
EOF
