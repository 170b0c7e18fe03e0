"""The Tormak stand-in's temporary folder and its unpacking of asset packs,
which keeps every entry inside the target folder."""

import io
import os
import stat
import tarfile

from Tormak import kelutils


def test_temp_dir_is_private_and_stable():
    d = kelutils.getTempDir()
    assert not d.endswith("/") and os.path.isdir(d)
    assert stat.S_IMODE(os.stat(d).st_mode) == 0o700
    assert kelutils.getTempDir() == d


def add(tar, name, data=b"x", kind=tarfile.REGTYPE, link=""):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.linkname = link
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    tar.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)


def test_hostile_entries_stay_inside(tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    folder = tmp_path / "unpack"
    folder.mkdir()
    pack = tmp_path / "pack.tar"
    with tarfile.open(pack, "w") as tar:
        add(tar, "maps/brick.png", b"brick")
        add(tar, str(outside / "abs.txt"))
        add(tar, "../outside/up.txt")
        add(tar, "maps/../../outside/mid.txt")
        add(tar, "C:\\outside\\win.txt")
        add(tar, "evil", kind=tarfile.SYMTYPE, link=str(outside))
        add(tar, "evil2", kind=tarfile.SYMTYPE, link="../outside")
        add(tar, "evil2/through.txt")
        add(tar, "hard", kind=tarfile.LNKTYPE, link="../outside/target")
        add(tar, "dev", kind=tarfile.CHRTYPE)
        add(tar, "maps/inner", kind=tarfile.SYMTYPE, link="brick.png")
    done = kelutils.extractPackFileTo(str(pack), str(folder))
    # A name under a refused link is an ordinary folder of the target.
    assert sorted(done) == ["evil2/through.txt", "maps/brick.png", "maps/inner"]
    assert (folder / "maps" / "brick.png").read_bytes() == b"brick"
    assert os.readlink(folder / "maps" / "inner") == "brick.png"
    assert list(outside.iterdir()) == []
    assert sorted(p.name for p in folder.iterdir()) == ["evil2", "maps"]
    assert not os.path.islink(folder / "evil2")


def test_a_link_made_earlier_does_not_lead_out(tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    folder = tmp_path / "unpack"
    folder.mkdir()
    os.symlink(str(outside), str(folder / "old"))
    pack = tmp_path / "pack.tar"
    with tarfile.open(pack, "w") as tar:
        add(tar, "old/file.txt")
    assert kelutils.extractPackFileTo(str(pack), str(folder)) == []
    assert list(outside.iterdir()) == []


def test_a_broken_pack_unpacks_nothing(tmp_path):
    pack = tmp_path / "pack.tar"
    pack.write_bytes(b"not a tar file")
    assert kelutils.extractPackFileTo(str(pack), str(tmp_path)) == []
