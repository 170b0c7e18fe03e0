"""Distributed-render archives written and read by the front end's records,
checked by an independent reader of the block file and its two records."""

import gzip
import io
import os
import pathlib
import struct
import sys
import tarfile

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from probe_server import serving  # noqa: E402

VERSION = 0x00010000
_server = None


@pytest.fixture(scope="module", autouse=True)
def driver_server(tmp_path_factory):
    """The driver, started once with the interpreter and the package; each
    run is a process of its own forked from it. Its temporary folder is the
    suite's: a load leaves its unpacked pack file in the package's temporary
    folder, as the slave does, which would otherwise stay behind in /tmp."""
    global _server
    env = dict(os.environ, TMPDIR=str(tmp_path_factory.mktemp("tmpdir")))
    for _server in serving("DR_ARCHIVE_DRIVER", env):
        yield _server
    _server = None


def run_driver(args, env, file_bytes=None):
    """(stdout lines, stderr) of the driver; env: the variables it sees
    changed (None: removed); file_bytes: the largest file it may write (a
    file-size limit, so that its writes fail past it)."""
    out = _server.run(args, timeout=120, limit_fsize=file_bytes or 0, env=env)
    assert out.returncode == 0, out.stderr.decode(errors="replace")
    return out.stdout.decode().splitlines(), out.stderr.decode(errors="replace")


def run(*args, **env):
    return run_driver(args, env)[0]


def parse(path):
    """(block count, content, tail bytes) of the archive file, then its records."""
    data = pathlib.Path(path).read_bytes()
    (blocks,) = struct.unpack_from("<I", data, 0)
    assert len(data) == 4 + 4096 * blocks
    content = data[4:]
    pos = 0

    def u32():
        nonlocal pos
        (v,) = struct.unpack_from("<I", content, pos)
        pos += 4
        return v

    assert u32() == VERSION
    n = u32()
    xml = content[pos:pos + n]
    pos += n
    assert u32() == VERSION
    (kind,) = struct.unpack("<i", struct.pack("<I", u32()))
    pieces, reference = [], None
    if kind == 1:
        for _ in range(u32()):
            length = u32()
            pieces.append(content[pos:pos + length])
            pos += length
    elif kind == 2:
        length = u32()
        reference = content[pos:pos + length]
        pos += length
    return {"blocks": blocks, "xml": xml, "kind": kind, "pieces": pieces, "reference": reference,
            "tail": content[pos:]}


@pytest.mark.parametrize("size", [0, 4096, 4097])
def test_scene_xml_sizes(tmp_path, size):
    xml = tmp_path / "scene.xml"
    body = bytes((i * 7 + 3) % 251 for i in range(size))
    xml.write_bytes(body)
    archive = tmp_path / "scene.tmp"
    assert run("save", xml, archive, COLL=1, PACK="") == ["save=1"]
    rec = parse(archive)
    assert rec["xml"] == body and rec["kind"] == 1 and rec["pieces"] == []
    assert rec["blocks"] == (4 + 4 + size + 4 + 4 + 4 + 4095) // 4096
    assert set(rec["tail"]) <= {0}
    out = tmp_path / "back.xml"
    lines = run("load", archive, out)
    assert lines[0] == "load=1" and not [l for l in lines if l.startswith("trace=")]
    assert out.read_bytes() == body
    # Written again from what was read: the same bytes.
    again = tmp_path / "again.tmp"
    assert run("save", out, again, COLL=1, PACK="") == ["save=1"]
    assert again.read_bytes() == archive.read_bytes()


def plain_tar(members):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w") as tar:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


def make_pack(path, size):
    """A plain tar of one asset, padded with zeros (which end a tar) to
    exactly size bytes; nothing for size 0."""
    tar = plain_tar([("maps/asset.bin", bytes((i * 13 + 5) % 256 for i in range(20000)))]) if size else b""
    assert len(tar) <= size
    path.write_bytes(tar + bytes(size - len(tar)))
    return path


