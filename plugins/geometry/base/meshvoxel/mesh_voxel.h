// MeshVoxel: one loaded voxel of a mesh, its channels, its block in the mesh
// file and its ray-tracing tree.
#pragma once

#include <cstdint>

#include "plugins/geometry/base/meshvoxel/mesh_channel.h"
#include "utils/streams/pstream.h"

namespace LUtils {

struct RayHit;
class ThreadManager;
class VoxelTree;

// A voxel owns its channel array, the channels' data (malloc) and its tree.
// Loading, writing and building happen on one thread at a time (the mesh
// reader's cache lock or the writer's caller); once built, intersectTree may
// run on any number of threads at once.
class MeshVoxel {
public:
  MeshVoxel() = default;
  ~MeshVoxel();
  MeshVoxel(const MeshVoxel &) = delete;
  MeshVoxel &operator=(const MeshVoxel &) = delete;

  // The channel with this id, or null. A binary search once the array is
  // sorted by id, else a linear one.
  MeshChannel *getChannel(int channelId);
  const MeshChannel *getChannel(int channelId) const;
  // The channel's data when the channel exists, holds data and has elements
  // of elementSize bytes; else null.
  const void *channelData(int channelId, uint32_t elementSize, uint32_t *numElements) const;

  // Appends a channel holding a copy of numElements * elementSize bytes of
  // data (null: zero bytes); the array is no longer marked sorted. Null when
  // memory runs out.
  MeshChannel *addChannel(uint16_t channelId, uint16_t depChannelId, uint32_t flags, uint32_t elementSize,
                          uint32_t numElements, const void *data);

  // Reads one voxel block at the stream's position (the voxel must be empty).
  // A body that cannot be read, inflated to its exact size, or that fails its
  // checksum leaves that channel and the later ones without data. Sorts the
  // channels by id and, when |fraction| > 1e-6 and both the vertex and a
  // long enough velocity channel hold data, moves every vertex by fraction
  // times its velocity. 1 when the whole block was read and verified.
  int readVoxel(PStream *stream, float fraction);
  // Writes the voxel as one block at the stream's position; marks every
  // channel compressed first. 0 when a write or a compression fails, or a
  // channel with elements holds no data.
  int writeVoxel(PStream *stream);

  // Bytes the voxel occupies: the voxel and its channel records, the data of
  // the channels that hold data, and its tree.
  uint64_t memoryBytes() const;
  // Frees channels, data and tree; the voxel is empty again (index and frame
  // stay).
  void freeData();

  // Builds the tree once (further calls only count) and returns its bytes, 0
  // when a tree already existed. moving selects the motion-blur tree when
  // the voxel also has velocities; frameStart and frameEnd are the frame's
  // time interval. Throws the pool's C-string allocation failure, leaving
  // the voxel without a tree.
  uint64_t buildTree(ThreadManager *threadManager, int moving, float frameStart, float frameEnd);
  // Nearest hit of the ray with the voxel's faces, nearer than the ray's
  // maximum distance and its current hit: writes hitDist, the weights,
  // faceIndex and faceTag and returns 1; otherwise 0 and the ray untouched.
  int intersectTree(RayHit &ray, int primitiveId) const;
  // Points vertexData, faceData and velocityData (with their counts) at the
  // channels a tree reads: 12-byte elements holding data, else null.
  void bindTreeData();

  int numChannels = 0;
  MeshChannel *channels = nullptr;
  int sorted = 0;
  int index = 0; // index of the voxel within its frame
  int frame = 0; // frame the voxel was loaded in
  VoxelTree *tree = nullptr;
  int buildCount = 0;
  // Filled by buildTree: the vertex, face and velocity data that the tree
  // reads, with their element counts.
  const float *vertexData = nullptr;
  const int32_t *faceData = nullptr;
  const float *velocityData = nullptr;
  uint32_t numVertices = 0;
  uint32_t numFaces = 0;
  uint32_t numVelocities = 0;
};

} // namespace LUtils
