#!/usr/bin/env python3
"""Times the enlarged example scene's render stage in our renderer
(render_bench), POV-Ray 3.7 and Cycles (Blender), at 1 and 8 threads, in one
run, and checks that their images agree; with --scene=room, the GI room in
ours and Cycles: their converged images, and the time each takes to an RMSE
of 1% of the mean (room.py). See README.md.

    bench/compare/compare.py [--build=DIR] [--out=DIR] [--runs=N] [--threads=1,8]
                             [--no-povray] [--no-cycles]
    bench/compare/compare.py --scene=room [--build=DIR] [--out=DIR] [--threads=1,8]
                             [--reference-spp=N] [--spp=16,64,256] [--one-thread-spp=N] [--no-cycles]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import images  # noqa: E402
import pov_scene  # noqa: E402
import room  # noqa: E402
import scene_data  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run(cmd, cwd=None):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if p.returncode != 0:
        sys.stderr.write(p.stdout[-4000:])
        raise SystemExit("compare.py: %s failed (exit %d)" % (cmd[0], p.returncode))
    return p.stdout


def best_median(values):
    return (min(values), statistics.median(values)) if values else None


# Each function below is one run of one renderer: a process of its own,
# which lists its times per thread count into `times` (stage -> threads ->
# list of seconds) and answers its rays of one render.

def ours(build, threads, times, image=None):
    """render_bench, one round (after its warm-up render) of 1, 2, 4 and 8
    threads; camera and shadow rays from the ray server's counter."""
    cmd = [os.path.join(build, "bin", "render_bench"), "--rounds=1"] + (["--image=" + image] if image else [])
    stages = {"geometry": 1, "buckets": 2, "whole": 4}
    rays = None
    for line in run(cmd).splitlines():
        f = line.split()
        if len(f) >= 6 and f[0].isdigit() and int(f[0]) in threads and re.match(r"^[\d.]+$", f[1]):
            for key, column in stages.items():
                times.setdefault(key, {}).setdefault(int(f[0]), []).append(float(f[1 + column]) / 1e3)
        m = re.match(r"rays traced in a bucket pass: (\d+), of them (\d+) camera rays", line)
        if m:
            rays = (int(m.group(2)), int(m.group(1)) - int(m.group(2)))
    return rays


def povray(scene_dir, n, times, image):
    """POV-Ray on n threads; its statistics give the parse, bounding and
    trace times and its camera rays and shadow ray tests."""
    seconds = r"\(\s*([\d.]+) seconds\)"
    out = run(["povray", "+Iscene.pov", "+O" + image, "+W800", "+H600", "-A", "+WT%d" % n, "-D", "-P", "+FN8",
               "File_Gamma=1.0", "+V"], cwd=scene_dir)
    t = re.search(r"Trace Time:.*?" + seconds + r"\s*using (\d+) thread", out)
    p = re.search(r"Parse Time:.*?" + seconds, out)
    b = re.search(r"Bounding Time:.*?" + seconds, out)
    if not (t and p and b):
        raise SystemExit("compare.py: no times in POV-Ray's statistics")
    if int(t.group(2)) != n:
        raise SystemExit("compare.py: POV-Ray traced on %s threads, not %d" % (t.group(2), n))
    times.setdefault("trace", {}).setdefault(n, []).append(float(t.group(1)))
    times.setdefault("parse", {}).setdefault(n, []).append(float(p.group(1)) + float(b.group(1)))
    cam = re.search(r"^Rays:\s+(\d+)", out, re.M)
    shadow = re.search(r"Shadow Ray Tests:\s+(\d+)", out)
    return (int(cam.group(1)), int(shadow.group(1))) if cam and shadow else None


def cycles(scene_dir, n, times, image):
    """Blender on n threads, one render; Cycles' log (--debug-cycles) gives
    the render time without the sync and the total."""
    out = run(["blender", "-b", "--factory-startup", "--debug-cycles", "-P", os.path.join(HERE, "cycles_render.py"),
               "--", scene_dir, str(n), "1", image])
    used = set(int(x) for x in re.findall(r"Path tracing on: .*\((\d+) threads\)", out))
    if used and used != {n}:
        raise SystemExit("compare.py: Cycles rendered on %s threads, not %d" % (sorted(used), n))
    render = re.findall(r"Render time \(without synchronization\): ([\d.e+-]+)", out)
    total = re.findall(r"Total render time: ([\d.e+-]+)", out)
    if len(render) != 1 or len(total) != 1:
        raise SystemExit("compare.py: no render times in Blender's log")
    times.setdefault("render", {}).setdefault(n, []).append(float(render[0]))
    times.setdefault("sync", {}).setdefault(n, []).append(float(total[0]) - float(render[0]))


def summary(times):
    return {key: {n: best_median(v) for n, v in t.items()} for key, t in times.items()}


