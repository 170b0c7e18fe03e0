"""The GI room in our renderer and in Cycles (compare.py --scene=room): the
converged images of both must agree, then each renderer's time to reach an
RMSE of 1% of the mean against its own converged image, at 1 and 8 threads.
See README.md."""

import os
import re
import subprocess
import sys
import time

import images

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if p.returncode != 0:
        sys.stderr.write(p.stdout[-4000:])
        raise SystemExit("compare.py: %s failed (exit %d)" % (cmd[0], p.returncode))
    return p.stdout


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def ours(build, spp, threads, image, extra=()):
    """render_bench on the room, one round after its warm-up render (one
    sample a pixel): the bucket pass in seconds."""
    out = run([os.path.join(build, "bin", "render_bench"), "--scene=room", "--spp=%d" % spp,
               "--threads=%d" % threads, "--rounds=1", "--image=" + image] + list(extra))
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 6 and f[0] == str(threads) and re.match(r"^[\d.]+$", f[1]):
            return float(f[3]) / 1e3
    raise SystemExit("compare.py: no bucket pass time in render_bench's table")


def cycles(scene_dir, spp, threads, image):
    """Blender on the room: Cycles' render time without the sync."""
    out = run(["blender", "-b", "--factory-startup", "--debug-cycles", "-P", os.path.join(HERE, "cycles_room.py"),
               "--", scene_dir, str(threads), str(spp), image])
    used = set(int(x) for x in re.findall(r"Path tracing on: .*\((\d+) threads\)", out))
    if used and used != {threads}:
        raise SystemExit("compare.py: Cycles rendered on %s threads, not %d" % (sorted(used), threads))
    render = re.findall(r"Render time \(without synchronization\): ([\d.e+-]+)", out)
    if len(render) != 1:
        raise SystemExit("compare.py: no render time in Blender's log")
    return float(render[0])


def time_to(target, spp, seconds, rmse, reference_spp):
    """The time to an RMSE of target (a share of the mean), from the image of
    spp samples that took seconds and whose RMSE against the converged image
    of reference_spp samples is rmse. Both renderers draw a pixel's first
    samples alike whatever their number, so the converged image holds the
    image's own samples, and the RMSE between them is the image's own times
    the square root of 1 - spp / reference_spp; taken out, the time is
    scaled by the square of the ratio to the target, as Monte Carlo noise
    falls. None when the image is the converged one."""
    if spp >= reference_spp:
        return None
    own = rmse * rmse / (1.0 - spp / float(reference_spp))
    return seconds * own / (target * target)


