"""python3 -m brevanto: the program run from Python, with the program's
output, files and exit status (BREVANTO_PROGRAM: the program built with the
module)."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples",
                       "bin")
# What a report takes from the clocks: the time a run takes, and the number
# of cells of the lifting that the program without arguments draws from
# them.
CLOCKED = re.compile(rb"(The running time = +|seconds: |The # of mixed "
                     rb"cells = +)[0-9.]+")
TRIANGLES = "2\n3\n3\n0 0\n1 0\n0 1\n0 0\n2 0\n0 2\n"


def run(command, directory, stdin):
    done = subprocess.run(command, cwd=directory, input=stdin,
                          capture_output=True, timeout=60)
    return done.returncode, CLOCKED.sub(rb"\1T", done.stdout), done.stderr


# (arguments, bin/input.num present, standard input, status)
CASES = [
    ([], True, b"", 0),
    ([], False, b"", 29),
    (["--version"], False, b"", 0),
    (["--bogus"], False, b"", 2),
    (["--seed", "3", "--cells", "MixedCell.dat", "-"], False,
     TRIANGLES.encode(), 0),
]


@pytest.mark.parametrize("args, with_input, stdin, status", CASES)
def test_python_m_brevanto_is_the_program(args, with_input, stdin, status):
    # Its own directory (pytest's tmp_path is shared with any other pytest
    # run of the machine, which may clean it up).
    with tempfile.TemporaryDirectory() as directory:
        work = pathlib.Path(directory)
        if with_input:
            shutil.copytree(EXAMPLE, work / "bin")
        outputs = []
        for command in ([os.environ["BREVANTO_PROGRAM"]],
                        [sys.executable, "-m", "brevanto"]):
            cells = work / "MixedCell.dat"
            if cells.exists():
                cells.unlink()
            outputs.append(run(command + args, work, stdin) +
                           (cells.exists(),))
        assert outputs[0] == outputs[1]
        assert outputs[1][0] == status
        if not args:
            assert outputs[1][3] == with_input


def test_a_report_through_python_m_brevanto():
    with tempfile.TemporaryDirectory() as directory:
        status, stdout, stderr = run(
            [sys.executable, "-m", "brevanto", "--seed", "3", "-"], directory,
            TRIANGLES.encode())
    assert (status, stderr) == (0, b"")
    assert b"mixed volume: 2\n" in stdout and b"seed: 3\n" in stdout