@pytest.mark.parametrize("size, pieces", [(0, []), (32768, [32768]), (32769, [32768, 1])])
def test_pack_pieces(tmp_path, size, pieces):
    xml = tmp_path / "scene.xml"
    xml.write_bytes(b"<Scene/>")
    pack = make_pack(tmp_path / "assets.tar", size)
    archive = tmp_path / "scene.tmp"
    assert run("save", xml, archive, COLL=1, PACK=pack) == ["save=1"]
    rec = parse(archive)
    assert [len(p) for p in rec["pieces"]] == pieces
    assert b"".join(rec["pieces"]) == pack.read_bytes()
    assert set(rec["tail"]) <= {0}
    lines = run("load", archive, tmp_path / "back.xml")
    assert lines[0] == "load=1"
    temp = [l[5:] for l in lines if l.startswith("temp=")][0]
    extracted = [l for l in lines if l.startswith("extracted=")][0]
    if size == 0:
        assert extracted == "extracted=[]"
        assert not os.path.exists(os.path.join(temp, "packFile.tar"))
    else:
        assert pathlib.Path(temp, "packFile.tar").read_bytes() == pack.read_bytes()
        assert "packFile.tar" in extracted


def test_reference_and_other_collection_types(tmp_path):
    xml = tmp_path / "scene.xml"
    xml.write_bytes(b"<Scene/>")
    archive = tmp_path / "a.tmp"
    assert run("save", xml, archive, COLL=2, PACK="/some/pack.tar", SEND="share://pack-1") == ["save=1"]
    rec = parse(archive)
    assert rec["kind"] == 2 and rec["reference"] == b"share://pack-1"
    lines = run("load", archive, tmp_path / "b.xml")
    assert "search=['share://pack-1']" in lines
    # An empty pack path sends nothing: an empty reference, no search path.
    assert run("save", xml, archive, COLL=2, PACK="", SEND="unused") == ["save=1"]
    assert parse(archive)["reference"] == b""
    assert "search=[]" in run("load", archive, tmp_path / "b.xml")
    for kind in (0, 3):
        assert run("save", xml, archive, COLL=kind, PACK="") == ["save=1"]
        rec = parse(archive)
        assert rec["kind"] == kind and rec["pieces"] == [] and set(rec["tail"]) <= {0}
        assert run("load", archive, tmp_path / "c.xml")[0] == "load=1"


def test_a_missing_pack_fails_the_save_without_a_file(tmp_path):
    xml = tmp_path / "scene.xml"
    xml.write_bytes(b"<Scene/>")
    archive = tmp_path / "a.tmp"
    assert run("save", xml, archive, COLL=1, PACK=tmp_path / "missing.tar") == ["save=0"]
    assert not archive.exists()
    assert run("save", tmp_path / "missing.xml", archive, COLL=1, PACK="") == ["save=0"]
    assert not archive.exists()


def write_archive(path, content):
    blocks = (len(content) + 4095) // 4096
    path.write_bytes(struct.pack("<I", blocks) + content + bytes(blocks * 4096 - len(content)))


def scene(xml, n=None):
    return struct.pack("<II", VERSION, len(xml) if n is None else n) + xml


@pytest.mark.parametrize("name, content, scene_ok, pack_ok", [
    ("N past the end", scene(b"<S/>", 0x7FFFFFF0), False, False),
    ("wrong scene version", struct.pack("<II", 1, 4) + b"<S/>", False, False),
    ("num_blocks 2^31", scene(b"<S/>") + struct.pack("<IiI", VERSION, 1, 2 ** 31), True, False),
    ("piece over 32768", scene(b"<S/>") + struct.pack("<IiII", VERSION, 1, 1, 40000) + bytes(40000), True, False),
    ("piece past the end", scene(b"<S/>") + struct.pack("<IiII", VERSION, 1, 1, 5000), True, False),
    ("wrong pack version", scene(b"<S/>") + struct.pack("<Ii", 1, 1), True, False),
], ids=lambda v: v if isinstance(v, str) else "")
def test_damaged_archives_fail_their_records_cleanly(tmp_path, name, content, scene_ok, pack_ok):
    archive = tmp_path / "bad.tmp"
    write_archive(archive, content)
    out = tmp_path / "out.xml"
    lines = run("load", archive, out)
    assert lines[0] == "load=1", name
    traces = [l for l in lines if l.startswith("trace=")]
    assert ("trace=[XMLDRScene::LoadFromFile] - failed to deserialize DR scene" in traces) == (not scene_ok)
    assert ("trace=[XMLDRScene::LoadFromFile] - failed to deserialize DR PackFile" in traces) == (not pack_ok)
    assert out.exists() == scene_ok
    assert "extracted=[]" in lines


