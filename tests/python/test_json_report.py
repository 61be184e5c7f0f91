"""The command line's JSON output: it parses with json, its supports are the
input as read, and every cell maps back to the equations of the input: its
pairs, looked up in supports, are the lowest points under lifting at normal,
equation by equation; the volumes are the cells' determinants and add up to
the mixed volume, which gfan computes too."""
import json
import os
import random
import shutil
import subprocess

import numpy as np
import pytest

PROGRAM = os.environ.get("BREVANTO_PROGRAM", "brevanto")
GFAN = shutil.which("gfan")


def support_file(supports, comment=""):
    lines = [str(len(supports)) + comment]
    lines += [str(len(s)) for s in supports]
    lines += [" ".join(str(c) for c in p) for s in supports for p in s]
    return "\n".join(lines) + "\n"


def run_json(tmp_path, supports, *options):
    path = tmp_path / "in.txt"
    path.write_text(support_file(supports, "  # dimension"))
    done = subprocess.run([PROGRAM, "--json", *options, str(path)],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""
    return json.loads(done.stdout)


def gfan_volume(supports):
    text = "{" + ",".join(
        "{" + ",".join("(" + ",".join(str(c) for c in p) + ")" for p in s) +
        "}" for s in supports) + "}"
    done = subprocess.run([GFAN, "_mixedvolume", "--vectorinput"], input=text,
                          capture_output=True, text=True, check=True)
    return int(done.stdout.split()[-1])


def check_cells(supports, result):
    """Each cell genuine in the user's equations and indices."""
    n = len(supports)
    lifting = result["lifting"]
    assert [len(w) for w in lifting] == [len(s) for s in supports]
    total = 0
    for cell in result["mixed_cells"]:
        assert len(cell["pairs"]) == n and len(cell["normal"]) == n
        edges = []
        for k, (p, q) in enumerate(cell["pairs"]):
            assert 0 <= p < q < len(supports[k])
            edges.append([a - b for a, b in
                          zip(supports[k][p], supports[k][q])])
        assert cell["volume"] == round(abs(np.linalg.det(np.array(edges,
                                                                  float))))
        for k, (p, q) in enumerate(cell["pairs"]):
            w = lifting[k]
            assert w[p] is not None and w[q] is not None

            def lifted(j):
                return w[j] + sum(c * v for c, v in
                                  zip(supports[k][j], cell["normal"]))
            low = lifted(p)
            assert lifted(q) == pytest.approx(low, abs=1e-9)
            for j, value in enumerate(w):
                if value is not None and j not in (p, q):
                    assert lifted(j) > low + 1e-12
        total += cell["volume"]
    assert total == result["mixed_volume"]
    assert result["cells"] == len(result["mixed_cells"])


def random_system(rng, n, points, spread):
    """Random supports with repeated and interior points."""
    supports = []
    for _ in range(n):
        s = [[rng.randint(0, spread) for _ in range(n)]
             for _ in range(points)]
        s.append(list(s[0]))                      # a repeat
        s.append([sum(c) // len(s) for c in zip(*s)])  # inside, usually
        supports.append(s)
    return supports


def test_the_json_of_the_cyclic_5_system(tmp_path):
    supports = [[[1 if (i - j) % 5 < k else 0 for i in range(5)]
                 for j in range(5)] for k in range(1, 5)]
    supports.append([[1] * 5, [0] * 5])
    result = run_json(tmp_path, supports, "--with-cells", "--seed", "9")
    assert result["n"] == 5 and result["supports"] == supports
    assert result["mixed_volume"] == 70 and result["seed"] == 9
    assert "variables" not in result
    assert isinstance(result["seconds"], float)
    check_cells(supports, result)


@pytest.mark.skipif(GFAN is None, reason="gfan is not installed")
@pytest.mark.parametrize("n, seed", [(2, 1), (3, 2), (3, 3), (4, 4), (4, 5)])
def test_random_systems_against_gfan(tmp_path, n, seed):
    rng = random.Random(seed)
    supports = random_system(rng, n, 5, 4)
    result = run_json(tmp_path, supports, "--with-cells",
                      "--seed", str(1000 + seed))
    assert result["supports"] == supports
    assert result["mixed_volume"] == gfan_volume(supports)
    check_cells(supports, result)


def test_a_volume_past_64_bits_is_an_exact_integer(tmp_path):
    # Scaled simplices d_i * Delta: mixed volume d_1 * ... * d_n.
    d = [2_000_000_000, 1_999_999_999, 1_999_999_998]
    supports = [[[0, 0, 0]] + [[d[k] if a == i else 0 for a in range(3)]
                               for i in range(3)] for k in range(3)]
    result = run_json(tmp_path, supports, "--seed", "1")
    assert result["mixed_volume"] == d[0] * d[1] * d[2]
    assert "mixed_cells" not in result and "lifting" not in result


def test_an_error_leaves_standard_output_empty(tmp_path):
    path = tmp_path / "in.txt"
    path.write_text("2\n3\n3\n0 0\n")
    done = subprocess.run([PROGRAM, "--json", str(path)],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 24 and done.stdout == ""
    assert "severe (24): end-of-file during read" in done.stderr


def test_a_reader_that_has_gone_is_a_write_error(tmp_path):
    path = tmp_path / "in.txt"
    path.write_text(support_file([[(0, 0), (1, 0), (0, 1)]] * 2))
    # A pipe whose read end is closed before the program starts: every
    # write fails (EPIPE), however soon the program writes.
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        process = subprocess.Popen([PROGRAM, "--json", str(path)],
                                   stdout=write_end, stderr=subprocess.PIPE)
    finally:
        os.close(write_end)
    err = process.stderr.read().decode()
    assert process.wait() == 96
    assert err == ("brevanto: severe (96): error during write of the "
                   "console report to standard output\n")
