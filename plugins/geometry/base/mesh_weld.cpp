// Welding of static mesh vertices: the axis sort and the run walk.
#include "plugins/geometry/base/mesh_weld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace LUtils {

void sortByAxis(const Vector *verts, int *idx, int s, int e, int axis) {
  if (s >= e) return;
  // A strict weak order even with NaN coordinates, and a total one through the
  // index, so the survivor of a run of equal coordinates is the lowest index.
  std::sort(idx + s, idx + e + 1, [verts, axis](int a, int b) {
    float ca = verts[a][axis], cb = verts[b][axis];
    bool na = std::isnan(ca), nb = std::isnan(cb);
    if (na != nb) return nb;
    if (!na && ca != cb) return ca < cb;
    return a < b;
  });
}

namespace {

struct WeldWalk {
  const Vector *verts;
  float threshold;
  int *remap;
  bool any = false;
  std::vector<int> idx;

  // End (exclusive) of the run starting at j within [j, e).
  int runEnd(int j, int e, int axis) const {
    float first = verts[idx[j]][axis];
    int k = j + 1;
    while (k < e && verts[idx[k]][axis] - first <= threshold) k++;
    return k;
  }

  void walk(int s, int e, int axis) {
    sortByAxis(verts, idx.data(), s, e - 1, axis);
    for (int j = s; j < e;) {
      int k = runEnd(j, e, axis);
      if (k - j >= 2) {
        if (axis < 2) {
          walk(j, k, axis + 1);
        } else {
          any = true;
          for (int m = j + 1; m < k; m++) remap[idx[m]] = idx[j];
        }
      }
      j = k;
    }
  }
};

} // namespace

bool computeWeldRemap(const Vector *verts, int numVerts, float threshold, int *remap) {
  if (numVerts < 2 || !(threshold >= 0.0f)) return false;
  WeldWalk w{verts, threshold, remap, false, {}};
  w.idx.resize(size_t(numVerts));
  for (int i = 0; i < numVerts; i++) {
    w.idx[size_t(i)] = i;
    remap[i] = i;
  }
  w.walk(0, numVerts, 0);
  return w.any;
}

} // namespace LUtils