def test_truncated_and_missing_archive_files(tmp_path):
    good = tmp_path / "good.tmp"
    xml = tmp_path / "scene.xml"
    xml.write_bytes(b"x" * 5000)
    assert run("save", xml, good, COLL=1, PACK="") == ["save=1"]
    data = good.read_bytes()
    for cut in (0, 3, 4, 4100, len(data) - 1):
        bad = tmp_path / ("cut%d.tmp" % cut)
        bad.write_bytes(data[:cut])
        lines = run("load", bad, tmp_path / "never.xml")
        assert lines[0] == "load=0"
        assert lines[1].startswith("trace=[XMLDRScene::LoadFromFile] - failed to load DR scene at path '")
        assert not (tmp_path / "never.xml").exists()
    lines = run("load", tmp_path / "absent.tmp", tmp_path / "never.xml")
    assert lines[0] == "load=0"


def damaged_pack_archive(tmp_path, reference):
    archive = tmp_path / "ref.tmp"
    write_archive(archive, scene(b"<S/>") + struct.pack("<IiI", VERSION, 2, len(reference)) + reference)
    return archive


def test_a_reference_that_is_not_utf8_fails_the_load_with_a_message(tmp_path):
    lines, err = run_driver(["load", damaged_pack_archive(tmp_path, b"share://\xff\xfepack"), tmp_path / "o.xml"], {})
    assert lines[0] == "load=0"
    traces = [l for l in lines if l.startswith("trace=")]
    assert traces == ["trace=[DRPackFile::Deserialize] - the pack reference is not UTF-8 text",
                      "trace=[XMLDRScene::LoadFromFile] - failed to deserialize DR PackFile",
                      "trace=[XMLDRScene::LoadFromFile] - the scene's files could not be written"]
    assert "search=[]" in lines
    assert "Traceback" not in err and "Error" not in err, err


def test_a_pack_that_cannot_be_unpacked_fails_the_load(tmp_path):
    xml = tmp_path / "scene.xml"
    xml.write_bytes(b"<Scene/>")
    pack = tmp_path / "assets.tar"
    # Compressed: only plain tar is unpacked. A fixed time stamp in the gzip
    # header: with some stamps (about one in 250) the first block happens to
    # pass as a tar header.
    pack.write_bytes(gzip.compress(plain_tar([("maps/zeros.bin", bytes(1 << 20))]), mtime=0))
    archive = tmp_path / "scene.tmp"
    assert run("save", xml, archive, COLL=1, PACK=pack) == ["save=1"]
    lines, err = run_driver(["load", archive, tmp_path / "back.xml"], {})
    assert lines[0] == "load=0"
    assert "trace=[DRPackFile::Deserialize] - the pack could not be unpacked" in lines
    assert "trace=[XMLDRScene::LoadFromFile] - the scene's files could not be written" in lines
    assert "Traceback" not in err, err


@pytest.mark.parametrize("what", ["scene", "pack"])
def test_a_failed_write_keeps_the_earlier_file_and_fails_the_load(tmp_path, what):
    xml = tmp_path / "scene.xml"
    xml.write_bytes(b"<Scene>" + b"x" * (5000 if what == "scene" else 10) + b"</Scene>")
    pack = make_pack(tmp_path / "assets.tar", 32768 if what == "pack" else 0)
    archive = tmp_path / "scene.tmp"
    assert run("save", xml, archive, COLL=1, PACK=pack if what == "pack" else "") == ["save=1"]
    out = tmp_path / "out.xml"
    out.write_bytes(b"earlier scene")
    # Files of more than 2000 bytes cannot be written.
    lines, _ = run_driver(["load", archive, out], {}, file_bytes=2000)
    assert lines[0] == "load=0"
    assert "trace=[XMLDRScene::LoadFromFile] - the scene's files could not be written" in lines
    temp = [l[5:] for l in lines if l.startswith("temp=")][0]
    if what == "scene":
        assert out.read_bytes() == b"earlier scene"
        assert "trace=[XMLDRScene::LoadFromFile] - failed to deserialize DR scene" in lines
    else:
        assert out.read_bytes() == xml.read_bytes()
        assert "trace=[DRPackFile::Deserialize] - the pack file could not be written" in lines
        assert not os.path.exists(os.path.join(temp, "packFile.tar"))
    # No temporary file is left beside the targets, and the temporary folder,
    # empty, went when the process ended.
    assert sorted(p.name for p in tmp_path.iterdir()) == ["assets.tar", "out.xml", "scene.tmp", "scene.xml"]
    assert not os.path.exists(temp)
