// VoxelTree: the ray-tracing tree of one voxel, static or motion-blurred,
// owned by the voxel from MeshVoxel::buildTree until the voxel is released.
#pragma once

#include <cstdint>

#include "plugins/geometry/base/meshvoxel/mb_tree.h"
#include "plugins/geometry/base/meshvoxel/sd_tree.h"

namespace LUtils {

// Both trees exist whichever is in use. frameStart and frameEnd are the time
// interval of the voxel's frame; ray times map into it for the moving tree.
class VoxelTree {
public:
  VoxelTree(int moving, float frameStart, float frameEnd)
      : moving(moving), frameStart(frameStart), frameEnd(frameEnd) {}

  // Gives the voxel to the tree in use (the moving tree resets its
  // parameters).
  void setVoxel(const MeshVoxel *voxel);
  // Bytes held by the stores of the tree in use.
  uint64_t memoryUsage() { return moving ? mbtree.memoryUsage() : sdtree.memoryUsage(); }

  int moving;
  float frameStart, frameEnd;
  SDTree sdtree;
  MBTree mbtree;
};

} // namespace LUtils