def fmt(pair):
    return "%7.3f %7.3f" % pair if pair else "%7s %7s" % ("-", "-")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(REPO, "build"), help="the Release build tree")
    ap.add_argument("--out", default=None, help="scene files and images (default BUILD/compare)")
    ap.add_argument("--runs", type=int, default=5, help="runs of each renderer per thread count (3-5)")
    ap.add_argument("--threads", default="1,8")
    ap.add_argument("--no-povray", action="store_true")
    ap.add_argument("--no-cycles", action="store_true")
    ap.add_argument("--scene", default="example", choices=("example", "room"))
    ap.add_argument("--reference-spp", type=int, default=2048, help="the room's converged images' samples a pixel")
    ap.add_argument("--spp", default="16,64,256", help="the room's sample counts (squares, for ours)")
    ap.add_argument("--one-thread-spp", type=int, default=64, help="the room's largest count on one thread")
    a = ap.parse_args()
    if a.scene == "room":
        room.main(a, os.path.abspath(a.out or os.path.join(a.build, "compare")))
        return
    threads = [int(t) for t in a.threads.split(",")]
    if any(t not in (1, 2, 4, 8) for t in threads):
        raise SystemExit("compare.py: thread counts are 1, 2, 4 or 8 (those render_bench renders)")
    out = os.path.abspath(a.out or os.path.join(a.build, "compare"))
    scene_dir = os.path.join(out, "scene")
    os.makedirs(scene_dir, exist_ok=True)
    for tool in ("render_bench", "compare_export"):
        if not os.access(os.path.join(a.build, "bin", tool), os.X_OK):
            raise SystemExit("compare.py: no %s in %s/bin; build it: cmake --build %s --target render_bench "
                             "compare_export" % (tool, a.build, a.build))
    use_pov = not a.no_povray and shutil.which("povray")
    use_cycles = not a.no_cycles and shutil.which("blender")
    if not a.no_povray and not use_pov:
        print("POV-Ray left out: not installed (Debian: apt-get install -y povray)")
    if not a.no_cycles and not use_cycles:
        print("Cycles left out: Blender not installed (Debian: apt-get install -y blender)")

    print(run([os.path.join(a.build, "bin", "compare_export"), "--out=" + scene_dir]).strip())
    scene = scene_data.load(scene_dir)
    started = time.time()
    if use_pov:
        pov_scene.write(scene, os.path.join(scene_dir, "scene.pov"))
    # The renderers take turns within each run, so that the machine's other
    # load falls on all of them alike.
    ours_png = os.path.join(out, "ours.png")
    mine, pov, cyc = {}, {}, {}
    our_rays = pov_rays = None
    loads = [load_average()]
    for i in range(a.runs):
        our_rays = ours(a.build, threads, mine, ours_png if i == a.runs - 1 else None)
        for n in threads:
            if use_pov:
                pov_rays = povray(scene_dir, n, pov, os.path.join(out, "povray.png"))
            if use_cycles:
                cycles(scene_dir, n, cyc, os.path.join(out, "cycles.png"))
        loads.append(load_average())
        print("run %d of %d done, load %s" % (i + 1, a.runs, loads[-1]), flush=True)
    mine, pov, cyc = summary(mine), summary(pov), summary(cyc)

    ball = scene["ball"]["mesh"]
    print("\nThe example scene at %d x %d: a sphere of %d vertices and %d triangles on a floor of 2, one point "
          "light with hard shadows, one camera ray a pixel" % (scene["width"], scene["height"], ball.vertex_count,
                                                                ball.face_count))
    print("\nRender stage in seconds, best and median of %d runs (scene parsing, mesh and tree building aside)"
          % a.runs)
    head = "%-44s" % "" + "".join("  %15s" % ("%d thread%s" % (n, "s" if n > 1 else "")) for n in threads)
    print(head)
    print("%-44s" % "" + "".join("  %7s %7s" % ("best", "median") for _ in threads))

    def row(label, table):
        print("%-44s" % label + "".join("  " + fmt(table.get(n)) for n in threads))

    render_rows = [("ours: bucket pass (render_bench)", mine.get("buckets")),
                   ("POV-Ray 3.7: trace time", pov.get("trace")),
                   ("Cycles: render time without sync", cyc.get("render"))]
    before_rows = [("ours: geometry stage (triangles, tree)", mine.get("geometry")),
                   ("ours: whole render (mesh made, tree, pass)", mine.get("whole")),
                   ("POV-Ray: parse + bounding (mesh2 tree)", pov.get("parse")),
                   ("Cycles: sync (scene and BVH to device)", cyc.get("sync"))]
    for title, rows in ((None, render_rows), ("\nThe stages before it, for reference", before_rows)):
        if title:
            print(title)
        for label, table in rows:
            if table:
                row(label, table)

    print("\nRatio of render stages, theirs over ours (above 1: ours faster), best runs")
    for name, table in (("POV-Ray", pov and pov["trace"]), ("Cycles", cyc and cyc["render"])):
        if table:
            print("  %-8s" % name + "".join("  %d thread%s: %5.2f" % (n, "s" if n > 1 else "  ",
                                                                    table[n][0] / mine["buckets"][n][0])
                                          for n in threads if n in table and n in mine["buckets"]))

    mine_img = images.read_png(ours_png)
    print("\nRays of one render")
    if our_rays:
        print("  ours:    %d camera rays, %d shadow rays (the ray server's counter)" % our_rays)
    if pov_rays:
        print("  POV-Ray: %d camera rays, %d shadow ray tests (its statistics)" % pov_rays)
    if cyc:
        background = tuple(round(c * 255) for c in scene["background"])
        hits = sum(1 for r in mine_img[2] for p in r if p != background)
        print("  Cycles:  %d camera rays (one sample), a shadow ray for each lit hit, and a continuation ray for "
              "each of the ~%d hits (traced at no bounces too, to find emitters)" % (scene["width"] * scene["height"],
                                                                                    hits))

    print("\nLoad averages (1, 5, 15 min) before the runs and after each: " + "; ".join(loads))
    print("Images in %s; mean difference from ours per channel (0-255), share of pixels off by more than 16:" % out)
    for name, path in (("POV-Ray", "povray.png"), ("Cycles", "cycles.png")):
        p = os.path.join(out, path)
        if (name == "POV-Ray" and pov) or (name == "Cycles" and cyc):
            d, share = images.difference(mine_img, images.read_png(p))
            print("  %-8s %6.2f  %.4f%%" % (name, d, 100.0 * share))
    print("(%.0f s in all)" % (time.time() - started))


if __name__ == "__main__":
    main()
