"""Writes the seed corpus of the fuzz harnesses into corpus/<harness>/:
small inputs near the valid ones and a few broken ones, made with struct
and with the file writers of the readers' own tests. Run it again after
changing a harness's input format:
    python3 tests/fuzz/make_seeds.py"""

import gzip
import os
import pathlib
import shutil
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
CORPUS = HERE / "corpus"

# The test modules name their drivers at import; only their writers are used.
for _var in ("BITMAP_BUFFER_DRIVER", "MESH_FILE_DRIVER", "DR_ARCHIVE_DRIVER"):
    os.environ.setdefault(_var, "")
sys.path[:0] = [str(ROOT / "tests" / p) for p in ("plugins/textures/BitmapBuffer", "core/imageio",
                                                   "plugins/geometry/base/meshvoxel", "frontend/dr",
                                                   "scenemodel/materials")]
import test_bitmap_buffer as png_files  # noqa: E402
import png_files as core_png_files  # noqa: E402
import test_dr_archive as archive_files  # noqa: E402
import test_mesh_file as mesh_files  # noqa: E402
import test_material_records as material_records  # noqa: E402


def u32(*v):
    return struct.pack("<%dI" % len(v), *v)


def i32(*v):
    return struct.pack("<%di" % len(v), *v)


def f32(*v):
    return struct.pack("<%df" % len(v), *v)


# --- distributed.conf

def settings():
    full = (b"# farm\nallow = 10.0.0.5\nallow=::1\nlisten = 127.0.0.1\nhost = slave1:20300\nhost = [::1]:20211\n"
            b"max_frame_bytes = 1048576\nmax_scene_bytes = 99999999999\nreceive_timeout_ms = 250\n"
            b"min_receive_rate = 1000\nidle_timeout_ms = 60000\nslave_finish_timeout_ms = 700\n")
    return {
        "full": full,
        "empty": b"",
        "comments": b"\n   # only a comment\n\t\r\n",
        "malformed": b"no equals\n= value\nmax_frame_bytes = -1\nidle_timeout_ms = 0\nmin_receive_rate = 4294967296\n",
        "huge": b"max_scene_bytes = 18446744073709551616\nreceive_timeout_ms = 3600001\nallow = " + b"9" * 300 + b"\n",
    }


# --- region buffers: 6 channels (colour, float, normal, packed, vec2, and a
# colour channel without a store)

TYPES = [2, 1, 5, 4, 3, 2]
SIZES = {1: 4, 2: 12, 3: 8, 4: 4, 5: 12}


def region(x0, y0, x1, y1, types=TYPES, stored=6, store_last=False):
    pixels = (x1 - x0) * (y1 - y0)
    out = i32(x0, y0, x1, y1, stored)
    for i, t in enumerate(types[:stored]):
        out += i32(t)
        if i < 5 or store_last:
            out += bytes((i * 37 + k) % 256 for k in range(pixels * SIZES[t]))
    return out


def region_buffers():
    return {
        "fresh_2x2": b"\0" + region(0, 0, 2, 2),
        "kept_3x2": b"\1" + region(1, 2, 4, 4),
        "kept_smaller": b"\1" + region(1, 2, 2, 3),
        "fresh_type_differs": b"\0" + region(0, 0, 2, 2, types=[2, 5, 5, 4, 3, 2]),
        "fresh_two_channels": b"\0" + region(0, 0, 2, 2, stored=2),
        "huge_header": b"\0" + i32(0, 0, 46340, 46340, 6, 5) + bytes(37),
        "inverted": b"\1" + i32(5, 5, 1, 1, 0),
        "short": b"\0" + i32(0, 0, 2),
    }


# --- records: family, kind, mode 1 (patches on a new object's record)

KINDS = {0: range(13), 1: [0, 1, 3, 4], 2: [0], 3: [1, 2, 4, 8, 16, 32], 4: [0, 2, 3, 4, 5, 6, 7]}


def records():
    out = {}
    for family, kinds in KINDS.items():
        for kind in kinds:
            out["new_%d_%d" % (family, kind)] = bytes([family, kind, 1])
    out["patched_texture"] = bytes([0, 3, 1]) + bytes([4, 0, 0xFF, 9, 0, 0x80, 20, 0, 1])
    out["patched_light"] = bytes([4, 2, 1]) + bytes([0, 0, 1, 8, 0, 0xFF])
    out["raw_brdf"] = bytes([3, 2, 0]) + u32(0x00010000) + bytes(40)
    out["raw_junk"] = bytes([0, 10, 0]) + bytes(range(64))
    return out


