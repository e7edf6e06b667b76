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
not be told apart from it. Prints a, b and c in nanoseconds per triangle, per
pixel and per row, each with its standard error, and the mean and largest
relative residual. The terms grow together over the sweep's spheres (more
triangles, more rows), so the fit can trade one for another: a term whose
error is as large as itself is not determined by these cells, and two fits
differ in it only where their difference exceeds both errors. Several --csv
files (or --runs N sweeps) are combined by taking every cell's lowest median.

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


def solve(rows, n):
    """The least-squares coefficients of rows (n terms, then the time) and
    their standard errors: the normal equations by Gauss-Jordan elimination,
    which also leaves their inverse, whose diagonal times the residuals'
    variance (their sum of squares over cells - n) is each coefficient's
    variance. Errors are None without more cells than terms."""
    ata = [[sum(r[i] * r[j] for r in rows) for j in range(n)] + [float(i == j) for j in range(n)] for i in range(n)]
    aty = [sum(r[i] * r[-1] for r in rows) for i in range(n)]
    for k in range(n):
        p = max(range(k, n), key=lambda i: abs(ata[i][k]))
        ata[k], ata[p] = ata[p], ata[k]
        aty[k], aty[p] = aty[p], aty[k]
        pivot = ata[k][k]
        ata[k] = [v / pivot for v in ata[k]]
        aty[k] /= pivot
        for i in range(n):
            if i != k:
                f = ata[i][k]
                ata[i] = [v - f * w for v, w in zip(ata[i], ata[k])]
                aty[i] -= f * aty[k]
    x = aty
    if len(rows) <= n:
        return x, None
    variance = sum((sum(c * v for c, v in zip(x, r[:-1])) - r[-1]) ** 2 for r in rows) / (len(rows) - n)
    return x, [math.sqrt(max(variance * ata[k][n + k], 0.0)) for k in range(n)]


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
        x, errors = solve(rows, len(terms))
        res = [abs(sum(c * v for c, v in zip(x, r[:-1])) - r[-1]) / r[-1] for r in rows]
        shown = ["%.2f" % c if errors is None else "%.2f ± %.2f" % (c, e) for c, e in zip(x, errors or x)]
        print("| %d | " % m + " | ".join(shown) + " | %.1f %% | %.1f %% |" % (100 * sum(res) / len(res), 100 * max(res)))


if __name__ == "__main__":
    sys.exit(main())
