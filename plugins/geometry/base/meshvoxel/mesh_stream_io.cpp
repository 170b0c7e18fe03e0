// Bounded little-endian field reader and checked writer for mesh files.
#include "plugins/geometry/base/meshvoxel/mesh_stream_io.h"

#include <cstring>

namespace LUtils {

namespace {

// The closing zero counts as part of the signature: it is written and compared with the six
// letters.
constexpr unsigned char kMagic[7] = {'l', 'm', 'm', 'e', 's', 'h', 0};

// Shifts make the result independent of host byte order and alignment; bytes 00 10 00 00 give
// 4096. The casts come first so that a high top byte never shifts into the sign of an int.
uint32_t loadU32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

MeshStreamReader::MeshStreamReader(PStream *stream) : stream_(stream) {}

bool MeshStreamReader::bytes(void *buffer, uint64_t length) {
  unsigned char *p = static_cast<unsigned char *>(buffer);
  while (ok_ && length > 0) {
    // The stream takes 32-bit counts, so long transfers go in pieces of at most 1 GiB: 2.5 GiB
    // becomes 1, 1 and 0.5.
    uint32_t chunk = length > 0x40000000u ? 0x40000000u : uint32_t(length);
    uint32_t got = 0;
    // A short read fails like an error, and the buffer may then be partly filled.
    if (stream_->read(p, chunk, &got) != 0 || got != chunk) ok_ = false;
    p += chunk;
    length -= chunk;
  }
  return ok_;
}

bool MeshStreamReader::u16(uint16_t *value) {
  unsigned char b[2];
  if (!bytes(b, 2)) return false;
  *value = uint16_t(b[0] | b[1] << 8);
  return true;
}

bool MeshStreamReader::u32(uint32_t *value) {
  unsigned char b[4];
  if (!bytes(b, 4)) return false;
  *value = loadU32(b);
  return true;
}

bool MeshStreamReader::u64(uint64_t *value) {
  unsigned char b[8];
  if (!bytes(b, 8)) return false;
  *value = uint64_t(loadU32(b)) | uint64_t(loadU32(b + 4)) << 32;
  return true;
}

bool MeshStreamReader::f32(float *value) {
  uint32_t bits;
  if (!u32(&bits)) return false;
  std::memcpy(value, &bits, 4);
  return true;
}

bool MeshStreamReader::box(MeshBox *value) {
  MeshBox b;
  // Single results can be ignored because a failure sticks; the caller's box changes only if all
  // six floats arrived.
  for (int k = 0; k < 3; k++) f32(&b.pmin[k]);
  for (int k = 0; k < 3; k++) f32(&b.pmax[k]);
  if (ok_) *value = b;
  return ok_;
}

bool MeshStreamReader::seek(uint64_t position) {
  // The range test must precede the signed cast. A successful seek does not clear an earlier
  // failure.
  if (position > uint64_t(INT64_MAX) || stream_->seekSet(int64_t(position)) != 0) ok_ = false;
  return ok_;
}

uint64_t MeshStreamReader::remaining() {
  int64_t size = stream_->getSize();
  int64_t pos = stream_->tell();
  // Returning 0 makes bounds checks such as readBody's refuse any non-empty body; without the last
  // test the subtraction would wrap to a huge count.
  if (size < 0 || pos < 0 || pos > size) return 0;
  return uint64_t(size - pos);
}

bool MeshStreamWriter::bytes(const void *data, uint64_t length) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  while (ok_ && length > 0) {
    uint32_t chunk = length > 0x40000000u ? 0x40000000u : uint32_t(length);
    uint32_t put = 0;
    if (stream_->write(p, chunk, &put) != 0 || put != chunk) ok_ = false;
    p += chunk;
    length -= chunk;
  }
  return ok_;
}

bool MeshStreamWriter::u16(uint16_t value) {
  unsigned char b[2] = {uint8_t(value), uint8_t(value >> 8)};
  return bytes(b, 2);
}

bool MeshStreamWriter::u32(uint32_t value) {
  unsigned char b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return bytes(b, 4);
}

// The low word goes first, matching the reader's u64.
bool MeshStreamWriter::u64(uint64_t value) { return u32(uint32_t(value)) && u32(uint32_t(value >> 32)); }

bool MeshStreamWriter::f32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return u32(bits);
}

bool MeshStreamWriter::box(const MeshBox &value) {
  for (int k = 0; k < 3; k++) f32(value.pmin[k]);
  for (int k = 0; k < 3; k++) f32(value.pmax[k]);
  return ok_;
}

bool MeshStreamWriter::seek(uint64_t position) {
  // Once failed, the writer no longer moves the stream.
  if (ok_ && (position > uint64_t(INT64_MAX) || stream_->seekSet(int64_t(position)) != 0)) ok_ = false;
  return ok_;
}

int64_t MeshStreamWriter::tell() {
  int64_t pos = stream_->tell();
  if (pos < 0) ok_ = false;
  return pos;
}

bool MeshStreamWriter::flush() {
  if (ok_ && stream_->flush() > 0) ok_ = false;
  return ok_;
}

bool readMeshHeader(MeshStreamReader &in, int64_t *indexFieldPos, uint64_t *indexOffset) {
  unsigned char head[7];
  // Four bytes tell the two forms apart. The offset field then starts 4 bytes into the old form,
  // or 7 + 4 = 11 into the newer one, whose header ends at 11 + 8 = 19.
  if (!in.bytes(head, 4)) return false;
  if (std::memcmp(head, "lumo", 4) != 0) {
    uint32_t version;
    if (!in.bytes(head + 4, 3) || std::memcmp(head, kMagic, 7) != 0) return false;
    if (!in.u32(&version) || version > kMeshFileVersion) return false;
  }
  // Taken before the offset is read, since reading moves the stream past the field.
  int64_t pos = in.stream()->tell();
  if (pos < 0) return false;
  if (!in.u64(indexOffset)) return false;
  *indexFieldPos = pos;
  return true;
}

bool writeMeshMagic(MeshStreamWriter &out) {
  out.bytes(kMagic, 7);
  return out.u32(kMeshFileVersion);
}

uint32_t meshChannelChecksum(const MeshChannel &channel, const void *data) {
  // The flags are summed too, so they must be final before this runs; writeVoxel sets the
  // compressed flag first. The data is summed uncompressed.
  uint32_t sum = channel.elementSize + channel.numElements + channel.channelId + channel.depChannelId + channel.flags;
  uint64_t n = channel.dataBytes();
  const unsigned char *p = static_cast<const unsigned char *>(data);
  if (!p) return sum;
  uint64_t words = n / 4;
  for (uint64_t i = 0; i < words; i++) sum += loadU32(p + 4 * i);
  // Tail bytes are added unshifted: 01 00 00 00 02 03 adds 1 + 2 + 3 = 6.
  for (uint64_t i = words * 4; i < n; i++) sum += p[i];
  return sum;
}

} // namespace LUtils
