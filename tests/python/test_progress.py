"""Progress on standard error: shown when it is a terminal and the search
lasts more than a second (cells and volume so far, never decreasing, the
last report the result), erased at the end; never with --quiet, never into
a pipe (the command-line tests capture standard error through pipes)."""
import os
import pty
import re
import subprocess
import sys

import pytest

PROGRAM = os.environ.get("BREVANTO_PROGRAM", "brevanto")
SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")


def cyclic_file(tmp_path, n):
    text = subprocess.run([sys.executable,
                           os.path.join(SOURCE, "bench", "systems.py"),
                           "cyclic", str(n)], capture_output=True, text=True,
                          check=True).stdout
    path = tmp_path / "cyclic.txt"
    path.write_text(text)
    return str(path)


def run_on_terminal(args):
    """The program with standard error on a pseudo-terminal: its standard
    output and what the terminal received."""
    master, slave = pty.openpty()
    process = subprocess.Popen([PROGRAM] + args, stdout=subprocess.PIPE,
                               stderr=slave)
    os.close(slave)
    received = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the program has closed its end
            break
        if not chunk:
            break
        received += chunk
    os.close(master)
    out = process.communicate()[0]
    assert process.returncode == 0
    return out.decode(), received.decode()


def test_progress_on_a_terminal(tmp_path):
    path = cyclic_file(tmp_path, 11)
    out, err = run_on_terminal(["--seed", "1", "--threads", "1", path])
    volume = int(re.search(r"mixed volume: (\d+)", out).group(1))
    cells = int(re.search(r"mixed cells: (\d+)", out).group(1))
    assert volume == 184756
    reports = re.findall(r"\rbrevanto: (\d+) cells, volume (\d+), "
                         r"([0-9.]+) s\x1b\[K", err)
    # The last report comes when the search ends, the report's seconds
    # include what follows: a run well past a second has shown some.
    if float(re.search(r"seconds: ([0-9.]+)", out).group(1)) > 3.0:
        assert reports
    if reports:
        counts = [(int(c), int(v)) for c, v, _ in reports]
        assert counts == sorted(counts)
        assert all(float(s) >= 1.0 for _, _, s in reports)
        assert counts[-1] == (cells, volume)
        assert err.endswith("\r\x1b[K")
        assert re.sub(r"\rbrevanto: [^\r]*\x1b\[K", "", err) == "\r\x1b[K"
    _, quiet = run_on_terminal(["-q", "--seed", "1", path])
    assert quiet == ""
