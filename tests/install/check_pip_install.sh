#!/usr/bin/env bash
# pip install of the package, as the README's install section gives it: in
# a copy of the source tree (its tracked and unignored files) and below a
# temporary HOME, runs the README's pip commands as written (a fresh venv,
# pip install --no-build-isolation .), then, in that environment, the
# README's command-line and Python examples, each printing what the README
# shows; and checks that the module is the installed one, that
# python3 -m brevanto runs the program, and that the stub and py.typed are
# installed.
#
#   check_pip_install.sh SOURCE_DIR PYTHON
#
# PYTHON: the interpreter that runs the README's blocks (any python3).
# CMAKE_BUILD_PARALLEL_LEVEL: the build's jobs.
set -euo pipefail
source=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1
unset PYTHONPATH VIRTUAL_ENV
venv=$HOME/venv/brevanto

fail() {
  echo "check_pip_install: $*" >&2
  exit 1
}

mkdir -p "$HOME" "$work/tree"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -t "$work/tree")
else
  (cd "$source" && tar cf - --exclude='./build*' --exclude=./.git .) |
    (cd "$work/tree" && tar xf -)
fi
"$python" "$source/tests/install/readme_commands.py" \
  "$source/README.md" "$work/tree" \
  "/usr/bin/python3 -m venv --system-site-packages" "(cd examples && brevanto)" \
  "python3 examples/library/example.py" ||
  fail "the README's pip install and examples failed"

site=$("$venv/bin/python3" -c 'import sysconfig; print(sysconfig.get_path("purelib"))')
module=$(cd "$work" && "$venv/bin/python3" -c 'import brevanto; print(brevanto.__file__)')
[ "$module" = "$site/brevanto/__init__.py" ] ||
  fail "the venv imports brevanto from $module, not from $site"
for f in py.typed _brevanto.pyi __main__.py bin/brevanto; do
  [ -e "$site/brevanto/$f" ] || fail "not installed: $f"
done

# python3 -m brevanto and the brevanto command: the program's output, files
# and status, in a directory without input and in one with it.
mkdir "$work/empty"
for command in "$venv/bin/python3 -m brevanto" "$venv/bin/brevanto"; do
  status=0
  (cd "$work/empty" && $command >"$work/out.txt" 2>"$work/err.txt") || status=$?
  [ "$status" = 29 ] && grep -q '^severe (29): file not found, unit 12, ' "$work/err.txt" ||
    fail "$command without input: status $status, stderr $(cat "$work/err.txt")"
  rm -f "$work/tree/examples/MixedCell.dat"
  (cd "$work/tree/examples" && $command >"$work/out.txt") ||
    fail "$command failed on the example"
  grep -q '^ The mixed volume =            70\.'$'\r''$' "$work/out.txt" &&
    [ -s "$work/tree/examples/MixedCell.dat" ] ||
    fail "$command printed: $(cat "$work/out.txt")"
done
