#!@LUMO_PYTHON@ -I
"""lumo-render: renders a scene file to an image.

    lumo-render SCENE.xml [-o OUT] [--width W] [--height H] [--threads N]
                [--plugins DIR] [--slaves HOST[:PORT],...] [--time SECONDS]
                [--keep-going] [--quiet]

Progress goes to standard error: each stage with a bar, its percentage, the
time since it began and an estimate of the time left, then one line with the
image's size, the file written, the render time, rays a second and the render
threads. Mistakes in the scene are reported as "FILE:LINE: Type (instance
id), parameter name: what is wrong" before anything renders.

A progressive engine (an RTEngine in the scene) refines its image until it
is stopped: Ctrl-C, or --time after that many seconds of its run, stops it
and its image as it stands is written.

Exit status: 0 when the image is written, 2 when the scene has errors or the
options do not apply to it (nothing was rendered), 1 when the render or the
writing of the image fails.
The build writes this file as bin/lumo-render, run by the system's Python,
which then needs no environment variables."""

import argparse
import math
import os
import sys
import threading

EXIT_WRITTEN, EXIT_FAILED, EXIT_SCENE = 0, 1, 2
# SettingsOutput's image size when the scene sets none.
DEFAULT_SIZE = (640, 480)
# Settings plug-ins whose image is a progressive run with no end of its own.
PROGRESSIVE_ENGINES = ("RTEngine",)
# The core's stage of the image, which such an engine's run is.
IMAGE_STAGE = "Rendering image"
# How often --time looks at the run's clock.
TIME_POLL_S = 0.05

HERE = os.path.dirname(os.path.realpath(__file__))
# The build tree's layout, then the installed one.
PYTHON_FOLDERS = [os.path.join(HERE, "..", "lib", "python")]
PLUGIN_FOLDERS = [os.path.join(HERE, "..", "plugins"), os.path.join(HERE, "..", "lib", "lumo", "plugins")]


def count(text):
    """A whole number of at least 1 (sizes, threads)."""
    try:
        n = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a whole number" % text)
    if n < 1:
        raise argparse.ArgumentTypeError("%r is less than 1" % text)
    return n


def seconds(text):
    """A time of more than 0 seconds."""
    try:
        s = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number of seconds" % text)
    if not math.isfinite(s) or s <= 0:
        raise argparse.ArgumentTypeError("%r is not more than 0 seconds" % text)
    return s


def parser():
    """The command line; an option more is one add_argument more."""
    p = argparse.ArgumentParser(prog="lumo-render", description="Renders a scene file to an image.")
    p.add_argument("scene", metavar="SCENE.xml", help="the scene file")
    p.add_argument("-o", "--output", metavar="OUT",
                   help="the image file, in place of the scene's; its extension chooses the format")
    p.add_argument("--width", type=count, metavar="W", help="the image width in pixels, in place of the scene's")
    p.add_argument("--height", type=count, metavar="H", help="the image height in pixels, in place of the scene's")
    p.add_argument("--threads", type=count, metavar="N",
                   help="render threads (default: the processors this process may run on)")
    p.add_argument("--plugins", metavar="DIR", help="the plug-in folder (default: the build's or the installed one)")
    p.add_argument("--slaves", metavar="HOST[:PORT],...",
                   help="share the buckets with these render slaves (docs/distributed.md); the scene file's own "
                        "image size")
    p.add_argument("--time", type=seconds, metavar="SECONDS",
                   help="stop a progressive engine's run (RTEngine) after this many seconds of it and write its "
                        "image; not for a bucket render, which ends by itself")
    p.add_argument("--keep-going", action="store_true",
                   help="render even when the scene has errors, each reported as a warning")
    p.add_argument("--quiet", action="store_true", help="no progress and no end line; warnings and errors still show")
    return p


def plugin_folder(given):
    if given:
        return given
    for folder in PLUGIN_FOLDERS:
        if os.path.isdir(folder):
            return os.path.normpath(folder)
    return os.path.normpath(PLUGIN_FOLDERS[0])


def fail(text):
    sys.stderr.write("lumo-render: %s\n" % text)


