#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a Release build, and a build
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_deps.sh"
jobs="$(nproc)"
for variant in release sanitize; do
  dir="$root/build-test-$variant"
  flags=(-DCMAKE_BUILD_TYPE=Release)
  if [ "$variant" = sanitize ]; then flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANTO_SANITIZE=ON); fi
  echo "== $variant build"
  cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done
