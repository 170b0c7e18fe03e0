// DefMeshFile: index reading, frame selection and the shared voxel cache.
#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"

#include <cmath>

#include "plugins/geometry/base/meshvoxel/mesh_stream_io.h"

using namespace LUtils;

// Reads the frame index of a mesh file and lends out its voxels, loading each block on first use.
// Both ways of opening set the stream and then build one record per voxel and frame; setFrame
// picks the frame and fraction that the getters and later loads use. getVoxel and releaseVoxel
// share a use count per record under the cache lock, and its steps from and to zero load and free
// the data.
DefMeshFile *newDefMeshFile() { return new DefMeshFile(); }

DefMeshFile::~DefMeshFile() { close(); }

int DefMeshFile::open(const char *path) {
  if (!path || file.openWithParams(path, GENERIC_READ, FILE_SHARE_READ, 0) != 0) return 0;
  stream = &file;
  return readIndex();
}

int DefMeshFile::openStream(PStream *source) {
  if (!source) return 0;
  stream = source;
  return readIndex();
}

int DefMeshFile::readIndex() {
  MeshStreamReader in(stream);
  in.seek(0);
  int64_t field;
  uint64_t indexOffset;
  if (!readMeshHeader(in, &field, &indexOffset) || !in.seek(indexOffset)) return 0;
  for (;;) {
    uint32_t count;
    // The index may simply stop at the end of the stream; it then counts as good if at least one
    // frame was read.
    if (!in.u32(&count)) {
      frame = 0;
      return frames.empty() ? 0 : 1;
    }
    if (count == 0) {
      frame = 0;
      return 1;
    }
    // A record takes 36 bytes (offset 8, box 24, flags 4), so a count the stream cannot hold is
    // refused before memory is reserved for it.
    if (count > in.remaining() / 36) return 0;
    frames.push_back(std::make_unique<MeshFileFrame>());
    auto &voxels = frames.back()->voxels;
    voxels.reserve(count);
    for (uint32_t j = 0; j < count; j++) {
      auto record = std::make_unique<MeshVoxelRecord>();
      record->voxel.index = int(j);
      record->voxel.frame = int(frames.size()) - 1;
      in.u64(&record->blockOffset);
      in.box(&record->box);
      in.u32(&record->flags);
      if (!in.ok()) return 0;
      voxels.push_back(std::move(record));
    }
  }
}

int DefMeshFile::close() {
  for (auto &f : frames)
    for (auto &r : f->voxels)
      if (r->useCount != 0) r->voxel.freeData();
  frames.clear();
  frame = 0;
  fraction = 0.0f;
  stream = nullptr;
  return file.openCount() > 0 ? file.close() : 0;
}

void DefMeshFile::setFrame(float time) {
  int n = int(frames.size());
  if (n == 0) return;
  float f = float(std::fmod(double(time), double(n)));
  if (!std::isfinite(f)) f = 0.0f;
  int k = int(f);
  // The cast truncates toward zero, so negative times need one step down to reach the floor. With
  // 10 frames, -0.25 gives k = -1 and part 0.75, which ends as frame 9, fraction 0.75.
  if (float(k) > f) k--;
  float part = f - float(k);
  if (k >= n) {
    k -= n;
    part += 1.0f;
  }
  if (k < 0) k += n;
  frame = k;
  fraction = part;
}

int DefMeshFile::getNumVoxels() { return frames.empty() ? 0 : int(frames[size_t(frame)]->voxels.size()); }

MeshBox DefMeshFile::getVoxelBBox(int i) {
  return frames.empty() ? MeshBox::empty() : frames[size_t(frame)]->voxels[size_t(i)]->box;
}

int DefMeshFile::getVoxelFlags(int i) {
  return frames.empty() ? 0 : int(frames[size_t(frame)]->voxels[size_t(i)]->flags);
}

MeshVoxel *DefMeshFile::getVoxel(int i, uint64_t *bytes) {
  if (frames.empty()) return nullptr;
  // The lock is held through the read, so a second user waits for complete data and no other load
  // moves the stream in between.
  cacheLock.enter();
  MeshVoxelRecord &r = *frames[size_t(frame)]->voxels[size_t(i)];
  uint64_t loaded = 0;
  if (r.useCount == 0) {
    r.voxel.frame = frame;
    // A block that fails to read in part is still handed out: the channels
    // that hold no data are absent to every user.
    if (r.blockOffset <= uint64_t(INT64_MAX) && stream->seekSet(int64_t(r.blockOffset)) == 0)
      r.voxel.readVoxel(stream, fraction);
    loaded = r.voxel.memoryBytes();
  }
  r.useCount++;
  cacheLock.leave();
  if (bytes) *bytes = loaded;
  return &r.voxel;
}

void DefMeshFile::releaseVoxel(MeshVoxel *voxel, uint64_t *bytes) {
  uint64_t freed = 0;
  // The frame comes from the voxel itself, since setFrame may have moved on. The cast turns a
  // negative number into a huge one, which the range check rejects.
  if (voxel && size_t(voxel->frame) < frames.size()) {
    cacheLock.enter();
    auto &voxels = frames[size_t(voxel->frame)]->voxels;
    // The address must match as well, so a voxel of another reader with the same indices changes
    // no count here.
    if (size_t(voxel->index) < voxels.size() && &voxels[size_t(voxel->index)]->voxel == voxel) {
      MeshVoxelRecord &r = *voxels[size_t(voxel->index)];
      if (r.useCount > 0 && --r.useCount == 0) {
        freed = r.voxel.memoryBytes();
        r.voxel.freeData();
      }
    }
    cacheLock.leave();
  }
  if (bytes) *bytes = freed;
}
