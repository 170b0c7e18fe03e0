"""Reads the render-data buffers the hub test wrote, with struct and zlib.

Usage: work_order_check.py <folder>. Exits 0 when every buffer holds what the
hub was asked for; otherwise prints what differs and exits 1.
"""
import struct
import sys
import zlib

ORDER = struct.Struct('<9fqQqQ5i')
CAMERA = (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.0, 0.0, 1.0)


def read(folder, name):
    with open(f'{folder}/{name}', 'rb') as f:
        return f.read()


def fields(buf):
    v = ORDER.unpack(buf[:88])
    return {'camera': v[0:9], 'restartCount': v[9], 'firstSample': v[10], 'sampleCount': v[11],
            'restartSample': v[12], 'traceDepth': v[13], 'samplesPerPixel': v[14], 'useGI': v[15],
            'coherentTracing': v[16], 'epoch': v[17]}


def main(folder):
    errors = []

    def expect(what, got, want):
        if got != want:
            errors.append(f'{what}: {got!r}, expected {want!r}')

    current = read(folder, 'current.bin')
    expect('current size', len(current), 88)
    f = fields(current)
    expect('current camera', f['camera'], CAMERA)
    for key, want in (('sampleCount', 8192), ('traceDepth', 5), ('samplesPerPixel', 1), ('useGI', 1),
                      ('coherentTracing', 0), ('firstSample', 0), ('restartCount', 0), ('epoch', 1)):
        expect(f'current {key}', f[key], want)

    behind = read(folder, 'behind.bin')
    expect('behind sampleCount', fields(behind)['sampleCount'], 0)
    expect('behind camera', fields(behind)['camera'], CAMERA)
    if len(behind) <= 92:
        errors.append(f'behind size {len(behind)}: no change part')
    else:
        inflated = zlib.decompress(behind[92:])
        expect('behind length word', struct.unpack('<I', behind[88:92])[0], len(inflated))
        expect('behind changes', inflated, read(folder, 'behind.changes'))

    pending = read(folder, 'pending.bin')
    expect('pending size', len(pending), 88)
    expect('pending sampleCount', fields(pending)['sampleCount'], 0)

    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