def output_path(args, archive):
    """The image file the render writes: -o, else the scene's (img_dir and
    img_file of SettingsOutput); None when neither names one. Channel
    images and the like go beside it."""
    if args.output:
        return os.path.abspath(args.output)
    name = archive.output_values.get("img_file", "")
    folder = archive.output_values.get("img_dir", "")
    if not name:
        return None
    return name if os.path.isabs(name) or not folder else os.path.join(folder, name)


def apply_options(args, archive, output, LUtils):
    """The command line's values in place of the scene's."""
    settings = archive.find("SettingsOutput")
    if settings is None:
        settings = archive.lumo_renderer.new_plugin("SettingsOutput", "SettingsOutput@lumo-render")
    values = []
    if args.output:
        values += [LUtils.DefStringParam("img_file", output), LUtils.DefStringParam("img_dir", "")]
    if args.width or args.height:
        # The whole image at the new size: the scene's region and bitmap
        # sizes were the old size's.
        width = args.width or archive.output_values.get("img_width", DEFAULT_SIZE[0])
        height = args.height or archive.output_values.get("img_height", DEFAULT_SIZE[1])
        for name, v in (("img_width", width), ("img_height", height), ("bmp_width", width), ("bmp_height", height),
                        ("r_left", 0), ("r_top", 0), ("r_width", width), ("r_height", height)):
            values.append(LUtils.DefIntParam(name, v))
        for name, v in (("rgn_left", 0), ("rgn_top", 0), ("rgn_width", width), ("rgn_height", height)):
            values.append(LUtils.DefRealParam(name, float(v)))
    for value in values:
        if not settings.setParameter(value):
            raise RuntimeError("SettingsOutput refused %s" % value.getName())
    if args.threads:
        archive.lumo_renderer.set_render_threads(args.threads)


def quiet_qt_runtime_folder():
    """Qt warns when XDG_RUNTIME_DIR is not set and then takes
    /tmp/runtime-USER; that folder, made as Qt makes it, is named up front."""
    if os.environ.get("XDG_RUNTIME_DIR"):
        return
    try:
        import pwd
        folder = "/tmp/runtime-%s" % pwd.getpwuid(os.getuid()).pw_name
        os.makedirs(folder, 0o700, exist_ok=True)
        st = os.lstat(folder)
        if st.st_uid == os.getuid() and (st.st_mode & 0o777) == 0o700 and os.path.isdir(folder):
            os.environ["XDG_RUNTIME_DIR"] = folder
    except (OSError, KeyError):
        pass


def use_slaves(args, renderer):
    """The render's distributed-render client on the slaves of --slaves;
    False, said why, when the list is bad or no slave can be reached. A slave
    renders the scene file as it is, so the size cannot be changed here."""
    from Tormak import distributed
    if args.width or args.height:
        fail("--slaves renders the scene file's own image size: --width and --height cannot go with it")
        return False
    try:
        hosts = distributed.use_slaves(renderer, args.slaves)
    except (ValueError, RuntimeError) as e:
        fail(str(e))
        return False
    if not args.quiet:
        sys.stderr.write("lumo-render: rendering with %s\n" % ", ".join(hosts))
    return True


def stop_after(progress, limit):
    """Stops the render as the user does once the image's stage (a
    progressive engine's run) has gone on for limit seconds: the loading and
    the geometry do not count. Setting the event it answers ends the watch."""
    done = threading.Event()

    def watch():
        while not done.wait(TIME_POLL_S):
            title, elapsed = progress.stage()
            if title == IMAGE_STAGE and elapsed >= limit:
                progress.SetAbort(1)
                return

    threading.Thread(target=watch, name="lumo-render --time", daemon=True).start()
    return done


def end_line(stats, threads):
    seconds = stats["seconds"]
    rate = stats["rays"] / stats["image_seconds"] if stats["image_seconds"] > 0 else 0.0
    return "%d x %d image written to %s in %.2f s, %.3g M rays/s, %d render thread%s" % (
        stats["width"], stats["height"], stats["file"], seconds, rate / 1e6, threads, "" if threads == 1 else "s")


