// MeshInterface: how the system sees a voxelized mesh (frames, voxel index,
// voxel loading) and the writers of the mesh file every implementation
// inherits; MeshWriteContext carries a multi-frame write.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/geometry/base/meshvoxel/mesh_box.h"
#include "plugins/geometry/base/meshvoxel/mesh_voxel.h"
#include "utils/streams/pstream.h"

namespace LUtils {

// One index entry: where a voxel block starts, its box and its flags.
struct MeshIndexEntry {
  uint64_t blockOffset = 0;
  MeshBox box = MeshBox::empty();
  uint32_t flags = 0;
};

// State of a multi-frame write from beginWrite to endWrite: the frames'
// index entries, the stream (the caller's, not owned) and where the header's
// index offset sits.
struct MeshWriteContext {
  std::vector<std::vector<MeshIndexEntry>> frames;
  PStream *stream = nullptr;
  int64_t indexFieldPos = 0;
  bool failed = false;
};

// Voxel flag: the voxel holds renderable geometry.
constexpr int MESH_VOXEL_RENDERABLE = 0x01;

// The virtual operations keep this order. Index queries take voxel indices
// 0 <= i < getNumVoxels() of the current frame. getVoxel / releaseVoxel may
// be called from any render thread; the writers run on one thread with the
// mesh not in use by a render. Byte counts are 64-bit. Writers return 1 on
// success and 0 when a write, seek, flush, compression or voxel load fails.
class MeshInterface {
public:
  virtual int getNumFrames() { return 1; }
  virtual void setFrame(float time) { (void)time; }
  virtual int getNumVoxels() = 0;
  virtual MeshBox getVoxelBBox(int i) = 0;
  virtual int getVoxelFlags(int i) = 0;
  // The loaded voxel, shared until every getVoxel is matched by a
  // releaseVoxel; *bytes (when given) receives the bytes this call loaded.
  virtual MeshVoxel *getVoxel(int i, uint64_t *bytes) = 0;
  virtual void releaseVoxel(MeshVoxel *voxel, uint64_t *bytes) = 0;
  // The current frame as a complete one-frame file from the stream's
  // position; leaves the stream at the end of the header.
  virtual int writeMesh(PStream *stream);
  // writeMesh into a temporary file beside path, renamed over path on
  // success; on failure the old file stays and the temporary one is removed.
  virtual int saveToFile(const char *path);
  // Union of the current frame's voxel boxes; the empty box without voxels.
  virtual MeshBox getBBox();
  // Starts a multi-frame file at the stream's position, or (append) reads
  // the index of the mesh file the stream holds so that new voxels replace
  // the index, which endWrite writes again in full. Null on failure.
  virtual MeshWriteContext *beginWrite(PStream *stream, int append);
  // Appends a voxel block and its entry to the last frame.
  virtual int writeVoxel(MeshVoxel *voxel, const MeshBox *box, int flags, MeshWriteContext *context);
  virtual int beginFrame(MeshWriteContext *context);
  // Writes the index and a closing zero count and frees the context (also on
  // failure). The stream stays open.
  virtual int endWrite(MeshWriteContext *context);

protected:
  ~MeshInterface() = default;
};

} // namespace LUtils
