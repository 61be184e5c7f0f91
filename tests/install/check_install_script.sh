#!/usr/bin/env bash
# scripts/install.sh as the README's install section gives it: in a copy of
# the source tree (its tracked and unignored files) and below a temporary
# HOME, runs the README's prefix install block as written (install.sh, then
# the lines for PATH, CMAKE_PREFIX_PATH and PYTHONPATH), then the README's
# command-line, C++ and Python examples, each printing what the README
# shows; and checks that install.sh ends by printing those three lines for
# its prefix.
#
#   check_install_script.sh SOURCE_DIR PYTHON
#
# PYTHON: the interpreter of the module, which the README's python3 runs.
# CMAKE_BUILD_PARALLEL_LEVEL: the build's jobs.
set -euo pipefail
source=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset PYTHONPATH CMAKE_PREFIX_PATH
install_line='PREFIX=$HOME/opt/brevanto ./scripts/install.sh'

fail() {
  echo "check_install_script: $*" >&2
  exit 1
}

mkdir -p "$HOME" "$work/tree" "$work/python"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -t "$work/tree")
else
  (cd "$source" && tar cf - --exclude='./build*' --exclude=./.git .) |
    (cd "$work/tree" && tar xf -)
fi
printf '#!/bin/sh\nexec "%s" "$@"\n' "$python" >"$work/python/python3"
chmod +x "$work/python/python3"

PATH="$work/python:$PATH" "$python" "$source/tests/install/readme_commands.py" \
  "$source/README.md" "$work/tree" "$install_line" \
  "(cd examples && brevanto)" "cmake -S examples/library" \
  "python3 examples/library/example.py" >"$work/readme.txt" 2>&1 ||
  fail "the README's install and examples failed:"$'\n'"$(cat "$work/readme.txt")"

# The lines install.sh prints last are the README's, HOME expanded (a
# second run: the build is done).
readme_lines=$(sed -n '/^PREFIX=\$HOME\/opt\/brevanto .\/scripts\/install.sh$/,/^```$/p' \
  "$source/README.md" | sed '1d;$d' | sed "s|\$HOME|$HOME|g")
(cd "$work/tree" && PREFIX=$HOME/opt/brevanto CMAKE_BUILD_PARALLEL_LEVEL=1 \
  ./scripts/install.sh >"$work/again.txt" 2>&1) ||
  fail "install.sh failed the second time: $(tail "$work/again.txt")"
printed=$(tail -n "$(printf '%s\n' "$readme_lines" | wc -l)" "$work/again.txt")
[ "$printed" = "$readme_lines" ] ||
  fail "install.sh ends with:"$'\n'"$printed"$'\n'"not the README's:"$'\n'"$readme_lines"