def main(argv):
    args = parser().parse_args(argv[1:])
    sys.path[:0] = [os.path.normpath(p) for p in PYTHON_FOLDERS]
    # Nothing is shown on a screen.
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    quiet_qt_runtime_folder()
    import PyLumo
    from Tormak import lumorender
    LUtils = PyLumo.LUtils

    PyLumo.init_lumo("lumo-render")
    try:
        return render(args, PyLumo, lumorender, LUtils)
    finally:
        PyLumo.done_lumo("lumo-render")


def render(args, PyLumo, lumorender, LUtils):
    progress = PyLumo.ConsoleProgressCallback(progress=not args.quiet)
    archive = lumorender.LumoArchiveRenderer()
    # The progress callback prints every finding once.
    archive.echo = False
    folder = plugin_folder(args.plugins)
    try:
        archive.initRenderer(os.path.join(folder, "lumo_*.so"))
    except RuntimeError:
        fail("no plug-in library in %s" % folder)
        return EXIT_FAILED
    renderer = archive.lumo_renderer
    renderer.set_progress_callback(progress)

    progress.beginStage("Loading scene")
    archive.setupDRRenderFromArchive(args.scene, check_output=False)
    built = bool(archive.plugins)
    # What the render says of a plug-in is shown at its place in the scene.
    for place in archive.scenePlaces():
        progress.addScenePlace(*place)
    output = output_path(args, archive)
    if built:
        apply_options(args, archive, output, LUtils)
        if output is None:
            archive.report(None, "no output image: the scene names none (img_file of SettingsOutput); give -o OUT")
        else:
            # The scene's own name is reported at its line.
            archive.checkOutput(output if args.output else None)
    progress.endStage()

    errors = archive.getErrors()
    if errors and (not args.keep_going or not built or output is None):
        progress.printLine("lumo-render: %d error%s in %s; nothing rendered%s" % (
            len(errors), "" if len(errors) == 1 else "s", args.scene,
            " (--keep-going renders anyway)" if built and output is not None else ""))
        return EXIT_SCENE

    if args.time and all(archive.find(t) is None for t in PROGRESSIVE_ENGINES):
        fail("--time stops a progressive engine's run (an RTEngine in the scene); %s renders in buckets, which "
             "end by themselves: leave --time out" % args.scene)
        return EXIT_SCENE
    if args.slaves and not use_slaves(args, renderer):
        return EXIT_FAILED
    renderer.setup_vfb(0)
    timer = stop_after(progress, args.time) if args.time else None
    interrupted = False
    try:
        renderer.render()
        renderer.wait_render()
    except KeyboardInterrupt:
        interrupted = True
    finally:
        if timer:
            timer.set()
    stats = renderer.last_render()
    # Ctrl-C is the user's stop: a progressive engine's image as it stood is
    # the frame's (the front end has saved it); a bucket render cut short has
    # none.
    if interrupted and not stats["rendered"]:
        progress.printLine("lumo-render: interrupted; no image written")
        return EXIT_FAILED
    progress.endStage()
    if interrupted:
        progress.printLine("lumo-render: stopped by Ctrl-C; the image as it stood is the render's")
    if not stats["rendered"]:
        if timer and progress.GetAbort():
            progress.printLine("lumo-render: the engine's run was stopped after %g s before it had an image; "
                               "no image written" % args.time)
        else:
            progress.printLine("lumo-render: the render failed; no image written")
        return EXIT_FAILED
    if not stats["written"]:
        progress.printLine("lumo-render: the image could not be written to %s" % (stats["file"] or output))
        return EXIT_FAILED
    if stats["channel_failures"]:
        failures = stats["channel_failures"]
        progress.printLine("lumo-render: %d render channel file%s could not be written beside %s" % (
            failures, "" if failures == 1 else "s", stats["file"]))
        return EXIT_FAILED
    if not args.quiet:
        progress.printLine(end_line(stats, stats["threads"]))
    return EXIT_WRITTEN


if __name__ == "__main__":
    sys.exit(main(sys.argv))
