#!/usr/bin/env python3
"""Whole turns of tessaline-bench beside the fixed-function peer (gl-anchor).

For every object the first bench writes its Mesh in canonical form with
--write-mesh and prints the peer's --fill for the same size on the screen, so
both draw the same triangles in the same order at the same coverage. Then, in
rounds that alternate the programs on one pinned core, each bench times the
chosen draw models over a whole turn (256 frames after 16) and the peer its
comparable modes; each program's figure is its best round (the median frame
of the turn, lowest over the rounds: the machine is shared, and other
tenants' load hurts our cache-bound frame more than the peer's).

    python3 bench/peer/turn_ratios.py --anchor DIR/gl-anchor \\
        --bench build/release/tessaline-bench --core 14 --rounds 5 \\
        --object sphere:16384 --object tests/data/objects/3ds/jeep1.3ds

--bench may be given twice as LABEL=PATH (before/after); --models all times
every draw model; --no-peer leaves the peer out; --four-lanes runs the
benches on their four-lane paths (TESSALINE_FOUR_LANES=1). Prints one
Markdown table per object, and the raw rounds with --verbose.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# Draw model -> the peer's mode doing the same technique.
PEER_MODE = {1: "flat", 2: "gouraud", 3: "envmap", 5: "texture", 6: "gouraud_texture", 10: "flat"}


def run(cmd, env=None):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    if done.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (done.returncode, " ".join(cmd), done.stderr))
    return done.stdout


def bench_turn(core, bench, obj, models, frames, warmup, screen, env):
    out = run(["taskset", "-c", str(core), bench, "--screen", screen, "--object", obj, "--model", models,
               "--frames", str(frames), "--warmup", str(warmup), "--csv"], env)
    ms, covered = {}, {}
    for line in out.splitlines()[1:]:
        fields = re.findall(r'"[^"]*"|[^,]+', line)
        ms[int(fields[0])] = float(fields[4])
        covered[int(fields[0])] = int(fields[7])
    return ms, covered


def peer_turn(core, anchor, mesh, fill, mode, frames, warmup, width, height):
    out = run(["taskset", "-c", str(core), anchor, "--driver=llvmpipe", "--threads=0", "--mesh=" + mesh,
               "--mode=" + mode, "--fill=%.6f" % fill, "--fbo", "--w=%d" % width, "--h=%d" % height,
               "--frames=%d" % frames, "--warmup=%d" % warmup])
    return float(re.search(r"ms_per_frame=([0-9.]+)", out).group(1)), int(re.search(r"covered_px=(\d+)", out).group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", action="append", required=True, help="PATH or LABEL=PATH; twice for before/after")
    ap.add_argument("--anchor", help="the gl-anchor program")
    ap.add_argument("--object", action="append", required=True)
    ap.add_argument("--models", default="1,2,3,5,6")
    ap.add_argument("--core", type=int, default=2)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--frames", type=int, default=256)
    ap.add_argument("--warmup", type=int, default=16)
    ap.add_argument("--screen", default="1920x1080", help="the bench's screen; the view is 400 x 100 smaller")
    ap.add_argument("--no-peer", action="store_true")
    ap.add_argument("--four-lanes", action="store_true")
    ap.add_argument("--verbose", action="store_true")
    a = ap.parse_args()
    if not a.no_peer and not a.anchor:
        ap.error("--anchor is needed unless --no-peer")
    benches = []
    for i, b in enumerate(a.bench):
        label, _, path = b.rpartition("=")
        benches.append((label or ("bench%d" % (i + 1) if len(a.bench) > 1 else "ours"), path))
    sw, sh = (int(v) for v in a.screen.split("x"))
    width, height = sw - 400, sh - 100
    env = dict(os.environ)
    if a.four_lanes:
        env["TESSALINE_FOUR_LANES"] = "1"
    tmp = tempfile.mkdtemp(prefix="turn-ratios-")
    for obj in a.object:
        mesh = os.path.join(tmp, re.sub(r"[^A-Za-z0-9_.-]", "_", os.path.basename(obj)) + ".txt")
        out = run([benches[0][1], "--screen", a.screen, "--object", obj, "--model", "0", "--frames", "1",
                   "--warmup", "0", "--csv", "--write-mesh", mesh], env)
        fill = float(re.search(r"fill=([0-9.]+)", out).group(1))
        ours = {label: {} for label, _ in benches}
        covered = {}
        peer, peer_covered = {}, {}
        for r in range(a.rounds):
            for label, path in benches:
                ms, cov = bench_turn(a.core, path, obj, a.models, a.frames, a.warmup, a.screen, env)
                covered.update(cov)
                for m, t in ms.items():
                    ours[label].setdefault(m, []).append(t)
                if a.verbose:
                    print("round %d %s %s" % (r, label, ms), file=sys.stderr)
            if a.no_peer:
                continue
            modes = sorted({PEER_MODE[m] for m in ours[benches[0][0]] if m in PEER_MODE})
            for mode in modes:
                t, cov = peer_turn(a.core, a.anchor, mesh, fill, mode, a.frames, a.warmup, width, height)
                peer.setdefault(mode, []).append(t)
                peer_covered[mode] = cov
                if a.verbose:
                    print("round %d peer %s %.3f" % (r, mode, t), file=sys.stderr)
        labels = [label for label, _ in benches]
        print("\n%s: %s, peer --fill=%.6f, best of %d whole turns on core %d%s" %
              (obj, ", ".join(labels), fill, a.rounds, a.core, ", four lanes" if a.four_lanes else ""))
        head = "| model | " + " | ".join("%s ms" % l for l in labels)
        if len(labels) == 2:
            head += " | %s / %s" % (labels[1], labels[0])
        if not a.no_peer:
            head += " | peer mode | peer ms | " + " | ".join("%s / peer" % l for l in labels) + " | covered ours / peer"
        print(head + " |")
        print("|" + "---|" * (head.count("|")))
        for m in sorted(ours[labels[0]]):
            best = [min(ours[l][m]) for l in labels]
            row = "| %d | " % m + " | ".join("%.3f" % b for b in best)
            if len(labels) == 2:
                row += " | %.3f" % (best[1] / best[0])
            if not a.no_peer:
                mode = PEER_MODE.get(m)
                if mode and mode in peer:
                    p = min(peer[mode])
                    row += " | %s | %.3f | " % (mode, p) + " | ".join("%.3f" % (b / p) for b in best)
                    row += " | %d / %d" % (covered[m], peer_covered[mode])
                else:
                    row += " | — | — | " + " | ".join("—" for _ in labels) + " | —"
            print(row + " |")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
