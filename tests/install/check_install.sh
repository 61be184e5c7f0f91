#!/usr/bin/env bash
# The installed package, as an outside project uses it: installs the build
# into a temporary prefix, builds the README's C++ example against it with
# find_package(brevanto) (the shared library, and a copy that takes the
# static one), runs it, runs the README's Python example with the installed
# module and the installed program on the bundled input, and checks that the
# README shows the examples as they stand.
#
#   check_install.sh BUILD_DIR SOURCE_DIR PYTHON PYTHON_DIR [FLAGS [PRELOAD]]
#
# PYTHON: the interpreter of the module ("" when none was built);
# PYTHON_DIR: the module's install directory below the prefix; FLAGS:
# compile and link flags the build used (the sanitizers); PRELOAD: libraries
# the interpreter must load first (the sanitizer runtimes).
set -euo pipefail
build=$1
source=$2
python=$3
python_dir=$4
flags=${5:-}
preload=${6:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "check_install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix/usr" >/dev/null
for f in bin/brevanto include/brevanto/brevanto.hpp lib/libbrevanto.a \
  lib/libbrevanto.so lib/cmake/brevanto/brevantoConfig.cmake \
  lib/cmake/brevanto/brevantoConfigVersion.cmake; do
  [ -e "$prefix/usr/$f" ] || fail "not installed: $f"
done

expected_cpp='mixed volume: 4
cell of volume 2: (1, 2) (0, 2)
cell of volume 2: (1, 2) (2, 3)
error 95: count 0 of support 2 leaves the support empty'
expected_python='mixed volume: 4
cell of volume 2 : [(1, 2), (0, 2)]
cell of volume 2 : [(1, 2), (2, 3)]
error 95 : count 0 of support 2 leaves the support empty'

# The example as it stands, and a copy that links the static library.
example=$source/examples/library
mkdir "$prefix/static"
cp "$example/main.cpp" "$prefix/static/"
sed 's/brevanto::brevanto)/brevanto::brevanto_static)/' \
  "$example/CMakeLists.txt" >"$prefix/static/CMakeLists.txt"
grep -q 'brevanto::brevanto_static' "$prefix/static/CMakeLists.txt" ||
  fail "the example does not link brevanto::brevanto"
for project in "$example" "$prefix/static"; do
  out=$prefix/build-$(basename "$project")
  cmake -S "$project" -B "$out" -DCMAKE_PREFIX_PATH="$prefix/usr" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$out" >/dev/null
  got=$("$out/example")
  [ "$got" = "$expected_cpp" ] ||
    fail "C++ example ($project) printed:"$'\n'"$got"
done

if [ -n "$python" ]; then
  got=$(cd "$prefix" && LD_PRELOAD="$preload" \
    PYTHONPATH="$prefix/usr/$python_dir" "$python" "$example/example.py")
  [ "$got" = "$expected_python" ] ||
    fail "Python example printed:"$'\n'"$got"
fi

mkdir "$prefix/run"
cp -r "$source/examples/bin" "$prefix/run/"
(cd "$prefix/run" && "$prefix/usr/bin/brevanto" >console.txt) ||
  fail "the installed program failed"
grep -q '^ The mixed volume =            70\.'$'\r''$' "$prefix/run/console.txt" ||
  fail "the installed program printed: $(cat "$prefix/run/console.txt")"

# The README shows each example file whole.
readme=$(cat "$source/README.md")
for f in main.cpp CMakeLists.txt example.py; do
  case "$readme" in
  *"$(cat "$example/$f")"*) ;;
  *) fail "README.md does not show examples/library/$f as it stands" ;;
  esac
done
