#!/usr/bin/env bash
# Installs what is missing, builds the program, the library and the Python
# module (Release) and installs them under PREFIX (default /usr/local):
# bin/brevanto, lib/libbrevanto.{so,a}, include/brevanto/brevanto.hpp, the
# CMake package lib/cmake/brevanto and the module in
# lib/python3.X/dist-packages.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_deps.sh"
prefix="${PREFIX:-/usr/local}"
dir="$root/build-install"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBREVANTO_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$dir" -j "$(nproc)"
sudo_cmd=()
if [ "$(id -u)" != 0 ] && [ ! -w "$prefix" ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" cmake --install "$dir"
# The loader's cache learns the new shared library.
if command -v ldconfig >/dev/null && { [ "$(id -u)" = 0 ] || ((${#sudo_cmd[@]})); }; then
  "${sudo_cmd[@]}" ldconfig
fi
