"""The Tormak stand-in's temporary folder and its unpacking of asset packs,
which keeps every entry inside the target folder, takes plain tar only and
fails a pack over its limits, or with a member it refuses, as a whole."""

import gzip
import io
import os
import stat
import struct
import subprocess
import sys
import tarfile
import zlib

import pytest

from Tormak import kelutils


def test_temp_dir_is_private_and_stable():
    d = kelutils.getTempDir()
    assert not d.endswith("/") and os.path.isdir(d)
    assert stat.S_IMODE(os.stat(d).st_mode) == 0o700
    assert kelutils.getTempDir() == d


@pytest.mark.parametrize("leave, kept", [(False, False), (True, True)])
def test_temp_dir_goes_at_exit_only_when_empty(tmp_path, leave, kept):
    script = ("import sys\nfrom Tormak import kelutils\nd = kelutils.getTempDir()\nprint(d)\n"
              "if sys.argv[1] == 'leave':\n    open(d + '/left', 'w').close()\n")
    env = dict(os.environ, TMPDIR=str(tmp_path))
    run = subprocess.run([sys.executable, "-c", script, "leave" if leave else "empty"], env=env,
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    folder = run.stdout.strip()
    assert os.path.dirname(folder) == str(tmp_path)
    assert os.path.isdir(folder) == kept


def add(tar, name, data=b"x", kind=tarfile.REGTYPE, link=""):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.linkname = link
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    tar.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)


def folders(tmp_path):
    """A folder to unpack into, one beside it that must stay empty, and the
    pack's path."""
    outside = tmp_path / "outside"
    outside.mkdir()
    folder = tmp_path / "unpack"
    folder.mkdir()
    return outside, folder, tmp_path / "pack.tar"


# Members a pack may not unpack: each, after an ordinary member, fails the
# whole pack; nothing is left inside the folder or beside it.
HOSTILE_MEMBERS = [
    ("absolute name", lambda outside: [(str(outside / "abs.txt"), {})]),
    ("'..' in the name", lambda outside: [("../outside/up.txt", {})]),
    ("'..' in the middle", lambda outside: [("maps/../../outside/mid.txt", {})]),
    ("drive letter", lambda outside: [("C:\\outside\\win.txt", {})]),
    ("absolute link", lambda outside: [("evil", {"kind": tarfile.SYMTYPE, "link": str(outside)})]),
    ("link climbing out", lambda outside: [("evil2", {"kind": tarfile.SYMTYPE, "link": "../outside"})]),
    ("hard link out", lambda outside: [("hard", {"kind": tarfile.LNKTYPE, "link": "../outside/target"})]),
    ("device", lambda outside: [("dev", {"kind": tarfile.CHRTYPE})]),
    ("link with '..' that stays inside", lambda outside: [("maps/up", {"kind": tarfile.SYMTYPE,
                                                                       "link": "../maps/brick.png"})]),
    ("a link re-pointed by a later member", lambda outside: [("l", {"kind": tarfile.SYMTYPE, "link": "maps"}),
                                                              ("l", {"kind": tarfile.SYMTYPE, "link": "x"})]),
    ("a link over an entry", lambda outside: [("maps/brick.png", {"kind": tarfile.SYMTYPE,
                                                                  "link": "../../outside"})]),
    # Inside while "p" and "q" do not exist; once they do, it would lead to
    # the folder's parent.
    ("a link through links made later", lambda outside: [("up", {"kind": tarfile.SYMTYPE, "link": "p/q/../.."})]),
]


@pytest.mark.parametrize("name, members", HOSTILE_MEMBERS, ids=[m[0] for m in HOSTILE_MEMBERS])
def test_a_hostile_member_fails_the_whole_pack(tmp_path, name, members):
    outside, folder, pack = folders(tmp_path)
    with tarfile.open(pack, "w") as tar:
        add(tar, "maps/brick.png", b"brick")
        for member, how in members(outside):
            add(tar, member, **how)
        add(tar, "after.txt")
    assert kelutils.extractPackFileTo(str(pack), str(folder)) is None
    assert list(outside.iterdir()) == []
    assert [p.name for p in folder.iterdir()] in ([], ["maps"])
    assert not (folder / "maps" / "brick.png").exists()


def test_a_link_made_earlier_does_not_lead_out(tmp_path):
    outside, folder, pack = folders(tmp_path)
    os.symlink(str(outside), str(folder / "old"))
    with tarfile.open(pack, "w") as tar:
        add(tar, "old/file.txt")
    assert kelutils.extractPackFileTo(str(pack), str(folder)) is None
    assert list(outside.iterdir()) == []


