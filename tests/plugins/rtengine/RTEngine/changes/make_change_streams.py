"""Writes scene-change parts (u32 declared length, then the zlib stream) with
struct and zlib, as a peer would send them after a work order.

Usage: make_change_streams.py <folder> <descriptor id> <plug-in id>. The good
streams create a plug-in of that type with that id, give it a NaN transform
and delete it again; the bad ones are each broken in one way.
"""
import math
import struct
import sys
import zlib

HEADER = struct.Struct('<4xIQQI12x')
PARAM_TRANSFORM = 8


def record(kind, plugin, payload=b'', descriptor=0):
    return HEADER.pack(kind, descriptor, plugin, len(payload)) + payload


def stream(records, index=7):
    return struct.pack('<II', len(records), index) + b''.join(records)


def part(raw, declared=None):
    return struct.pack('<I', len(raw) if declared is None else declared) + zlib.compress(raw)


def main(folder, descriptor, plugin):
    nan_transform = struct.pack('<12f', *([math.nan] + [0.0] * 11))
    edit = [
        record(2, plugin, b'streamed_geometry\0', descriptor),
        record(3, plugin, b'transform\0' + struct.pack('<I', PARAM_TRANSFORM) + nan_transform),
        record(0, plugin),
    ]
    good = stream(edit + [record(8, 0)])
    truncated = good[:-20]
    past_end = bytearray(stream([record(4, 0)]))
    struct.pack_into('<I', past_end, 8 + 24, 1000)
    over_count = bytearray(stream([record(4, 0)]))
    struct.pack_into('<I', over_count, 0, 1000)
    parts = {
        'apply.bin': part(good),
        'no_end.bin': part(stream(edit)),
        'truncated.bin': part(truncated),
        'past_end.bin': part(bytes(past_end)),
        'over_count.bin': part(bytes(over_count)),
        'huge_length.bin': part(good, declared=2 ** 31),
        'short_length.bin': part(good, declared=len(good) - 1),
    }
    for name, data in parts.items():
        with open(f'{folder}/{name}', 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
