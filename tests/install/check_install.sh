#!/usr/bin/env bash
# The installed package, as an outside project uses it: installs the build
# into the prefix that the README's install section uses, below a temporary
# HOME, and runs the README's commands as written in a copy of examples/:
# the lines that put the prefix on PATH, CMAKE_PREFIX_PATH and PYTHONPATH,
# the installed program on the bundled input, the C++ example built with
# find_package(brevanto), the Python example; each must print what the
# README shows. Also builds a copy of the C++ example that takes the static
# library, and checks that the README shows the example files as they stand.
#
#   check_install.sh BUILD_DIR SOURCE_DIR PYTHON PYTHON_DIR [FLAGS [PRELOAD]]
#
# PYTHON: the interpreter of the module ("" when none was built), which the
# README's python3 runs; PYTHON_DIR: the module's install directory below
# the prefix; FLAGS: compile and link flags the build used (the sanitizers);
# PRELOAD: libraries the interpreter must load first (the sanitizer
# runtimes).
set -euo pipefail
build=$1
source=$2
python=$3
python_dir=$4
flags=${5:-}
preload=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
# The prefix of the README's install command, below HOME.
install_line='PREFIX=$HOME/opt/brevanto ./scripts/install.sh'
prefix=$HOME/opt/brevanto

fail() {
  echo "check_install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/brevanto include/brevanto/brevanto.hpp \
  include/brevanto/error.hpp lib/libbrevanto.a \
  lib/libbrevanto.so lib/cmake/brevanto/brevantoConfig.cmake \
  lib/cmake/brevanto/brevantoConfigVersion.cmake \
  ${python:+$python_dir/brevanto/__init__.py}; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

# The README's commands, from the top of a tree that holds examples/. Its
# python3 is the module's interpreter; its C++ builds take the flags of
# this build (CXXFLAGS, LDFLAGS).
mkdir -p "$HOME" "$work/tree" "$work/python"
cp -r "$source/examples" "$work/tree/"
blocks=("$install_line" "(cd examples && brevanto)"
        "cmake -S examples/library")
if [ -n "$python" ]; then
  printf '#!/bin/sh\nLD_PRELOAD="%s" exec "%s" "$@"\n' "$preload" "$python" \
    >"$work/python/python3"
  chmod +x "$work/python/python3"
  blocks+=("python3 examples/library/example.py")
fi
PATH="$work/python:$PATH" CXXFLAGS="$flags" LDFLAGS="$flags" \
  "${python:-python3}" "$source/tests/install/readme_commands.py" \
  "$source/README.md" "$work/tree" --skip "$install_line" "${blocks[@]}" ||
  fail "the README's commands after the install failed"

# A copy of the example that links the static library.
example=$source/examples/library
mkdir "$work/static"
cp "$example/main.cpp" "$work/static/"
sed 's/brevanto::brevanto)/brevanto::brevanto_static)/' \
  "$example/CMakeLists.txt" >"$work/static/CMakeLists.txt"
grep -q 'brevanto::brevanto_static' "$work/static/CMakeLists.txt" ||
  fail "the example does not link brevanto::brevanto"
cmake -S "$work/static" -B "$work/build-static" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/build-static" >/dev/null
"$work/build-static/example" >"$work/static.txt"
(cd "$work/tree" && build-example/example) | cmp -s - "$work/static.txt" ||
  fail "the example on the static library printed: $(cat "$work/static.txt")"

# The README shows each example file whole.
readme=$(cat "$source/README.md")
for f in main.cpp CMakeLists.txt example.py; do
  case "$readme" in
  *"$(cat "$example/$f")"*) ;;
  *) fail "README.md does not show examples/library/$f as it stands" ;;
  esac
done
