// VoxelTree and the voxel's build and intersection entry points.
#include "plugins/geometry/base/meshvoxel/voxel_tree.h"

#include <memory>

#include "plugins/geometry/base/meshvoxel/mesh_voxel.h"

namespace LUtils {

// Connects a voxel's channels to its ray-tracing tree. buildTree binds the channel arrays, picks
// the static or the moving tree, adds the faces and builds it; intersectTree later sends rays to
// the tree that was picked. setVoxel must come before the faces are added, since the tree reads
// its triangles through the voxel.
void VoxelTree::setVoxel(const MeshVoxel *voxel) {
  if (moving) mbtree.setVoxel(voxel);
  else sdtree.setVoxel(voxel);
}

void MeshVoxel::bindTreeData() {
  vertexData = static_cast<const float *>(channelData(MESH_CHANNEL_ID_VERTICES, 12, &numVertices));
  faceData = static_cast<const int32_t *>(channelData(MESH_CHANNEL_ID_FACES, 12, &numFaces));
  velocityData = static_cast<const float *>(channelData(MESH_CHANNEL_ID_VELOCITIES, 12, &numVelocities));
  // Faces need vertices to index; without either the tree stays empty.
  if (!vertexData || !faceData) numFaces = 0;
}

uint64_t MeshVoxel::buildTree(ThreadManager *threadManager, int moving, float frameStart, float frameEnd) {
  buildCount++;
  if (tree) return 0;
  bindTreeData();
  // Without velocity data a request for motion blur falls back to the static tree.
  if (!velocityData) moving = 0;
  // Held locally until the build succeeds: a throw frees it and leaves tree null, so a later call
  // can try again.
  auto built = std::make_unique<VoxelTree>(moving ? 1 : 0, frameStart, frameEnd);
  built->setVoxel(this);
  if (built->moving) {
    for (uint32_t i = 0; i < numFaces; i++) built->mbtree.addFace(int(i));
    built->mbtree.threaded = 1;
    built->mbtree.build(nullptr, threadManager);
  } else {
    for (uint32_t i = 0; i < numFaces; i++) built->sdtree.addFace(int(i));
    built->sdtree.threaded = 1;
    built->sdtree.build(nullptr, threadManager);
  }
  tree = built.release();
  return tree->memoryUsage();
}

int MeshVoxel::intersectTree(RayHit &ray, int primitiveId) const {
  if (!tree) return 0;
  if (tree->moving) return tree->mbtree.intersect(ray, primitiveId, tree->frameStart, tree->frameEnd);
  return tree->sdtree.intersect(ray, primitiveId);
}

} // namespace LUtils