# --- mesh files: one voxel of raw channels, the index behind the block

def meshes():
    good = mesh_files.python_file("current", mesh_files.CHANNELS)
    index = struct.unpack_from("<Q", good, 11)[0]
    return {
        "one_voxel": good,
        "old_header": mesh_files.python_file("old", mesh_files.CHANNELS),
        "newer_version": mesh_files.python_file("current", mesh_files.CHANNELS, 4097),
        "no_closing_zero": good[:-4],
        "truncated": good[:60],
        "huge_count": good[:index] + u32(0xFFFFFFF0) + good[index + 4:],
    }


# --- PNG files

def pngs():
    png, chunk = png_files.png, png_files.chunk
    rgba = png_files.rgba_png()
    damaged = bytearray(rgba)
    damaged[45] ^= 0xFF
    large = struct.pack(">IIBBBBB", 5792, 5792, 16, 6, 0, 0, 0)
    return {
        "rgba": rgba,
        "interlaced": png_files.adam7_png(5, 3, [[(x * 40, y * 90, x * y * 17 % 256, 255) for x in range(5)]
                                                 for y in range(3)]),
        "grey16": png(2, 1, 16, 0, [struct.pack(">HH", 0, 21845)]),
        "palette_trns": png(2, 1, 8, 3, [bytes([0, 1])],
                            chunk(b"PLTE", bytes([255, 0, 0, 0, 0, 255])) + chunk(b"tRNS", b"\0")),
        "grey1": png(9, 2, 1, 0, [bytes([0b01000000, 0x80]), bytes([0xFF, 0])]),
        "rgb16": png(1, 1, 16, 2, [struct.pack(">HHH", 65535, 0, 32768)]),
        "cut": rgba[:-20],
        "bad_crc": bytes(damaged),
        "header_only_large": b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", large) + chunk(b"IEND", b""),
    }


# --- image files the core reads itself: PNG of each colour type, SoftImage
# PIC of each packet kind, and the headers the core checks before the codec
# module decodes a file (OpenEXR, JPEG, BMP, SGI, Targa)

def pic(width, height, packets, data):
    """A PIC file: the header, (chained, encoding, channel bits) packets, the
    scanline bytes."""
    head = (struct.pack(">If", 0x5380F634, 3.71) + bytes(80) + b"PICT" + struct.pack(">HHfHH", width, height, 1.0, 3, 0))
    return head + b"".join(bytes([chained, 8, kind, bits]) for chained, kind, bits in packets) + data


def exr_header(attributes, flags=2):
    out = struct.pack("<II", 20000630, flags)
    for name, kind, value in attributes:
        out += name + b"\0" + kind + b"\0" + struct.pack("<I", len(value)) + value
    return out + b"\0"


