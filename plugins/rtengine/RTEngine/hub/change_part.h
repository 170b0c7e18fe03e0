// The change part of a render-data buffer: after the 88-byte work order, the
// scene changes' uncompressed length (u32, little-endian) and their zlib
// stream (the format of zlib's compress, default level).
#pragma once

#include <cstddef>

namespace LUtils {

// Bytes a change part of `bytes` bytes of changes may need: the length word
// and zlib's bound for the stream, so that compression never runs short.
size_t changePartRoom(size_t bytes);
// Writes the change part at out, within room bytes: its size, or 0 when zlib
// cannot make it there (then nothing of it counts as written).
size_t writeChangePart(unsigned char *out, size_t room, const unsigned char *changes, size_t bytes);

} // namespace LUtils
