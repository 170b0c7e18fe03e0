// MeshVoxel: channel lookup, the voxel block reader and writer, and the
// voxel's memory figure. The tree entry points live in voxel_tree.cpp.
#include "plugins/geometry/base/meshvoxel/mesh_voxel.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plugins/geometry/base/meshvoxel/mesh_stream_io.h"
#include "plugins/geometry/base/meshvoxel/voxel_tree.h"

namespace LUtils {

namespace {

// malloc(0) may give null; a channel without elements still gets a block so
// that "holds data" stays a null test.
void *allocData(uint64_t n) {
  if (n > SIZE_MAX) return nullptr;
  return std::malloc(n ? size_t(n) : 1);
}

// Reads one channel body into a new buffer; null when it cannot be read,
// does not inflate to exactly n bytes, or would need more bytes than the
// stream still holds.
void *readBody(MeshStreamReader &in, const MeshChannel &ch) {
  uint64_t n = ch.dataBytes();
  if (ch.flags & MESH_CHANNEL_COMPRESSED) {
    uint32_t length;
    if (!in.u32(&length)) return nullptr;
    if (length > in.remaining() || n > meshInflateBound(length)) return nullptr;
    void *packed = allocData(length);
    if (!packed) return nullptr;
    void *data = nullptr;
    if (in.bytes(packed, length)) {
      data = allocData(n);
      uLongf size = uLongf(n);
      if (data &&
          (uncompress(static_cast<Bytef *>(data), &size, static_cast<Bytef *>(packed), length) != Z_OK || size != n)) {
        std::free(data);
        data = nullptr;
      }
    }
    std::free(packed);
    return data;
  }
  if (n > in.remaining()) return nullptr;
  void *data = allocData(n);
  if (data && !in.bytes(data, n)) {
    std::free(data);
    data = nullptr;
  }
  return data;
}

} // namespace

MeshVoxel::~MeshVoxel() { freeData(); }

MeshChannel *MeshVoxel::getChannel(int channelId) {
  return const_cast<MeshChannel *>(static_cast<const MeshVoxel *>(this)->getChannel(channelId));
}

const MeshChannel *MeshVoxel::getChannel(int channelId) const {
  if (sorted) {
    int lo = 0, hi = numChannels - 1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      int id = channels[mid].channelId;
      if (id == channelId) return &channels[mid];
      if (id < channelId) lo = mid + 1;
      else hi = mid - 1;
    }
    return nullptr;
  }
  for (int i = 0; i < numChannels; i++)
    if (channels[i].channelId == channelId) return &channels[i];
  return nullptr;
}

const void *MeshVoxel::channelData(int channelId, uint32_t elementSize, uint32_t *numElements) const {
  const MeshChannel *ch = getChannel(channelId);
  if (!ch || !ch->data || ch->elementSize != elementSize) {
    *numElements = 0;
    return nullptr;
  }
  *numElements = ch->numElements;
  return ch->data;
}

MeshChannel *MeshVoxel::addChannel(uint16_t channelId, uint16_t depChannelId, uint32_t flags, uint32_t elementSize,
                                   uint32_t numElements, const void *data) {
  uint64_t n = uint64_t(elementSize) * numElements;
  void *copy = allocData(n);
  if (!copy) return nullptr;
  auto *grown = static_cast<MeshChannel *>(std::realloc(channels, sizeof(MeshChannel) * (numChannels + 1)));
  if (!grown) {
    std::free(copy);
    return nullptr;
  }
  channels = grown;
  if (data && n) std::memcpy(copy, data, size_t(n));
  MeshChannel *ch = &channels[numChannels++];
  *ch = MeshChannel();
  ch->elementSize = elementSize;
  ch->numElements = numElements;
  ch->channelId = channelId;
  ch->depChannelId = depChannelId;
  ch->flags = flags;
  ch->data = copy;
  sorted = 0;
  return ch;
}