def images():
    make, chunk = core_png_files.make_png, core_png_files.chunk
    seeds = {}
    for name, args in {"grey1": (5, 3, 1, 0), "grey16": (5, 3, 16, 0), "rgb8": (5, 3, 8, 2), "grey_alpha16": (5, 3, 16, 4),
                       "rgba8": (5, 3, 8, 6)}.items():
        seeds["png_" + name] = make(*args)[0]
    seeds["png_rgba16_interlaced"] = make(5, 3, 16, 6, interlaced=True)[0]
    seeds["png_palette4_trns"] = make(5, 3, 4, 3, palette=[(i * 16, 255 - i * 16, i) for i in range(16)],
                                      trns=[255, 0, 128])[0]
    seeds["png_rgb16_trns_text"] = make(5, 3, 16, 2, trns=(1, 2, 3), extra=chunk(b"tEXt", b"k\0v"), idat_parts=2)[0]
    seeds["png_cut"] = seeds["png_rgba8"][:-30]
    rgb, rgba = 0xE0, 0xF0
    seeds["pic_mixed_rgba"] = pic(3, 2, [(0, 2, rgba)], bytes([129, 1, 2, 3, 4, 0, 9, 9, 9, 9]) +
                                  bytes([128, 0, 3, 5, 6, 7, 8]))
    seeds["pic_plain_rgb"] = pic(2, 2, [(0, 0, rgb)], bytes(range(12)))
    seeds["pic_pure_rgb_alpha"] = pic(2, 1, [(1, 1, rgb), (0, 1, 0x10)], bytes([2, 10, 20, 30, 1, 99, 1, 98]))
    seeds["pic_cut"] = seeds["pic_plain_rgb"][:-5]
    box = struct.pack("<4i", 0, 0, 3, 1)
    seeds["exr_scanline"] = exr_header([(b"channels", b"chlist", b"R\0" + bytes(16) + b"\0"),
                                        (b"dataWindow", b"box2i", box), (b"displayWindow", b"box2i", box)])
    seeds["exr_tiled"] = exr_header([(b"dataWindow", b"box2i", box), (b"tiles", b"tiledesc", struct.pack("<IIB", 2, 2, 0))],
                                    flags=0x202)
    seeds["exr_multipart"] = exr_header([(b"dataWindow", b"box2i", box), (b"name", b"string", b"a")], flags=0x1002)[:-1] + \
        b"\0" + exr_header([(b"dataWindow", b"box2i", box)])[8:] + b"\0"
    seeds["jpeg_frame"] = (b"\xFF\xD8\xFF\xE0" + struct.pack(">H", 16) + b"JFIF\0" + bytes(9) + b"\xFF\xC0" +
                           struct.pack(">HBHHB", 11, 8, 2, 3, 1) + bytes(3) + b"\xFF\xD9")
    seeds["bmp_header"] = b"BM" + bytes(16) + struct.pack("<ii", 3, -2) + bytes(30)
    seeds["sgi_header"] = b"\x01\xDA\x00\x01" + struct.pack(">HHHH", 2, 3, 2, 3) + bytes(20)
    seeds["targa_header"] = bytes([0, 0, 2]) + bytes(9) + struct.pack("<HHBB", 3, 2, 32, 8) + bytes(24)
    return seeds


# --- distributed-render archives: the block dump of a scene record and a
# pack record

VERSION = archive_files.VERSION


def dump(content):
    blocks = (len(content) + 4095) // 4096
    return u32(blocks) + content + bytes(blocks * 4096 - len(content))


