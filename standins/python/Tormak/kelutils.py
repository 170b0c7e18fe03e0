"""Temporary folder and asset-pack helpers of distributed rendering.

The pack calls answer what the module attributes PACK_PATH, COLLECTION_TYPE
and SEND_RESULT hold (set them, or call set_pack_calls, to change what the
native side is told)."""

import atexit
import os
import stat
import tarfile
import tempfile

PACK_PATH = ""
COLLECTION_TYPE = 1
SEND_RESULT = None

_temp_dir = None
_sent = []
_extracted = []


def set_pack_calls(pack_path="", collection_type=1, send_result=None):
    global PACK_PATH, COLLECTION_TYPE, SEND_RESULT
    PACK_PATH, COLLECTION_TYPE, SEND_RESULT = pack_path, collection_type, send_result
    del _sent[:]
    del _extracted[:]


def getTempDir():
    """A private folder (mode 0700) made once per process, no trailing slash;
    removed when the process ends if nothing is left in it."""
    global _temp_dir
    if _temp_dir is None or not os.path.isdir(_temp_dir):
        _temp_dir = tempfile.mkdtemp(prefix="lumo-")
        atexit.register(_remove_if_empty, _temp_dir)
    return _temp_dir.rstrip("/")


def _remove_if_empty(folder):
    try:
        os.rmdir(folder)
    except OSError:
        pass


def buildPackFile():
    return PACK_PATH


def checkAssetCollType():
    return COLLECTION_TYPE


def sendPackFile(pack_path):
    _sent.append(pack_path)
    return SEND_RESULT


# What one pack may unpack to; a pack beyond either fails whole. A plain tar
# holds its own bytes, and the archive that carries a pack addresses at most
# 4 GiB, so only a damaged or hostile pack (sparse members, lying headers)
# comes near the byte cap.
MAX_PACK_BYTES = 4 << 30
MAX_PACK_MEMBERS = 100000


def set_pack_limits(max_bytes=4 << 30, max_members=100000):
    global MAX_PACK_BYTES, MAX_PACK_MEMBERS
    MAX_PACK_BYTES, MAX_PACK_MEMBERS = max_bytes, max_members


class PackError(Exception):
    """A pack that cannot be unpacked as a whole."""


def _inside(folder, path):
    folder = os.path.realpath(folder)
    path = os.path.realpath(path)
    return path == folder or path.startswith(folder + os.sep)


def _parts(name):
    return name.replace("\\", "/").split("/")


def _member_error(member, folder):
    """Why the member may not be unpacked into folder, or None."""
    name = member.name
    if not name or os.path.isabs(name) or name.startswith("\\") or (len(name) > 1 and name[1] == ":"):
        return "absolute name"
    parts = _parts(name)
    if ".." in parts:
        return "'..' in the name"
    target = os.path.join(folder, *[p for p in parts if p])
    if not _inside(folder, target):
        return "leaves the folder"
    if member.issym() or member.islnk():
        link = member.linkname.replace("\\", "/")
        # A link without '..' parts cannot climb out through links made later,
        # and one that replaced an entry could re-point what was checked.
        if not link or os.path.isabs(link) or ".." in _parts(link):
            return "link leaving the folder"
        if os.path.lexists(target):
            return "link replacing an entry"
        base = os.path.dirname(target) if member.issym() else folder
        if not _inside(folder, os.path.join(base, link)):
            return "link leaving the folder"
    elif not (member.isfile() or member.isdir()):
        return "not a file or folder"
    return None


def _unpack(pack_path, folder, done):
    total = 0
    # Plain tar only, as packs are written: no decompressor sizes anything
    # from the pack's bytes.
    with tarfile.open(pack_path, "r:") as tar:
        for count, member in enumerate(tar, 1):
            if count > MAX_PACK_MEMBERS:
                raise PackError("more than %d members" % MAX_PACK_MEMBERS)
            total += max(member.size, 0)
            if total > MAX_PACK_BYTES:
                raise PackError("more than %d bytes" % MAX_PACK_BYTES)
            # One member that may not be unpacked fails the whole pack: a job
            # whose assets are partly missing would render wrong.
            error = _member_error(member, folder)
            if error:
                raise PackError("member %r refused: %s" % (member.name, error))
            tar.extract(member, folder, set_attrs=False)
            path = os.path.join(folder, member.name)
            if member.isfile():
                os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
            done.append(member.name)


def _remove(folder, names):
    for name in reversed(names):
        path = os.path.join(folder, name)
        try:
            if os.path.isdir(path) and not os.path.islink(path):
                os.rmdir(path)
            else:
                os.unlink(path)
        except OSError:
            pass


def extractPackFileTo(pack_path, folder):
    """Unpacks the plain tar pack into folder, refusing every entry that would
    land outside it: absolute names, '..' parts, links pointing out or
    replacing an entry, devices. Returns the names unpacked, or None for a
    pack that failed as a whole (not a plain tar, damaged, over the limits,
    out of memory, a member refused); what it had unpacked is removed
    again."""
    done = []
    try:
        _unpack(pack_path, folder, done)
    except Exception:
        _remove(folder, done)
        _extracted.append((pack_path, folder, None))
        return None
    _extracted.append((pack_path, folder, done))
    return done


class FileFinder(object):
    search_paths = []

    @classmethod
    def addSearchPath(cls, reference):
        cls.search_paths.append(reference)
        return True
