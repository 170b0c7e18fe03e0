// MeshChannel: one typed data channel of a mesh voxel, with the channel ids
// and flag bits of the mesh file.
#pragma once

#include <cstdint>

namespace LUtils {

// Channel flag bits as stored in a mesh file; other bits are carried along.
enum MeshChannelFlags : uint32_t {
  MESH_CHANNEL_VERTEX = 0x01,     // elements are three floats
  MESH_CHANNEL_FACE = 0x02,       // elements are three 32-bit vertex indices
  MESH_CHANNEL_COMPRESSED = 0x10, // body stored as a zlib stream
};

// Channel ids the readers interpret.
enum MeshChannelId : uint16_t {
  MESH_CHANNEL_ID_VERTICES = 0,
  MESH_CHANNEL_ID_FACES = 1,
  MESH_CHANNEL_ID_VOXEL_INFO = 3,
  MESH_CHANNEL_ID_NORMALS = 4,
  MESH_CHANNEL_ID_NORMAL_FACES = 5,
  MESH_CHANNEL_ID_FACE_INFO = 6,
  MESH_CHANNEL_ID_VELOCITIES = 7,
  MESH_CHANNEL_ID_MAPPING = 1000, // mapping channel k has id 1000 + k
};

// One channel of a voxel in memory. data is null while the channel holds no
// data (not read, or its body failed); otherwise it holds elementSize *
// numElements bytes allocated with malloc and owned by the voxel.
struct MeshChannel {
  uint32_t elementSize = 0;
  uint32_t numElements = 0;
  uint16_t channelId = 0;
  uint16_t depChannelId = 0;
  uint32_t flags = 0;
  void *data = nullptr;

  // Size of the uncompressed data in bytes, computed in 64 bits.
  uint64_t dataBytes() const { return uint64_t(elementSize) * numElements; }
};

} // namespace LUtils
