#!/usr/bin/env python3
"""Least-squares cost model of tessaline-bench --sweep.

Runs (or reads) the CSV of `tessaline-bench --sweep --csv` and fits, per draw
model over its nine cells,

    time = a * triangles + b * covered pixels + c * sqrt(triangles * covered pixels)

the last term standing for the scan rows (a triangle of p pixels spans about
sqrt(p) rows, so a mesh of t triangles covering P pixels has about
sqrt(t * P) of them). Where a CSV holds the rows themselves (the scan_rows
column: every row the walk steps through, the back faces' included), the
fit takes those instead, for every model's cell of the same view and
triangle count: they depend on the geometry alone, so a sweep of a bench
that does not count them can borrow them from one that does (give both
CSVs). The clear, proportional to the view's pixels, falls
into b: the sweep's spheres fill their views, so a term of its own could
not be told apart from it. Prints a, b and c in nanoseconds per triangle, per pixel and per row,
and the mean and largest relative residual. Several --csv files (or --runs N
sweeps) are combined by taking every cell's lowest median.

    python3 bench/peer/fit_sweep.py --bench build/release/tessaline-bench --core 14 --runs 3 \\
        --models 1,2,3,5,6
    python3 bench/peer/fit_sweep.py --csv before.csv --csv before-2.csv
"""
import argparse
import csv
import io
import math
import os
import subprocess
import sys


def solve(rows, cols):
    """Normal equations of the least-squares fit, by Gaussian elimination."""
    n = len(cols)
    ata = [[sum(r[i] * r[j] for r in rows) for j in range(n)] for i in range(n)]
    aty = [sum(r[i] * r[-1] for r in rows) for i in range(n)]
    for k in range(n):
        p = max(range(k, n), key=lambda i: abs(ata[i][k]))
        ata[k], ata[p] = ata[p], ata[k]
        aty[k], aty[p] = aty[p], aty[k]
        for i in range(k + 1, n):
            f = ata[i][k] / ata[k][k]
            for j in range(k, n):
                ata[i][j] -= f * ata[k][j]
            aty[i] -= f * aty[k]
    x = [0.0] * n
    for k in reversed(range(n)):
        x[k] = (aty[k] - sum(ata[k][j] * x[j] for j in range(k + 1, n))) / ata[k][k]
    return x


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench")
    ap.add_argument("--csv", action="append", default=[])
    ap.add_argument("--models", default="1,2,3,5,6")
    ap.add_argument("--core", type=int, default=2)
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--frames", type=int, default=256)
    ap.add_argument("--warmup", type=int, default=16)
    ap.add_argument("--save", help="write the combined cells as CSV here")
    a = ap.parse_args()
    texts = [open(p).read() for p in a.csv]
    if a.bench:
        for _ in range(a.runs):
            texts.append(subprocess.run(["taskset", "-c", str(a.core), a.bench, "--sweep", "--csv", "--model",
                                         a.models, "--frames", str(a.frames), "--warmup", str(a.warmup)],
                                        check=True, stdout=subprocess.PIPE, text=True, env=dict(os.environ)).stdout)
    if not texts:
        ap.error("give --bench or --csv")
    cells = {}
    scan_rows = {}
    for text in texts:
        for r in csv.DictReader(io.StringIO(text)):
            if r.get("scan_rows"):
                scan_rows[(r["view"], int(r["faces"]))] = int(r["scan_rows"])
            key = (int(r["model"]), r["view"], int(r["faces"]))
            t = float(r["median_ms"])
            if key not in cells or t < cells[key][0]:
                cells[key] = (t, int(r["covered_pixels"]), int(r["width"]) * int(r["height"]))
    if a.save:
        with open(a.save, "w") as f:
            f.write("model,view,faces,covered_pixels,view_pixels,median_ms\n")
            for (m, v, n), (t, p, w) in sorted(cells.items()):
                f.write("%d,%s,%d,%d,%d,%.4f\n" % (m, v, n, p, w, t))
    measured = all((v, n) in scan_rows for (_, v, n) in cells)
    print("rows: %s" % ("counted (scan_rows)" if measured else "sqrt(triangles * covered pixels)"))
    terms = ["ns/triangle", "ns/pixel", "ns/row"]
    print("| model | " + " | ".join(terms) + " | mean residual | max residual |")
    print("|---|" + "---|" * (len(terms) + 2))
    for m in sorted({k[0] for k in cells}):
        rows = []
        for (mm, view, faces), (t, px, _) in cells.items():
            if mm != m:
                continue
            r = [faces, px, scan_rows[(view, faces)] if measured else math.sqrt(faces * px)]
            rows.append(r + [t * 1e6])  # ns
        x = solve(rows, terms)
        res = [abs(sum(c * v for c, v in zip(x, r[:-1])) - r[-1]) / r[-1] for r in rows]
        print("| %d | " % m + " | ".join("%.2f" % c for c in x) +
              " | %.1f %% | %.1f %% |" % (100 * sum(res) / len(res), 100 * max(res)))


if __name__ == "__main__":
    sys.exit(main())