def test_links_that_stay_inside_are_unpacked(tmp_path):
    outside, folder, pack = folders(tmp_path)
    with tarfile.open(pack, "w") as tar:
        add(tar, "maps/brick.png", b"brick")
        add(tar, "maps/inner", kind=tarfile.SYMTYPE, link="brick.png")
        add(tar, "l", kind=tarfile.SYMTYPE, link="maps")
        add(tar, "p", kind=tarfile.SYMTYPE, link=".")
        add(tar, "q", kind=tarfile.DIRTYPE)
    assert kelutils.extractPackFileTo(str(pack), str(folder)) == ["maps/brick.png", "maps/inner", "l", "p", "q"]
    assert os.readlink(folder / "l") == "maps" and os.readlink(folder / "maps" / "inner") == "brick.png"
    assert (folder / "maps" / "brick.png").read_bytes() == b"brick"
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            assert os.path.realpath(os.path.join(root, name)).startswith(str(folder.resolve())), name
    assert list(outside.iterdir()) == []


def test_a_broken_pack_fails(tmp_path):
    pack = tmp_path / "pack.tar"
    pack.write_bytes(b"not a tar file")
    assert kelutils.extractPackFileTo(str(pack), str(tmp_path)) is None


def plain_tar(members):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w") as tar:
        for name, data in members:
            add(tar, name, data)
    return out.getvalue()


_ZERO_CHUNK = bytes(1 << 20)


class _Zeros(object):
    """size zero bytes, read without holding them: a read of a whole chunk
    is the one chunk."""

    def __init__(self, size):
        self.left = size

    def read(self, n):
        n = min(n, self.left)
        self.left -= n
        return _ZERO_CHUNK if n == len(_ZERO_CHUNK) else bytes(n)


class _Gzipped(io.RawIOBase):
    """The gzip stream of what is written to it, compressed as it comes:
    gzip.compress(written, mtime=0) without holding the written bytes."""

    def __init__(self):
        self.deflate = zlib.compressobj(9, zlib.DEFLATED, 31)
        self.parts, self.size = [], 0

    def writable(self):
        return True

    def tell(self):
        return self.size

    def write(self, data):
        self.size += len(data)
        self.parts.append(self.deflate.compress(data))
        return len(data)

    def value(self):
        return b"".join(self.parts) + self.deflate.flush()


def gzipped_tar_of_zeros(name, size):
    """gzip.compress(plain_tar([(name, bytes(size))]), mtime=0), made without
    the tens of megabytes in between."""
    out = _Gzipped()
    with tarfile.open(fileobj=out, mode="w", copybufsize=len(_ZERO_CHUNK)) as tar:
        info = tarfile.TarInfo(name)
        info.size = size
        tar.addfile(info, _Zeros(size))
    return out.value()


def test_the_gzipped_tar_of_zeros_is_the_one_of_the_whole_bytes():
    assert gzipped_tar_of_zeros("zeros.bin", 70000) == gzip.compress(plain_tar([("zeros.bin", bytes(70000))]),
                                                                     mtime=0)


def lzma_alone_header():
    # An lzma stream's properties ask for a 4 GiB dictionary; 29 bytes.
    return bytes([0x5D]) + struct.pack("<I", 0xFFFFFFFF) + struct.pack("<Q", 2 ** 63) + bytes(16)


@pytest.mark.parametrize("kind", ["gzip", "lzma"])
def test_only_plain_tar_is_unpacked(tmp_path, kind):
    folder = tmp_path / "unpack"
    folder.mkdir()
    pack = tmp_path / "pack.tar"
    if kind == "gzip":
        # 56 MiB of zeros in a few dozen kilobytes. A fixed time stamp in the
        # gzip header: with some stamps the first block passes as a tar header.
        pack.write_bytes(gzipped_tar_of_zeros("zeros.bin", 56 << 20))
        assert len(pack.read_bytes()) < 64 << 10
    else:
        pack.write_bytes(lzma_alone_header())
        assert len(pack.read_bytes()) == 29
    assert kelutils.extractPackFileTo(str(pack), str(folder)) is None
    assert list(folder.iterdir()) == []


@pytest.mark.parametrize("limits, members", [
    ({"max_bytes": 100}, [("a.bin", bytes(80)), ("b.bin", bytes(80))]),
    ({"max_members": 2}, [("a.bin", b"a"), ("b.bin", b"b"), ("c.bin", b"c")]),
])
def test_a_pack_over_its_limits_fails_whole(tmp_path, limits, members):
    folder = tmp_path / "unpack"
    folder.mkdir()
    pack = tmp_path / "pack.tar"
    pack.write_bytes(plain_tar(members))
    kelutils.set_pack_limits(**limits)
    try:
        assert kelutils.extractPackFileTo(str(pack), str(folder)) is None
    finally:
        kelutils.set_pack_limits()
    # What was unpacked before the limit is gone again.
    assert list(folder.iterdir()) == []
    assert kelutils.extractPackFileTo(str(pack), str(folder)) == [m[0] for m in members]