int MeshVoxel::readVoxel(PStream *stream, float fraction) {
  MeshStreamReader in(stream);
  uint32_t count;
  // Each channel takes at least its 16-byte header and 4-byte checksum.
  if (!in.u32(&count) || count > in.remaining() / 20) return 0;
  auto *list = static_cast<MeshChannel *>(std::calloc(count ? count : 1, sizeof(MeshChannel)));
  if (!list) return 0;
  for (uint32_t i = 0; i < count; i++) {
    MeshChannel &ch = list[i];
    in.u32(&ch.elementSize);
    in.u32(&ch.numElements);
    in.u16(&ch.channelId);
    in.u16(&ch.depChannelId);
    in.u32(&ch.flags);
    ch.data = nullptr;
  }
  if (!in.ok()) {
    std::free(list);
    return 0;
  }
  channels = list;
  numChannels = int(count);
  bool whole = true;
  uint32_t good = 0;
  for (; good < count; good++) {
    list[good].data = readBody(in, list[good]);
    if (!list[good].data) {
      whole = false;
      break;
    }
  }
  // A checksum that is missing or differs fails its channel like a bad body.
  // After a failed body the stream no longer stands at the checksums, so the
  // channels before it are kept as read.
  if (whole) {
    for (uint32_t i = 0; i < count; i++) {
      uint32_t stored = 0;
      bool have = in.u32(&stored);
      if (i < good && (!have || stored != meshChannelChecksum(list[i], list[i].data))) {
        whole = false;
        good = i;
      }
    }
  }
  for (uint32_t i = good; i < count; i++) {
    std::free(list[i].data);
    list[i].data = nullptr;
  }
  std::stable_sort(list, list + count,
                   [](const MeshChannel &a, const MeshChannel &b) { return a.channelId < b.channelId; });
  sorted = 1;
  if (std::fabs(fraction) > 1e-6f) {
    uint32_t nv, nm;
    auto *p = static_cast<float *>(const_cast<void *>(channelData(MESH_CHANNEL_ID_VERTICES, 12, &nv)));
    auto *m = static_cast<const float *>(channelData(MESH_CHANNEL_ID_VELOCITIES, 12, &nm));
    // A velocity channel shorter than the vertex channel leaves the vertices.
    if (p && m && nm >= nv)
      for (uint64_t i = 0; i < uint64_t(nv) * 3; i++) p[i] += fraction * m[i];
  }
  return whole && in.ok() ? 1 : 0;
}

int MeshVoxel::writeVoxel(PStream *stream) {
  MeshStreamWriter out(stream);
  out.u32(uint32_t(numChannels));
  for (int i = 0; i < numChannels; i++) {
    MeshChannel &ch = channels[i];
    ch.flags |= MESH_CHANNEL_COMPRESSED;
    out.u32(ch.elementSize);
    out.u32(ch.numElements);
    out.u16(ch.channelId);
    out.u16(ch.depChannelId);
    out.u32(ch.flags);
  }
  for (int i = 0; i < numChannels && out.ok(); i++) {
    const MeshChannel &ch = channels[i];
    uint64_t n = ch.dataBytes();
    uint64_t bound = meshCompressBound(n);
    if ((!ch.data && n) || bound > 0xFFFFFFFFu) return 0;
    void *packed = allocData(bound);
    if (!packed) return 0;
    uLongf length = uLongf(bound);
    const Bytef *src = ch.data ? static_cast<const Bytef *>(ch.data) : reinterpret_cast<const Bytef *>("");
    int rc = compress2(static_cast<Bytef *>(packed), &length, src, uLong(n), Z_DEFAULT_COMPRESSION);
    if (rc == Z_OK) {
      out.u32(uint32_t(length));
      out.bytes(packed, length);
    }
    std::free(packed);
    // The header already says compressed: without its body the file is lost.
    if (rc != Z_OK) return 0;
  }
  for (int i = 0; i < numChannels; i++) out.u32(meshChannelChecksum(channels[i], channels[i].data));
  return out.ok() ? 1 : 0;
}

uint64_t MeshVoxel::memoryBytes() const {
  uint64_t bytes = sizeof(MeshVoxel);
  for (int i = 0; i < numChannels; i++) {
    bytes += sizeof(MeshChannel);
    if (channels[i].data) bytes += channels[i].dataBytes();
  }
  if (tree) bytes += tree->memoryUsage();
  return bytes;
}

void MeshVoxel::freeData() {
  delete tree;
  tree = nullptr;
  buildCount = 0;
  for (int i = 0; i < numChannels; i++) std::free(channels[i].data);
  std::free(channels);
  channels = nullptr;
  numChannels = 0;
  sorted = 0;
  vertexData = nullptr;
  faceData = nullptr;
  velocityData = nullptr;
  numVertices = numFaces = numVelocities = 0;
}

} // namespace LUtils
