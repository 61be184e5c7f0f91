"""Caller liftings of every kind (random, tied, all zero, tiny, huge,
integer, extreme) on random supports: the cells add up to the mixed volume,
every cell is checked exactly against the returned lifting (Fractions), and
the generic flag agrees with a brute force over all tuples of pairs on small
supports. The oracle is bench/lifting_trials.py's (its full-size run)."""
import math
import os
import random
import sys

import pytest

import brevanto

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "bench"))
import lifting_trials  # noqa: E402

README_SUPPORTS = [[(0, 0), (1, 0), (0, 1)],
                   [(0, 0), (2, 0), (0, 2), (2, 2), (1, 1)]]

# (family, coordinate magnitude): n = 2..5 in turn (at 32-bit coordinates
# the volumes of n = 4, 5 pass 128 bits).
TABLE = [(family, magnitude) for family in lifting_trials.FAMILIES
         for magnitude in (10, 10**7, 2**31 - 1)]


@pytest.mark.parametrize("family,magnitude", TABLE)
def test_liftings_of_every_kind_give_the_mixed_volume(family, magnitude):
    r = random.Random(f"{family}-{magnitude}")
    for t in range(12):
        n = 2 + t % 4
        outcome, generic, brute = lifting_trials.one_trial(
            r, family, magnitude, n, brute_points=4)
        assert outcome == "right", f"trial {t}"
        if brute is not None:
            assert brute == generic, f"trial {t}"


def test_generic_flag_against_the_brute_force_on_tied_liftings():
    r = random.Random(5)
    seen = set()
    for t in range(80):
        n = 2 + t % 2
        supports = lifting_trials.random_supports(r, n, 2, 4)
        lifting = [[float(r.randint(0, 1 + t % 3)) for _ in s]
                   for s in supports]
        result = brevanto.mixed_cells(supports, lifting=lifting)
        assert lifting_trials.check_result(supports, result) == ""
        assert result.mixed_volume == brevanto.mixed_volume(supports)
        brute = lifting_trials.brute_generic(supports, result)
        assert result.generic == brute, f"trial {t}: {supports} {lifting}"
        seen.add(brute)
    assert seen == {True, False}


@pytest.mark.parametrize("scale", [0.0, 1e-15, 1e-300, 1e300])
def test_readme_supports_under_tied_and_scaled_liftings(scale):
    # All zero ties everywhere; the other rows scale the integer lifting
    # 0..4 (ties too) into tiny and huge values.
    lifting = [[scale * w for w in ws] for ws in ([0, 1, 1], [0, 2, 2, 4, 1])]
    result = brevanto.mixed_cells(README_SUPPORTS, lifting=lifting)
    assert result.mixed_volume == 4
    assert lifting_trials.check_result(README_SUPPORTS, result) == ""
    assert result.generic == lifting_trials.brute_generic(README_SUPPORTS,
                                                          result)
    assert all(not math.isnan(v) for c in result for v in c.normal)


def test_all_zero_lifting_is_not_generic_and_random_is():
    zero = brevanto.mixed_cells(README_SUPPORTS,
                                lifting=[[0.0] * 3, [0.0] * 5])
    assert (len(zero), zero.mixed_volume, zero.generic) == (2, 4, False)
    seeded = brevanto.mixed_cells(README_SUPPORTS, seed=42)
    assert seeded.generic is True


def test_extreme_values_and_large_coordinates():
    # +-1e308 next to 1e-300 (about 2000 bits apart), and a random lifting
    # on coordinates of 2^31 - 1.
    big = 2**31 - 1
    cases = [
        (README_SUPPORTS, [[1e308, -1e308, 1e-300], [-1e308, 1e308, 0.0,
                                                     5e-324, 1.0]]),
        ([[(0, 0), (big, 0), (0, big)], [(0, 0), (big, 1), (1, big)]],
         [[0.25, 0.5, 0.125], [0.75, 0.0625, 0.375]]),
    ]
    for supports, lifting in cases:
        result = brevanto.mixed_cells(supports, lifting=lifting)
        assert result.mixed_volume == brevanto.mixed_volume(supports)
        assert lifting_trials.check_result(supports, result) == ""
