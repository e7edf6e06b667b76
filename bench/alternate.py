#!/usr/bin/env python3
"""Two tessaline-bench binaries in short alternating runs: the lowest median.

Each round runs both benches once (in alternating order) on one pinned core
for a few frames, and every model's figure is its lowest median over the
rounds. Short runs with the lowest value shed most of a shared machine's
load; in a small view (--screen 1000x600, a 600 x 500 view whose buffers
stay in the caches) two copies of one binary agree within about 1 %, which
whole turns at full size cannot show.

    python3 bench/alternate.py --core 10 --rounds 10 --object sphere:16384 \\
        --models 1,2,5 --screen 1000x600 BEFORE AFTER

--four-lanes runs both on their four-lane paths (TESSALINE_FOUR_LANES=1).
"""
import argparse
import os
import re
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--object", action="append", required=True)
    ap.add_argument("--models", default="1,2,3,5,6")
    ap.add_argument("--core", type=int, default=2)
    ap.add_argument("--rounds", type=int, default=10)
    ap.add_argument("--frames", type=int, default=24)
    ap.add_argument("--warmup", type=int, default=4)
    ap.add_argument("--screen", default="1920x1080")
    ap.add_argument("--four-lanes", action="store_true")
    a = ap.parse_args()
    env = dict(os.environ)
    if a.four_lanes:
        env["TESSALINE_FOUR_LANES"] = "1"
    print("| object | model | before ms | after ms | after / before |")
    print("|---|---|---|---|---|")
    for obj in a.object:
        best = [{}, {}]
        for r in range(a.rounds):
            for which in ((0, 1) if r % 2 == 0 else (1, 0)):
                bench = (a.before, a.after)[which]
                done = subprocess.run(["taskset", "-c", str(a.core), bench, "--screen", a.screen, "--object", obj,
                                       "--model", a.models, "--frames", str(a.frames), "--warmup", str(a.warmup),
                                       "--csv"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
                if done.returncode != 0:
                    sys.exit("failed (%d): %s\n%s" % (done.returncode, bench, done.stderr))
                for line in done.stdout.splitlines()[1:]:
                    fields = re.findall(r'"[^"]*"|[^,]+', line)
                    model, ms = int(fields[0]), float(fields[4])
                    best[which][model] = min(best[which].get(model, float("inf")), ms)
        for model in sorted(best[0]):
            b, f = best[0][model], best[1][model]
            print("| %s | %d | %.3f | %.3f | %.3f |" % (os.path.basename(obj), model, b, f, f / b))


if __name__ == "__main__":
    main()
