"""brevanto.read_cell_file reads back the cell file that
``brevanto --cells PATH --seed S FILE`` writes, and maps it back to the
supports: the same cells, in the same order, as brevanto.mixed_cells of
the same seed; wide coordinates (widened label records) included."""
import os
import random
import subprocess

import pytest

import brevanto

PROGRAM = os.environ.get("BREVANTO_PROGRAM", "brevanto")


def write_cells(tmp_path, supports, seed):
    text = [str(len(supports))] + [str(len(s)) for s in supports]
    text += [" ".join(map(str, p)) for s in supports for p in s]
    (tmp_path / "in.txt").write_text("\n".join(text) + "\n")
    path = tmp_path / "cells.dat"
    done = subprocess.run([PROGRAM, "-q", "--seed", str(seed), "--cells",
                           str(path), str(tmp_path / "in.txt")],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    return str(path)


@pytest.mark.parametrize("n, spread, seed", [
    (3, 4, 1), (4, 3, 2), (3, 30000, 3), (2, 3000000, 4), (3, -5000, 5)])
def test_read_back_is_the_librarys_cells(tmp_path, n, spread, seed):
    rng = random.Random(seed)
    low, high = sorted((0, spread))
    supports = [[[rng.randint(low, high) for _ in range(n)]
                 for _ in range(6)] for _ in range(n)]
    supports[0].append(list(supports[0][1]))  # a repeat, not listed
    path = write_cells(tmp_path, supports, 77 + seed)
    expected = brevanto.mixed_cells(supports, seed=77 + seed)

    bare = brevanto.read_cell_file(path)
    assert bare.n == n and bare.labels == [] and bare.cells[0].points == []
    f = brevanto.read_cell_file(path, supports)
    assert f.mixed_volume == expected.mixed_volume
    assert f.cell_count == len(f.cells) == len(expected)
    assert [c.points for c in f.cells] == [c.points for c in expected]
    for j, (k, i) in enumerate(f.labels):
        assert tuple(supports[k][i]) == f.points[j]
    assert sorted(f.blocks) == list(range(n))
    assert f.first_labels[0] == 1


def test_errors(tmp_path):
    with pytest.raises(brevanto.Error) as error:
        brevanto.read_cell_file(str(tmp_path / "missing.dat"))
    assert error.value.number == 29
    path = write_cells(tmp_path, [[(0, 0), (1, 0), (0, 1)]] * 2, 1)
    with pytest.raises(brevanto.Error) as error:
        brevanto.read_cell_file(path, [[(0, 0), (2, 0), (0, 2)]] * 2)
    assert error.value.number == 95
