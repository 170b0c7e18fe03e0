// UvwFaceGrid: the faces of a mapping channel laid flat in uv space on a grid,
// for finding the mesh face under a uv point.
#pragma once

#include <vector>

#include "utils/math/vector.h"

namespace LUtils {

class MapChannel;

// Built once by one thread, then read by any number. The plane is the uv
// square scaled by 128 with v running downward; w is dropped.
class UvwFaceGrid {
public:
  explicit UvwFaceGrid(const MapChannel &channel);

  // The face under (s, t), where t is 1 - v, with its barycentric weights;
  // otherwise the face of the nearest corner or edge within maxDist (uv
  // units), with weights just inside that corner or edge; otherwise -1 and
  // weights untouched. Mirrored uv faces cover normal ones.
  int findFace(float s, float t, Vector &weights, float maxDist) const;

private:
  struct Face {
    double x[3], y[3];
    bool mirrored;
    int face;
  };
  void cellRange(double lo, double hi, int axis, int &c0, int &c1) const;
  bool hitFace(const Face &f, double px, double py, Vector &w) const;

  std::vector<Face> faces;
  double minX = 0, minY = 0, maxX = -1, maxY = -1;
  int nx = 0, ny = 0;
  double cellW = 1, cellH = 1;
  std::vector<int> cellFirst, cellFaces;
};

} // namespace LUtils
