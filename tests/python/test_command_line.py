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
TIME = re.compile(rb"(The running time = +)[0-9.]+( s)")


def run(command, directory):
    done = subprocess.run(command, cwd=directory, capture_output=True,
                          timeout=60)
    return done.returncode, TIME.sub(rb"\1T\2", done.stdout), done.stderr


@pytest.mark.parametrize("with_input", [True, False])
def test_python_m_brevanto_is_the_program(with_input):
    # Its own directory (pytest's tmp_path is shared with any other pytest
    # run of the machine, which may clean it up).
    with tempfile.TemporaryDirectory() as directory:
        check_program_and_module(pathlib.Path(directory), with_input)


def check_program_and_module(work, with_input):
    """The program, then python3 -m brevanto, in the directory work."""
    if with_input:
        shutil.copytree(EXAMPLE, work / "bin")
    outputs = []
    for command in ([os.environ["BREVANTO_PROGRAM"]],
                    [sys.executable, "-m", "brevanto"]):
        cells = work / "MixedCell.dat"
        if cells.exists():
            cells.unlink()
        outputs.append(run(command, work))
        assert cells.exists() == with_input
    assert outputs[0] == outputs[1]
    status, stdout, stderr = outputs[1]
    if with_input:
        assert (status, stderr) == (0, b"")
        assert b" The mixed volume =            70.\r\n" in stdout
    else:
        assert status == 29 and stdout == b""
        assert stderr.startswith(b"severe (29): file not found, unit 12, ")
