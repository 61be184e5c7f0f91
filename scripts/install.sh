#!/usr/bin/env bash
# Installs what is missing, builds the program, the library and the Python
# module (Release, in build-install/) and installs them under PREFIX
# (default /usr/local): bin/brevanto, lib/libbrevanto.{so,a},
# include/brevanto/brevanto.hpp, the CMake package lib/cmake/brevanto and
# the package brevanto in lib/python3.X/dist-packages. Ends by printing the
# lines that put the prefix on PATH, CMAKE_PREFIX_PATH and PYTHONPATH.
# CMAKE_BUILD_PARALLEL_LEVEL: build jobs (default: the processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_deps.sh"
prefix="${PREFIX:-/usr/local}"
case "$prefix" in
/*) ;;
*) prefix="$PWD/$prefix" ;;
esac
dir="$root/build-install"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBREVANTO_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
sudo_cmd=()
if [ "$(id -u)" != 0 ] && [ ! -w "$prefix" ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" cmake --install "$dir"
# The loader's cache learns the new shared library.
if command -v ldconfig >/dev/null && { [ "$(id -u)" = 0 ] || ((${#sudo_cmd[@]})); }; then
  "${sudo_cmd[@]}" ldconfig
fi

python_dir=$(sed -n 's/^BREVANTO_PYTHON_INSTALL_DIR:[A-Z]*=//p' "$dir/CMakeCache.txt")
case "$python_dir" in
/* | "") ;;
*) python_dir="$prefix/$python_dir" ;;
esac
echo
echo "Installed under $prefix. For the shell, CMake and Python to find it:"
echo "export PATH=\"$prefix/bin:\$PATH\""
echo "export CMAKE_PREFIX_PATH=\"$prefix\${CMAKE_PREFIX_PATH:+:\$CMAKE_PREFIX_PATH}\""
if [ -n "$python_dir" ] && [ -d "$python_dir/brevanto" ]; then
  echo "export PYTHONPATH=\"$python_dir\${PYTHONPATH:+:\$PYTHONPATH}\""
fi
