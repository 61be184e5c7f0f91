"""brevanto --stable --start-solutions PATH: the affine start file, byte
for byte against the library's affine start system of the same seed, and
parsed back on a larger system: the counts, every start point in its
binomial system."""
import os
import subprocess

import numpy as np

import brevanto

PROGRAM = os.environ.get("BREVANTO_PROGRAM", "brevanto")


def run(tmp_path, text, seed):
    path = tmp_path / "start.txt"
    done = subprocess.run([PROGRAM, "--seed", str(seed), "--stable", "-q",
                           "--start-solutions", str(path), "-"],
                          input=text.encode(), capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout.decode(), path.read_text()


def real(v):
    return " %.17g" % v


def expected_file(supports, seed):
    """The file as the format describes it, from the library's values."""
    s = brevanto.affine_start_system(supports, seed=seed)
    n = len(supports)
    cells = list(s.cells)
    out = ["brevanto affine start solutions", "n %d" % n, "seed %d" % seed,
           "stable_mixed_volume %d" % s.stable_mixed_volume,
           "cells %d" % len(cells)]
    for i, support in enumerate(supports):
        out.append("support %d %d" % (i + 1, len(support)))
        for j, p in enumerate(support):
            c, w = s.coefficients[i][j], s.lifting[i][j]
            out.append("c" + real(c.real) + real(c.imag) + " lift " +
                       ("-" if w is None else str(w)) + " :" +
                       "".join(" %d" % e for e in p))
        if len(s.coefficients[i]) > len(support):
            c = s.coefficients[i][-1]
            out.append("origin" + real(c.real) + real(c.imag) + " lift %d"
                       % s.lifting[i][-1])
    for k, cell in enumerate(cells):
        out.append("cell %d volume %d certified yes max_residual %.3g"
                   % (k + 1, cell.volume, cell.max_residual))
        out.append("pairs" + "".join(" %d %d" % p for p in cell.points))
        out.append("normal" + "".join(" %d" % g for g in cell.normal) +
                   " / %d" % cell.denominator)
        out.append("vanishing" + "".join(" %d" % v for v in cell.vanishing))
        out.append("lifted_normal" + "".join(real(v)
                                             for v in cell.lifted_normal))
        for row in cell.solutions:
            out.append("x" + "".join(real(z.real) + real(z.imag)
                                     for z in row))
    out.append("end")
    return "\n".join(out) + "\n"


def test_the_file_byte_for_byte(tmp_path):
    # a repeated point (no lift), an origin given, an origin added
    supports = [[(2, 0), (1, 0), (2, 0)], [(0, 2), (0, 0), (1, 1)]]
    source = tmp_path / "in.txt"
    source.write_text("2\n3\n3\n2 0\n1 0\n2 0\n0 2\n0 0\n1 1\n")
    path = tmp_path / "start.txt"
    done = subprocess.run([PROGRAM, "--seed", "6", "--stable", "-q",
                           "--start-solutions", str(path), str(source)],
                          capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    text = path.read_text()
    assert text == expected_file(supports, 6)
    assert done.stdout.decode() == "%d\n" % brevanto.stable_mixed_volume(
        supports)
    assert " lift -" in text and "\norigin " in text


def parse(text):
    lines = iter(text.splitlines())
    assert next(lines) == "brevanto affine start solutions"
    head = {}
    for _ in range(4):
        key, value = next(lines).split()
        head[key] = int(value)
    n = head["n"]
    supports, coefficients = [], []
    line = next(lines)
    for i in range(n):
        word, index, count = line.split()
        assert (word, int(index)) == ("support", i + 1)
        points, values = [], []
        for _ in range(int(count)):
            c, rest = next(lines).split(" : ")
            _, re, im, _, _ = c.split()
            values.append(complex(float(re), float(im)))
            points.append([int(e) for e in rest.split()])
        line = next(lines)
        if line.startswith("origin "):
            _, re, im, _, _ = line.split()
            values.append(complex(float(re), float(im)))
            line = next(lines)
        supports.append(points)
        coefficients.append(values)
    cells = []
    while line != "end":
        words = line.split()
        assert words[0] == "cell" and words[2] == "volume"
        pairs = [int(v) for v in next(lines).split()[1:]]
        normal = next(lines).split()[1:]
        vanishing = [v == "1" for v in next(lines).split()[1:]]
        assert next(lines).split()[0] == "lifted_normal"
        assert vanishing == [int(g) > 0 for g in normal[:n]]
        xs = []
        line = next(lines)
        while line.startswith("x "):
            v = [float(t) for t in line.split()[1:]]
            xs.append([complex(v[2 * k], v[2 * k + 1]) for k in range(n)])
            line = next(lines)
        cells.append((int(words[3]), words[5] == "yes",
                      list(zip(pairs[::2], pairs[1::2])), np.array(xs)))
    return head, supports, coefficients, cells


KATSURA4 = """u0 + 2*u1 + 2*u2 + 2*u3 + 2*u4 - 1;
u0^2 + 2*u1^2 + 2*u2^2 + 2*u3^2 + 2*u4^2 - u0;
2*u0*u1 + 2*u1*u2 + 2*u2*u3 + 2*u3*u4 - u1;
u1^2 + 2*u0*u2 + 2*u1*u3 + 2*u2*u4 - u2;
2*u1*u2 + 2*u0*u3 + 2*u1*u4 - u3
"""


def test_every_start_point_in_the_file(tmp_path):
    stdout, text = run(tmp_path, KATSURA4, 9)
    head, supports, coefficients, cells = parse(text)
    smv = brevanto.stable_mixed_volume(supports)
    assert stdout == "%d\n" % smv
    assert head == {"n": 5, "seed": 9, "stable_mixed_volume": smv,
                    "cells": len(cells)}
    assert sum(c[0] for c in cells) == smv
    for volume, certified, pairs, x in cells:
        assert certified and x.shape == (volume, 5)
        for i, (a, b) in enumerate(pairs):
            def term(p):
                if p == -1:
                    return coefficients[i][-1]
                return coefficients[i][p] * np.prod(
                    x ** np.array(supports[i][p]), axis=1)
            assert np.max(np.abs(term(a) + term(b)) / np.abs(term(a))) \
                < 1e-12
