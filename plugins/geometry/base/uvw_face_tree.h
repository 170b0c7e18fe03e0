// UvwFaceTree: the faces of a mapping channel laid flat in uv space in a
// static ray-tracing tree, for finding the mesh face under a uv point.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/geometry/base/meshvoxel/sd_tree.h"
#include "utils/math/vector.h"

namespace LUtils {

namespace mesh {
class MapChannel;
}

// Built once by one thread (the channel's first lookup), then read by any
// number. The plane is the uv square scaled by 128 with v running downward;
// w is dropped. Mirrored uv faces lie 1/256 in front of the others, so they
// cover them. The tree holds copies of the corners.
class UvwFaceTree {
public:
  explicit UvwFaceTree(const mesh::MapChannel &channel);
  UvwFaceTree(const UvwFaceTree &) = delete;
  UvwFaceTree &operator=(const UvwFaceTree &) = delete;

  // The face under (s, t), where t is 1 - v, with its barycentric weights;
  // otherwise the face of the nearest corner or edge within maxDist (uv
  // units), with weights just inside that corner or edge; otherwise -1 and
  // weights untouched.
  int findFace(float s, float t, Vector &weights, float maxDist) const;

private:
  struct Nearest;
  int castRay(double px, double py, Vector &weights) const;
  void nearestIn(const SDTreeNode *node, Nearest &n) const;

  // Corners (9 floats a face), their indices, and the mesh face of each.
  std::vector<float> corners;
  std::vector<int32_t> cornerIndex;
  std::vector<int> meshFace;
  SDTree tree{20000};
};

} // namespace LUtils
