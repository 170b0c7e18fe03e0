// DefMeshFile: the mesh file reader with its voxel cache; MeshFileFrame: the
// index of one frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/geometry/base/meshvoxel/mesh_file.h"
#include "utils/streams/file_stream.h"
#include "utils/threads/locks.h"

// The reader lives in the global namespace, beside the LUtils interfaces it
// implements.

// One voxel of the index, with its use count and its loaded voxel.
struct MeshVoxelRecord {
  uint64_t blockOffset = 0;
  LUtils::MeshBox box = LUtils::MeshBox::empty();
  uint32_t flags = 0;
  int useCount = 0;
  LUtils::MeshVoxel voxel;
};

// The voxels of one frame, in index order.
struct MeshFileFrame {
  std::vector<std::unique_ptr<MeshVoxelRecord>> voxels;
};

// Opening reads only the index; a voxel's block is read, inflated and moved
// along its velocities when it is first got, shared by use count, and freed
// by its last release. getVoxel and releaseVoxel run on any render thread
// under the cache lock (taken before any tree lock); open, close and setFrame
// run while no render uses the file.
class DefMeshFile : public LUtils::MeshFile {
public:
  DefMeshFile() = default;
  virtual ~DefMeshFile();
  DefMeshFile(const DefMeshFile &) = delete;
  DefMeshFile &operator=(const DefMeshFile &) = delete;

  int getNumFrames() override { return int(frames.size()); }
  // Frame floor(t mod n) and the fraction past it; a negative time counts
  // back from the last frame.
  void setFrame(float time) override;
  int getNumVoxels() override;
  LUtils::MeshBox getVoxelBBox(int i) override;
  int getVoxelFlags(int i) override;
  LUtils::MeshVoxel *getVoxel(int i, uint64_t *bytes) override;
  // Counts down the voxel's record in the frame it was loaded in.
  void releaseVoxel(LUtils::MeshVoxel *voxel, uint64_t *bytes) override;
  int open(const char *path) override;
  int close() override;

  // Reads the header and index from a stream that the caller owns and keeps
  // open until close(); voxel blocks are then read from it. As open().
  int openStream(LUtils::PStream *stream);

  int currentFrame() const { return frame; }
  float frameFraction() const { return fraction; }

private:
  int readIndex();

  std::vector<std::unique_ptr<MeshFileFrame>> frames;
  LUtils::PFileStream file;
  LUtils::PStream *stream = nullptr;
  LUtils::SpinCriticalSection cacheLock;
  int frame = 0;
  float fraction = 0.0f;
};

// A new reader, to be deleted with delete (which closes it).
DefMeshFile *newDefMeshFile();
