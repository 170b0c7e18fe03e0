"""Render channels through lumo-render as a user runs it: the example scene
asking for a dozen channels rendered to OpenEXR alone and with a render
slave on a free loopback port, until the slave rendered part of the image;
every channel's file is written beside the image in both renders, and the
two agree pixel by pixel (read with struct and zlib alone)."""

import pathlib
import signal
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[0] / "support"))
from exr_read import read_exr  # noqa: E402
from test_render_slave import scene_copy  # noqa: E402
from test_slave_trees import build_tree, client, home, jobs, start_slave  # noqa: E402,F401

# Asked for in this order; the files take the channels' own names.
ASKED = ["Diffuse", "lighting", "Specular", "Raw Light", "Reflection", "Background", "ZDepth", "Normals",
         "RenderID", "Node ID", "Alpha", "Bump Normal"]
FILES = ["Alpha", "Background", "Bump Normal", "Diffuse", "Lighting", "Node ID", "Normals", "Raw Light",
         "Reflection", "RenderID", "Specular", "ZDepth"]
CHANNELS = ('<Plugin type="SettingsRenderChannels" instanceid="91">\n<Param name="channel_names" '
            'type="paramtype_string">\n<value>' + "".join("<entry>%s</entry>" % n for n in ASKED) +
            '</value>\n</Param>\n</Plugin>\n</Scene>')


def channel_scene(root):
    path = scene_copy(root, 320, 240)
    path.write_text(path.read_text().replace("</Scene>", CHANNELS))
    return path


def images(folder, stem):
    """{channel name: the channel's planes} of the files beside stem.exr."""
    out = {}
    for path in folder.glob(stem + ".*.exr"):
        out[path.name[len(stem) + 1:-len(".exr")]] = read_exr(str(path))["channels"]
    return out


def agree(a, b):
    # Rows that are equal agree at once (a NaN is never equal, so it still
    # meets the comparison value by value).
    return all(ra == rb or all(abs(x - y) <= 1e-5 * (1.0 + abs(x)) for x, y in zip(ra, rb))
               for k in a for ra, rb in zip(a[k], b[k]))


def test_channel_files_through_lumo_render_alone_and_with_a_slave(home):
    root, _ = home
    tree = build_tree()
    scene = channel_scene(root)
    client(root, tree, scene, root / "local.exr")
    local = images(root, "local")
    assert sorted(local) == FILES
    assert all(len(planes["R" if "R" in planes else "Y"]) == 240 for planes in local.values())
    slave, port = start_slave(home, tree)
    for attempt in range(3):
        client(root, tree, scene, root / "shared.exr", port)
        assert slave.wait_for(lambda lines: len(jobs(slave)) == attempt + 1), slave.lines
        shared = images(root, "shared")
        assert sorted(shared) == FILES
        for name in FILES:
            assert sorted(shared[name]) == sorted(local[name]), name
            assert agree(local[name], shared[name]), "the slave's buckets of %s are the local render's" % name
        if int(jobs(slave)[-1][3]) > 0:
            break
    assert int(jobs(slave)[-1][3]) > 0, "the slave rendered part of the image: %s" % slave.lines
    assert slave.end(signal.SIGTERM) == 0, slave.stderr
