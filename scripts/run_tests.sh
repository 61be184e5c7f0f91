#!/usr/bin/env bash
# Checks the format of the tracked C++ sources, then builds (warnings are
# errors) and runs the whole test suite twice: a Release build (with the
# benchmarks, so that they keep building), and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer (both with brevanto-mpi);
# then the tests that run threads once more, under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_deps.sh"
jobs="$(nproc)"

echo "== clang-format"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git -C "$root" ls-files -- '*.cpp' '*.hpp')
else
  mapfile -t sources < <(cd "$root" && find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print)
fi
(cd "$root" && clang-format --dry-run --Werror "${sources[@]}")
for variant in release sanitize; do
  dir="$root/build-test-$variant"
  flags=(-DCMAKE_BUILD_TYPE=Release -DBREVANTO_WERROR=ON -DBREVANTO_BENCH=ON -DBREVANTO_MPI=ON)
  if [ "$variant" = sanitize ]; then
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANTO_SANITIZE=ON -DBREVANTO_WERROR=ON -DBREVANTO_MPI=ON)
  fi
  echo "== $variant build"
  cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done
# The tests that run threads once more under ThreadSanitizer: two library
# computations at once must share no state, and the threads of one run
# (BREVANTO_THREADS) share only what they read.
dir="$root/build-test-thread"
tsan=-fsanitize=thread
threaded='LibraryThreads|SplittingPieces|ForBlocks|ThreadSetting|HomotopyThreads|ThreadCount|ThreadsForm'
echo "== thread-sanitizer build"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANTO_PYTHON=OFF -DBREVANTO_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" \
  -DCMAKE_SHARED_LINKER_FLAGS="$tsan" >/dev/null
cmake --build "$dir" -j "$jobs" --target test_api test_parallel test_homotopy test_driver test_io brevanto \
  brevanto_pinned
echo "== thread-sanitizer tests"
(cd "$dir" && ctest --output-on-failure -j "$jobs" -R "$threaded")