def pieces(data):
    out = u32((len(data) + 32767) // 32768)
    for i in range(0, len(data), 32768):
        piece = data[i:i + 32768]
        out += u32(len(piece)) + piece
    return out


def archives():
    scene = archive_files.scene
    xml = b"<?xml version=\"1.0\"?>\n<Scene/>\n"
    tar = archive_files.plain_tar([("maps/brick.png", png_files.rgba_png()), ("notes.txt", b"assets")])
    return {
        "embedded_pack": dump(scene(xml) + u32(VERSION) + i32(1) + pieces(tar)),
        "no_pack": dump(scene(xml) + u32(VERSION) + i32(1) + u32(0)),
        "reference": dump(scene(xml) + u32(VERSION) + i32(2) + u32(14) + b"share://pack-1"),
        "reference_not_utf8": dump(scene(xml) + u32(VERSION) + i32(2) + u32(6) + b"\xff\xfeabc"),
        "gzip_pack": dump(scene(xml) + u32(VERSION) + i32(1) + pieces(gzip.compress(tar, mtime=0))),
        "other_type": dump(scene(xml) + u32(VERSION) + i32(3)),
        "wrong_versions": dump(u32(1, 4) + b"<S/>" + u32(1) + i32(1)),
        "length_past_end": dump(scene(xml, 0x7FFFFFF0)),
        "truncated_dump": dump(scene(xml))[:100],
    }


# --- frames a client sends to a render server

def frame(kind, payload=b"", magic=0x52444D4C, version=1, length=None):
    return struct.pack("<IHHI", magic, version, kind, len(payload) if length is None else length) + payload


def frames():
    job = (frame(1, struct.pack("<Q", 3)) + frame(2, b"abc") + frame(3) + frame(4, i32(0)) + frame(10, u32(0))
           + frame(12))
    return {
        "job": job,
        "job_with_answers": frame(1, struct.pack("<Q", 3)) + frame(2, b"abc") + frame(3) + frame(4, i32(0))
        + frame(9, u32(1, 0) + i32(0, 0, 4, 4)) + frame(10, u32(2)) + frame(14, u32(3) + i32(0) + b"data")
        + frame(12),
        "keep_alive": frame(10, u32(0)) * 3,
        "bad_magic": frame(2, b"abcd", magic=0x12345678),
        "bad_version": frame(2, version=7),
        "unknown_type": frame(99),
        "length_2_31": frame(2, length=0x80000000),
        "max_length_header": frame(2, length=1 << 20),
        "chunk_before_scene": frame(2, b"abc"),
        "scene_longer_than_announced": frame(1, struct.pack("<Q", 2)) + frame(2, b"abc"),
        "bucket_outside_image": frame(1, struct.pack("<Q", 0)) + frame(3) + frame(4, i32(0))
        + frame(9, u32(1, 0) + i32(8, 8, 17, 16)),
    }


# --- parameter values: parameter byte, u32 type, the value

def param_values():
    def v(name, kind, value):
        return bytes([name]) + u32(kind) + value
    return {
        "int": v(0, 0, i32(42)),
        "float_into_int": v(0, 1, f32(1e30)),
        "nan_into_int": v(0, 1, struct.pack("<I", 0x7FC00000)),
        "double": v(1, 2, struct.pack("<d", -2.5)),
        "color": v(2, 5, f32(0.25, 0.5, 2.0)),
        "acolor": v(2, 6, f32(1, 0, 0, 0.5)),
        "string": v(3, 9, b"hello\0"),
        "string_without_end": v(3, 9, b"hello"),
        "transform": v(4, 8, f32(1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7)),
        "matrix": v(4, 7, f32(1, 0, 0, 0, 1, 0, 0, 0, 1)),
        "int_list": v(0, 12, u32(3) + (u32(0) + i32(-5)) + (u32(0) + i32(0)) + (u32(0) + i32(15))),
        "string_list": v(3, 12, u32(2) + u32(9) + b"a\0" + u32(9) + b"bc\0"),
        "mixed_list": v(0, 12, u32(2) + u32(0) + i32(1) + u32(1) + f32(1)),
        "reference": v(0, 10, struct.pack("<Q", 12345) + b"out\0"),
        "unknown_type": v(0, 99, i32(1)),
        "no_such_parameter": v(5, 0, i32(1)),
    }


# --- material files (mode 0) and scene material collection records (mode 1)

def material_files():
    m = material_records
    brick = m.BRICK
    chain = m.child(m.BUMP, m.version(3) + f32(0.5) + m.NO + m.child(m.LAYERED, m.layered("Inner")) + m.base("Chain"))

    def reference_bump(name, uuid, target):
        reference = m.version(2) + m.base(name + " ref") + m.wstr(target) + m.NO
        return m.child(m.BUMP, m.version(3) + f32(1) + m.NO + m.child(m.REFERENCE, reference) + m.base(name, uuid))

    def kelmat(minor, count, payload):
        return b"\0" + m.version(minor) + u32(count) + payload

    def blocks(payload):
        return u32(1) + payload + bytes(4096 - len(payload))

    both = reference_bump("A", "u-a", "u-b") + reference_bump("B", "u-b", "u-a")
    return {
        "kelmat_3": kelmat(3, 1, blocks(brick)),
        "kelmat_3_two": kelmat(3, 2, blocks(brick + chain)),
        "kelmat_2": kelmat(2, 1, brick),
        "kelmat_1": kelmat(1, 1, b"\r" + brick + b"\r"),
        "kelmat_minor_4": kelmat(4, 1, blocks(brick)),
        "kelmat_huge_count": kelmat(2, 0x7FFFFFFF, brick),
        "kelmat_not_a_file": b"\0<Assets>\n</Assets>\n",
        "collection_0_2": b"\1" + m.collection_record(["_x", "A"], {"_x": "u-1", "A": "u-2"}),
        "collection_0_1": b"\1" + m.version(1) + u32(2) + brick + chain,
        "collection_cycle": b"\1" + m.version(2) + u32(2) + both + u32(2) + m.wstr("u-a") + m.wstr("A")
        + m.wstr("u-b") + m.wstr("B"),
        "collection_repeated_name": b"\1" + m.version(1) + u32(2) + brick + brick,
        "collection_huge_count": b"\1" + m.version(2) + u32(0x7FFFFFFF) + brick + u32(0),
    }


def main():
    sets = {
        "fuzz_material_files": material_files(),
        "fuzz_dr_settings": settings(),
        "fuzz_region_buffer": region_buffers(),
        "fuzz_records": records(),
        "fuzz_mesh_file": meshes(),
        "fuzz_png": pngs(),
        "fuzz_image_read": images(),
        "fuzz_dr_archive": archives(),
        "fuzz_frames": frames(),
        "fuzz_param_values": param_values(),
    }
    for harness, seeds in sets.items():
        folder = CORPUS / harness
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