def main(a, out):
    threads = [int(t) for t in a.threads.split(",")]
    ladder = [int(s) for s in a.spp.split(",")]
    ladder1 = [s for s in ladder if s <= a.one_thread_spp]
    scene_dir = os.path.join(out, "room")
    os.makedirs(scene_dir, exist_ok=True)
    if not os.access(os.path.join(a.build, "bin", "render_bench"), os.X_OK):
        raise SystemExit("compare.py: no render_bench in %s/bin; build it: cmake --build %s --target render_bench "
                         "compare_export" % (a.build, a.build))
    use_cycles = not a.no_cycles and shutil_which("blender")
    if not a.no_cycles and not use_cycles:
        print("Cycles left out: Blender not installed (Debian: apt-get install -y blender)")
    print(run([os.path.join(a.build, "bin", "compare_export"), "--scene=room", "--out=" + scene_dir]).strip())
    started = time.time()
    loads = [load_average()]
    renderers = [("ours", lambda s, n, img: ours(a.build, s, n, img))]
    if use_cycles:
        renderers.append(("Cycles", lambda s, n, img: cycles(scene_dir, s, n, img)))

    # The converged images, on the most threads.
    most = max(threads)
    converged, ref_seconds = {}, {}
    for name, render in renderers:
        path = os.path.join(out, "room_%s_%d.pfm" % (name.lower(), a.reference_spp))
        ref_seconds[name] = render(a.reference_spp, most, path)
        converged[name] = images.read_pfm(path)
        print("%s: converged image of %d samples in %.1f s on %d threads, load %s" %
              (name, a.reference_spp, ref_seconds[name], most, load_average()), flush=True)
    loads.append(load_average())

    # The ladder: the renderers take turns at each sample count and thread
    # count, so that the machine's other load falls on both alike.
    results = {}
    for n in threads:
        for s in (ladder if n == most else ladder1):
            for name, render in renderers:
                path = os.path.join(out, "room_%s_%d_%d.pfm" % (name.lower(), s, n))
                seconds = render(s, n, path)
                img = images.read_pfm(path)
                results[(name, n, s)] = (seconds, images.relative_rmse(img, converged[name]))
        loads.append(load_average())
        print("%d thread%s done, load %s" % (n, "s" if n > 1 else "", loads[-1]), flush=True)

    w, h, _ = converged["ours"]
    print("\nThe GI room at %d x %d: two-coloured diffuse walls, a checkered floor, a glossy and a glass ball, a "
          "rectangle light, %s diffuse bounces, path tracing (one light, GI and glossy sample at each vertex)"
          % (w, h, "4"))
    if use_cycles:
        mo, mc = images.float_mean(converged["ours"]), images.float_mean(converged["Cycles"])
        ro, rc = images.region_means(converged["ours"]), images.region_means(converged["Cycles"])
        ratios = [c / o for o, c in zip(ro, rc)]
        worst = max(abs(r - 1.0) for r in ratios + [mc / mo])
        print("\nConverged images (%d samples): mean ours %.5f, Cycles %.5f, Cycles / ours %.4f" %
              (a.reference_spp, mo, mc, mc / mo))
        print("Cycles / ours in 4 x 3 regions (top row first): " +
              " ".join("%.3f" % r for r in ratios))
        print("Largest difference %.2f%% (line: 2%%): %s" % (100 * worst, "holds" if worst <= 0.02 else "FAILS"))

    print("\nRMSE against the renderer's own converged image (share of its mean), and seconds of the render "
          "stage (ours: the bucket pass; Cycles: render time without sync)")
    print("%-8s %8s %7s %10s %8s %16s" % ("renderer", "threads", "samples", "seconds", "RMSE", "time to 1% (s)"))
    estimates = {}
    for (name, n, s), (seconds, rmse) in sorted(results.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2])):
        t1 = time_to(0.01, s, seconds, rmse, a.reference_spp)
        estimates[(name, n)] = t1 if t1 is not None else estimates.get((name, n))
        print("%-8s %8d %7d %10.3f %8.4f %16s" % (name, n, s, seconds, rmse, "%.1f" % t1 if t1 else "-"))
    print("(time to 1%: from each row, the converged image's own noise taken out and the time scaled by the\n"
          " square of the RMSE over 1%; the largest sample count's row is the estimate below)")

    print("\nTime to an RMSE of 1% of the mean, seconds (Cycles / ours: above 1, ours sooner)")
    for n in threads:
        o, c = estimates.get(("ours", n)), estimates.get(("Cycles", n))
        line = "  %d thread%s: ours %s" % (n, "s" if n > 1 else " ", "%.1f" % o if o else "-")
        if c:
            line += ", Cycles %.1f, ratio %.2f" % (c, c / o if o else 0.0)
        print(line)
    if 1 in threads and most > 1:
        for name, _ in renderers:
            common = [s for s in ladder1 if (name, 1, s) in results and (name, most, s) in results]
            if common:
                s = common[-1]
                eff = results[(name, 1, s)][0] / (most * results[(name, most, s)][0])
                print("  %s: %d-thread render %.2f x %d times faster than one thread at %d samples (eff %.2f%s)" %
                      (name, most, eff, most, s, eff, ", line 0.85: holds" if name == "ours" and eff >= 0.85 else
                       ", line 0.85: FAILS" if name == "ours" else ""))
    print("\nLoad averages (1, 5, 15 min) before, after the converged images and after each thread count: " +
          "; ".join(loads))
    print("(%.0f s in all; images in %s)" % (time.time() - started, out))


def shutil_which(name):
    import shutil
    return shutil.which(name)
