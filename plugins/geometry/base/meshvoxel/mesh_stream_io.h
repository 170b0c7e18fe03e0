// The one bounded reader and the checked writer of mesh-file fields: every
// field little-endian, one by one, with the header and checksum rules.
#pragma once

#include <cstdint>

#include "plugins/geometry/base/meshvoxel/mesh_box.h"
#include "plugins/geometry/base/meshvoxel/mesh_channel.h"
#include "utils/streams/pstream.h"

namespace LUtils {

constexpr uint32_t kMeshFileVersion = 4096;
constexpr int kMeshHeaderSize = 19;

// Reads fields from a stream that the caller positioned. Each read returns
// false (and stays false) when the stream fails or gives fewer bytes than
// asked; remaining() bounds counts and lengths by the bytes the stream has
// left, so nothing is allocated from a size that the stream cannot back.
class MeshStreamReader {
public:
  explicit MeshStreamReader(PStream *stream);
  bool ok() const { return ok_; }
  bool bytes(void *buffer, uint64_t length);
  bool u16(uint16_t *value);
  bool u32(uint32_t *value);
  bool u64(uint64_t *value);
  bool f32(float *value);
  bool box(MeshBox *value);
  bool seek(uint64_t position);
  // Bytes between the current position and the end; 0 when unknown.
  uint64_t remaining();
  PStream *stream() const { return stream_; }

private:
  PStream *stream_;
  bool ok_ = true;
};

// Writes fields; every write result is checked and the first failure sticks.
class MeshStreamWriter {
public:
  explicit MeshStreamWriter(PStream *stream) : stream_(stream) {}
  bool ok() const { return ok_; }
  bool bytes(const void *data, uint64_t length);
  bool u16(uint16_t value);
  bool u32(uint32_t value);
  bool u64(uint64_t value);
  bool f32(float value);
  bool box(const MeshBox &value);
  bool seek(uint64_t position);
  // The stream's position, or -1 (which also fails the writer).
  int64_t tell();
  // Flushes; a stream without flush support (-1) is not a failure.
  bool flush();
  void fail() { ok_ = false; }

private:
  PStream *stream_;
  bool ok_ = true;
};

// Reads and checks a header at the reader's position: the old "lumo" form
// (index offset right after) or "lmmesh\0" with a version of at most 4096.
// On success *indexFieldPos is the position of the 64-bit index offset and
// *indexOffset its value.
bool readMeshHeader(MeshStreamReader &in, int64_t *indexFieldPos, uint64_t *indexOffset);
// Writes "lmmesh\0" and the version.
bool writeMeshMagic(MeshStreamWriter &out);

// Sum modulo 2^32 of the header fields, the data's whole little-endian words
// and its trailing bytes. data may be null only when the channel is empty.
uint32_t meshChannelChecksum(const MeshChannel &channel, const void *data);

// Room a body of n bytes may need when compressed.
inline uint64_t meshCompressBound(uint64_t n) { return n + (2 * n) / 1000 + 12; }
// The largest size a zlib stream of the given length can inflate to.
inline uint64_t meshInflateBound(uint64_t compressedLength) { return compressedLength * 1032; }

} // namespace LUtils
