#!/usr/bin/env bash
# Rewrites tests/golden/listing.txt from the pinned program of a build: every
# record keeps its name, wall clock and systems.py arguments and gets the
# values this build's runs leave. Only for a change that is meant to change
# cells or console (say why in the commit); a pure refactor must leave the
# listing as it is.
#
# usage: tests/golden/regenerate.sh [BUILD_DIR]   (default build; it is built)
#        BREVANTO_GOLDEN_PROGRAM=... BREVANTO_GOLDEN_ARGS=... for another
#        program (see tests/support/golden_listing.hpp)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" -j "$(nproc)" --target golden_cells brevanto_pinned
listing="$root/tests/golden/listing.txt"
BREVANTO_BINARY_DIR="$build" "$build/tests/golden_cells" listing "$listing" > "$listing.new"
mv "$listing.new" "$listing"
git -C "$root" diff --stat -- "$listing"
