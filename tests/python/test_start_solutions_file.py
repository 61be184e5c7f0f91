"""brevanto --start-solutions PATH: the file parsed back, every start point
checked in its cell's binomial start system with numpy, the counts against
the cells' volumes and the mixed volume, and a failed write's status."""
import os
import subprocess

import numpy as np

PROGRAM = os.environ.get("BREVANTO_PROGRAM", "brevanto")

CYCLIC5 = """x1 + x2 + x3 + x4 + x5;
x1*x2 + x2*x3 + x3*x4 + x4*x5 + x5*x1;
x1*x2*x3 + x2*x3*x4 + x3*x4*x5 + x4*x5*x1 + x5*x1*x2;
x1*x2*x3*x4 + x2*x3*x4*x5 + x3*x4*x5*x1 + x4*x5*x1*x2 + x5*x1*x2*x3;
x1*x2*x3*x4*x5 - 1
"""


def parse(text):
    lines = iter(text.splitlines())
    assert next(lines) == "brevanto start solutions"
    head = {}
    for _ in range(4):
        key, value = next(lines).split()
        head[key] = int(value)
    supports, coefficients = [], []
    for i in range(head["n"]):
        word, index, count = next(lines).split()
        assert (word, int(index)) == ("support", i + 1)
        points, values = [], []
        for _ in range(int(count)):
            c, rest = next(lines).split(" : ")
            _, re, im = c.split()
            values.append(complex(float(re), float(im)))
            points.append([int(e) for e in rest.split()])
        supports.append(points)
        coefficients.append(values)
    cells = []
    line = next(lines)
    while line != "end":
        words = line.split()
        assert words[0] == "cell" and words[2] == "volume"
        volume, certified = int(words[3]), words[5] == "yes"
        pairs = [int(v) for v in next(lines).split()[1:]]
        normal = [float(v) for v in next(lines).split()[1:]]
        xs = []
        line = next(lines)
        while line.startswith("x "):
            v = [float(t) for t in line.split()[1:]]
            xs.append([complex(v[2 * k], v[2 * k + 1])
                       for k in range(head["n"])])
            line = next(lines)
        cells.append((volume, certified, list(zip(pairs[::2], pairs[1::2])),
                      normal, np.array(xs)))
    return head, supports, coefficients, cells


def test_every_start_point_in_the_file_solves_its_start_system(tmp_path):
    path = tmp_path / "start.txt"
    done = subprocess.run([PROGRAM, "--seed", "11", "--start-solutions",
                           str(path), "-"], input=CYCLIC5.encode(),
                          capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    head, supports, coefficients, cells = parse(path.read_text())
    assert head == {"n": 5, "seed": 11, "mixed_volume": 70,
                    "cells": len(cells)}
    assert sum(c[0] for c in cells) == 70
    for volume, certified, pairs, normal, x in cells:
        assert certified and x.shape == (volume, 5) and len(normal) == 5
        for i, (a, b) in enumerate(pairs):
            ta = coefficients[i][a] * np.prod(x ** np.array(supports[i][a]),
                                              axis=1)
            tb = coefficients[i][b] * np.prod(x ** np.array(supports[i][b]),
                                              axis=1)
            assert np.max(np.abs(ta + tb) / np.abs(ta)) < 1e-12


def test_a_start_file_in_a_missing_directory_is_refused(tmp_path):
    path = tmp_path / "missing" / "start.txt"
    done = subprocess.run([PROGRAM, "--seed", "1", "--start-solutions",
                           str(path), "-"], input=CYCLIC5.encode(),
                          capture_output=True, timeout=60)
    assert done.returncode == 9
    assert done.stderr.decode().endswith(
        "permission to access file denied, file " + str(path) + "\n")
    assert not path.parent.exists()
