"""Ctrl-C during a long call, progress reports, and input that never ends.

A child interpreter runs the call and reports, on its standard output, the
moment (time.monotonic, shared by the processes of one machine) it caught
KeyboardInterrupt; the test sends SIGINT once the call is under way."""
import itertools
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import brevanto
from test_brevanto import TRIANGLES, cyclic

HERE = os.path.dirname(os.path.abspath(__file__))

CHILD = textwrap.dedent("""
    import itertools, sys, time
    import brevanto
    sys.path.insert(0, {here!r})
    from test_brevanto import cyclic

    def started(*_):
        if not started.done:
            started.done = True
            print("started", flush=True)
    started.done = False

    kind = sys.argv[1]
    supports = cyclic(12)
    try:
        if kind == "mixed_volume":
            started()
            brevanto.mixed_volume(supports)
        elif kind == "mixed_volume, progress":
            brevanto.mixed_volume(supports, progress=started)
        elif kind == "mixed_cells":
            started()
            brevanto.mixed_cells(supports, seed=5)
        elif kind == "mixed_cells, progress":
            brevanto.mixed_cells(supports, seed=5, progress=started)
        elif kind == "stable_mixed_volume":
            started()
            brevanto.stable_mixed_volume(supports)
        elif kind == "root_counts":
            started()
            brevanto.root_counts(supports)
        elif kind == "stable_cells, progress":
            brevanto.stable_cells(supports, seed=5, progress=started)
        elif kind == "long vertex filter":
            import random
            rng = random.Random(8)
            big = [[rng.randint(-1000, 1000) for _ in range(8)]
                   for _ in range(6000)]
            unit = [[0] * 8] + [[int(a == i) for a in range(8)]
                                for i in range(8)]
            started()
            # The cells need the vertex set (the volume alone does not).
            brevanto.mixed_cells([big] + [unit] * 7, seed=1)
        elif kind == "hull_vertices":
            import random
            rng = random.Random(8)
            big = [[rng.randint(-1000, 1000) for _ in range(8)]
                   for _ in range(6000)]
            started()
            brevanto.hull_vertices([big] + [[[0] * 8]] * 7)
        elif kind == "endless supports":
            started()
            brevanto.mixed_volume(itertools.repeat([(0, 0), (1, 0)]))
        elif kind == "endless points":
            started()
            brevanto.mixed_cells([itertools.repeat((0, 0)), [(0, 0)]])
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), flush=True)
""").format(here=HERE)

# How long the uncancelled calls take at least (cyclic-12 and the vertex
# filter of 6000 points in dimension 8 take several seconds on one thread):
# an interrupt must come far sooner.
SOONER_THAN = 1.0


@pytest.mark.parametrize("kind", [
    "mixed_volume", "mixed_volume, progress", "mixed_cells",
    "mixed_cells, progress", "stable_mixed_volume", "root_counts",
    "stable_cells, progress", "long vertex filter", "hull_vertices",
    "endless supports",
    "endless points"])
def test_ctrl_c_raises_keyboard_interrupt_at_once(kind):
    child = subprocess.Popen([sys.executable, "-c", CHILD, kind],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        # Well inside the call (the progress callbacks come from it).
        time.sleep(0.3)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        child.kill()
    words = out.split()
    assert words[0] == "interrupted", out
    latency = float(words[1]) - sent
    print(f"{kind}: KeyboardInterrupt {latency * 1000:.1f} ms after SIGINT")
    assert latency < SOONER_THAN


def test_progress_reports_grow_and_end_on_the_result():
    supports = cyclic(9)
    for call in (lambda p: brevanto.mixed_volume(supports, progress=p),
                 lambda p: brevanto.mixed_cells(supports, seed=3,
                                                progress=p).mixed_volume):
        seen = []
        volume = call(lambda cells, v: seen.append((cells, v)))
        assert volume == 11016
        assert seen and seen[-1][1] == volume
        assert all(type(c) is int and type(v) is int for c, v in seen)
        assert seen == sorted(seen)
    cells = brevanto.mixed_cells(supports, seed=3)
    seen = []
    brevanto.mixed_cells(supports, seed=3,
                         progress=lambda c, v: seen.append((c, v)))
    assert seen[-1] == (len(cells), cells.mixed_volume)
    for count, volume in seen:
        assert volume == sum(c.volume for c in cells.cells[:count])


def katsura(n):
    """The supports of katsura-n (n + 1 variables): 2^n roots in C^(n+1)."""
    v = n + 1

    def unit(*idx):
        p = [0] * v
        for i in idx:
            p[i] += 1
        return tuple(p)

    eqs = []
    for m in range(n):
        pts = {unit(abs(l), abs(m - l)) for l in range(-n, n + 1)
               if abs(m - l) <= n}
        eqs.append(sorted(pts | {unit(m)}))
    eqs.append(sorted({unit(i) for i in range(v)} | {(0,) * v}))
    return eqs


def test_stable_progress_gives_the_stable_cells_so_far():
    # katsura-5 (6 variables): 32 roots in C^6, 16 in the torus.
    supports = katsura(5)
    cells = brevanto.stable_cells(supports, seed=3)
    assert cells.stable_mixed_volume == 32
    seen = []
    again = brevanto.stable_cells(supports, seed=3,
                                  progress=lambda c, v: seen.append((c, v)))
    assert [c.points for c in again] == [c.points for c in cells]
    assert seen == sorted(seen)
    assert seen[-1] == (len(cells), 32)
    for count, volume in seen:
        assert volume == sum(c.volume for c in cells.cells[:count])
    for call in (lambda p: brevanto.stable_mixed_volume(supports, progress=p),
                 lambda p: brevanto.root_counts(supports,
                                                progress=p).affine):
        seen = []
        assert call(lambda c, v: seen.append((c, v))) == 32
        assert seen == sorted(seen) and seen[-1][1] == 32


def test_an_exception_of_the_progress_callback_ends_the_call():
    class Enough(Exception):
        pass

    def stop(cells, volume):
        raise Enough(cells)

    with pytest.raises(Enough):
        brevanto.mixed_volume(cyclic(10), progress=stop)
    with pytest.raises(Enough):
        brevanto.stable_mixed_volume(cyclic(10), progress=stop)
    with pytest.raises(TypeError):
        brevanto.mixed_volume(cyclic(5), progress=lambda: None)


def test_an_endless_iterator_ends_with_an_error():
    too_large = "the input takes more than 268435456 bytes (256 MiB)"
    with pytest.raises(brevanto.Error) as caught:
        brevanto.mixed_volume([itertools.repeat((0, 0)), [(0, 0), (1, 1)]])
    assert caught.value.number == 95 and str(caught.value) == too_large
    with pytest.raises(brevanto.Error) as caught:
        brevanto.mixed_cells(TRIANGLES, lifting=[[0.5] * 3,
                                                 itertools.repeat(0.5)])
    assert caught.value.number == 95 and str(caught.value) == too_large

