"""The scenes as compare_export writes them: the enlarged example scene
(scene.json) or the GI room (room.json), and the meshes (see
compare_export.cpp for the mesh file's layout)."""

import array
import json
import os
import struct
import sys


class Mesh:
    """Flat arrays: vertices and normals three floats a vertex, faces three
    vertex indices a face."""

    def __init__(self, vertices, normals, faces):
        self.vertices, self.normals, self.faces = vertices, normals, faces

    @property
    def vertex_count(self):
        return len(self.vertices) // 3

    @property
    def face_count(self):
        return len(self.faces) // 3


def _read_array(data, offset, typecode, count):
    a = array.array(typecode)
    size = a.itemsize * count
    if offset + size > len(data):
        raise ValueError("mesh file cut short")
    a.frombytes(data[offset:offset + size])
    if sys.byteorder != "little":
        a.byteswap()
    return a, offset + size


def read_mesh(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[:4] != b"MESH":
        raise ValueError(path + ": not a mesh file of compare_export")
    nv, nf = struct.unpack_from("<II", data, 4)
    if array.array("f").itemsize != 4 or array.array("i").itemsize != 4:
        raise RuntimeError("this Python has no 4-byte float and int arrays")
    vertices, at = _read_array(data, 12, "f", 3 * nv)
    normals, at = _read_array(data, at, "f", 3 * nv)
    faces, at = _read_array(data, at, "i", 3 * nf)
    if at != len(data):
        raise ValueError(path + ": bytes after the faces")
    if faces and (min(faces) < 0 or max(faces) >= nv):
        raise ValueError(path + ": a face index outside the vertices")
    return Mesh(vertices, normals, faces)


def load(directory):
    """The scene record, with each object's "mesh" replaced by its Mesh."""
    with open(os.path.join(directory, "scene.json")) as f:
        scene = json.load(f)
    for name in ("floor", "ball"):
        scene[name]["mesh"] = read_mesh(os.path.join(directory, scene[name]["mesh"]))
    return scene


def load_room(directory):
    """The GI room's record, with each object's "mesh" replaced by its Mesh."""
    with open(os.path.join(directory, "room.json")) as f:
        room = json.load(f)
    for o in room["objects"]:
        o["mesh"] = read_mesh(os.path.join(directory, o["mesh"]))
    return room
