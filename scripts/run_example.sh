#!/usr/bin/env bash
# Builds the program and runs it on the bundled example (examples/bin/input.num),
# then says where the program is and how to put it on PATH.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target brevanto -j "$(nproc)" >/dev/null
(cd "$root/examples" && "$root/build/brevanto")
echo
echo "The program is $root/build/brevanto. To run it as brevanto:"
echo "export PATH=\"$root/build:\$PATH\""
echo "(scripts/install.sh installs it, the library and the Python module.)"
