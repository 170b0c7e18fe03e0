"""Temporary folder and asset-pack helpers of distributed rendering.

The pack calls answer what the module attributes PACK_PATH, COLLECTION_TYPE
and SEND_RESULT hold (set them, or call set_pack_calls, to change what the
native side is told)."""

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
    """A private folder (mode 0700) made once per process, no trailing slash."""
    global _temp_dir
    if _temp_dir is None or not os.path.isdir(_temp_dir):
        _temp_dir = tempfile.mkdtemp(prefix="lumo-")
    return _temp_dir.rstrip("/")


def buildPackFile():
    return PACK_PATH


def checkAssetCollType():
    return COLLECTION_TYPE


def sendPackFile(pack_path):
    _sent.append(pack_path)
    return SEND_RESULT


def _inside(folder, path):
    folder = os.path.realpath(folder)
    path = os.path.realpath(path)
    return path == folder or path.startswith(folder + os.sep)


def _member_error(member, folder):
    """Why the member may not be unpacked into folder, or None."""
    name = member.name
    if not name or os.path.isabs(name) or name.startswith("\\") or (len(name) > 1 and name[1] == ":"):
        return "absolute name"
    parts = name.replace("\\", "/").split("/")
    if ".." in parts:
        return "'..' in the name"
    target = os.path.join(folder, *[p for p in parts if p])
    if not _inside(folder, target):
        return "leaves the folder"
    if member.issym() or member.islnk():
        link = member.linkname.replace("\\", "/")
        if not link or os.path.isabs(link):
            return "link leaving the folder"
        base = os.path.dirname(target) if member.issym() else folder
        if not _inside(folder, os.path.join(base, link)):
            return "link leaving the folder"
    elif not (member.isfile() or member.isdir()):
        return "not a file or folder"
    return None


def extractPackFileTo(pack_path, folder):
    """Unpacks the tar pack into folder, refusing every entry that would land
    outside it: absolute names, '..' parts, links pointing out, devices.
    Returns the names unpacked."""
    done = []
    try:
        with tarfile.open(pack_path, "r:*") as tar:
            for member in tar.getmembers():
                if _member_error(member, folder):
                    continue
                tar.extract(member, folder, set_attrs=False)
                path = os.path.join(folder, member.name)
                if member.isfile():
                    os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
                done.append(member.name)
    except (tarfile.TarError, OSError):
        pass
    _extracted.append((pack_path, folder, done))
    return done


class FileFinder(object):
    search_paths = []

    @classmethod
    def addSearchPath(cls, reference):
        cls.search_paths.append(reference)
        return True
