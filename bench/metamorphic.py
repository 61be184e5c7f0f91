#!/usr/bin/env python3
"""Metamorphic sweep: random small systems (n = 2..5, coordinates 0..4) whose
mixed volume gfan gives, mapped by random unimodular shears common to all
supports until their coordinates reach about M, each support translated on
its own, some also scaled by an integer s (volume times s^n). Every image is
run under several clock pins with the pinned binary; any volume other than
the expected one is wrong. Prints one row per magnitude.

usage: bench/metamorphic.py PINNED_BINARY [--systems K] [--pins P]
       [--magnitudes 30,100,...] [--seed S] [--jobs J] [--keep-failures DIR]
"""
import argparse
import concurrent.futures as cf
import os
import random
import subprocess
import tempfile


def random_system(r, n):
    eqs = []
    for _ in range(n):
        k = r.randint(2, n + 3)
        eqs.append([tuple(r.randint(0, 4) for _ in range(n)) for _ in range(k)])
    return eqs


def gfan_volume(eqs):
    text = "{" + ",".join("{" + ",".join("(" + ",".join(map(str, p)) + ")"
                                         for p in e) + "}" for e in eqs) + "}"
    out = subprocess.run(["gfan", "_mixedvolume", "--vectorinput"],
                         input=text, capture_output=True, text=True).stdout
    return int(out.strip().split()[-1])


def apply(mat, p):
    return tuple(sum(mat[i][j] * p[j] for j in range(len(p)))
                 for i in range(len(p)))


def magnitude(eqs):
    return max(abs(c) for e in eqs for p in e for c in p)


def sheared_image(r, eqs, target, n=None):
    """Random elementary shears (common to all supports; points in Z^n, n the
    number of supports unless given) until the largest coordinate reaches
    target; then a translation per support."""
    n = len(eqs) if n is None else n
    cur = eqs
    for _ in range(400):
        if magnitude(cur) >= target:
            break
        i, j = r.sample(range(n), 2) if n > 1 else (0, 0)
        f = r.choice([-1, 1]) * r.randint(1, 3)
        mat = [[int(a == b) for b in range(n)] for a in range(n)]
        mat[i][j] = f
        nxt = [[apply(mat, p) for p in e] for e in cur]
        if magnitude(nxt) > 2 * target:
            continue
        cur = nxt
    out = []
    for e in cur:
        t = tuple(r.randint(-target, target) for _ in range(n))
        out.append([tuple(a + b for a, b in zip(p, t)) for p in e])
    return out


def write_num(eqs):
    lines = [str(len(eqs))] + [str(len(e)) for e in eqs]
    for e in eqs:
        lines += [" ".join(map(str, p)) for p in e]
    return "\n".join(lines) + "\n"


EXTRA_ARGS = []


def run_one(binary, eqs, wall, trace=None):
    with tempfile.TemporaryDirectory() as d:
        os.mkdir(os.path.join(d, "bin"))
        with open(os.path.join(d, "bin", "input.num"), "w") as f:
            f.write(write_num(eqs))
        p = subprocess.run([binary, f"--wall={wall}", "--elapsed=0", "--cpu=0"]
                           + EXTRA_ARGS,
                           cwd=d, capture_output=True, text=True)
        if trace is not None:
            kinds = {}
            for l in p.stderr.splitlines():
                if l.startswith("exact "):
                    kind = (l.split() + ["?"])[1]
                    kinds[kind] = kinds.get(kind, 0) + 1
            trace.append(sum(kinds.values()))
            trace.append(kinds)
        for line in p.stdout.splitlines():
            if "The mixed volume =" in line:
                return int(line.split("=")[1].strip().rstrip("."))
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--systems", type=int, default=60)
    ap.add_argument("--pins", type=int, default=4)
    ap.add_argument("--magnitudes",
                    default="30,100,300,1000,3000,10000,100000,1000000")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--keep-failures")
    ap.add_argument("--engine", choices=["reference", "homotopy"],
                    help="the search engine of the pinned program "
                    "(default: the program's own choice)")
    ap.add_argument("--trace", action="store_true",
                    help="count the exact re-decisions (a build configured "
                    "with -DCMAKE_CXX_FLAGS=-DBREVANTO_TRACE_EXACT reports "
                    "each on standard error as 'exact KIND ...'), in total "
                    "and per kind")
    ap.add_argument("--wide", action="store_true",
                    help="random systems with coordinates 0..M instead of "
                    "images of small ones (gfan checks every one)")
    a = ap.parse_args()
    a.binary = os.path.abspath(a.binary)
    if a.engine:
        EXTRA_ARGS.append(f"--engine={a.engine}")
    r = random.Random(a.seed)
    base = []
    for k in range(a.systems):
        n = 2 + k % 4
        eqs = random_system(r, n)
        base.append((eqs, gfan_volume(eqs)))
    print(f"{'M':>9} {'runs':>6} {'wrong':>6}" +
          (f" {'exact runs':>10} {'exact tests':>11}" if a.trace else ""))
    for m in (int(x) for x in a.magnitudes.split(",")):
        jobs = []
        for k, (eqs, vol) in enumerate(base):
            if a.wide:
                n = len(eqs)
                img = [[tuple(r.randint(0, m) for _ in range(n)) for _ in e]
                       for e in eqs]
                for _ in range(3):
                    try:
                        want = gfan_volume(img)
                        break
                    except (ValueError, IndexError):
                        want = None
                if want is None:
                    continue
            else:
                img = sheared_image(r, eqs, m)
                scale = 1
                if k % 5 == 4:  # some images also scaled
                    scale = r.randint(2, 3)
                    img = [[tuple(scale * c for c in p) for p in e]
                           for e in img]
                want = vol * scale ** len(eqs)
            for q in range(a.pins):
                jobs.append((img, want, 1000000000 + 7919 * (k * a.pins + q)))
        wrong = 0
        traces = [[] for _ in jobs]
        with cf.ThreadPoolExecutor(a.jobs) as ex:
            got = list(ex.map(
                lambda k: run_one(a.binary, jobs[k][0], jobs[k][2],
                                  traces[k] if a.trace else None),
                range(len(jobs))))
        for (img, want, wall), g in zip(jobs, got):
            if g != want:
                wrong += 1
                if a.keep_failures:
                    os.makedirs(a.keep_failures, exist_ok=True)
                    name = f"M{m}-w{wall}-want{want}-got{g}.num"
                    with open(os.path.join(a.keep_failures, name), "w") as f:
                        f.write(write_num(img))
        extra = ""
        if a.trace:
            counts = [t[0] if t else 0 for t in traces]
            kinds = {}
            for t in traces:
                for kind, c in (t[1] if len(t) > 1 else {}).items():
                    kinds[kind] = kinds.get(kind, 0) + c
            extra = (f" {sum(1 for c in counts if c > 0):>10}"
                     f" {sum(counts):>11}  " +
                     " ".join(f"{k}={v}" for k, v in sorted(kinds.items())))
        print(f"{m:>9} {len(jobs):>6} {wrong:>6}{extra}", flush=True)


if __name__ == "__main__":
    main()
