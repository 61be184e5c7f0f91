#!/usr/bin/env bash
# Builds the program and runs it on the bundled example (examples/bin/input.num).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target brevanto -j "$(nproc)" >/dev/null
cd "$root/examples"
"$root/build/brevanto"
