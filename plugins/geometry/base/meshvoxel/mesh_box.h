// MeshBox: the six-float voxel box of the mesh file and interface.
#pragma once

namespace LUtils {

// Minimum x, y, z, then maximum x, y, z, in object units. The empty box has
// every minimum at 1e20 and every maximum at -1e20.
struct MeshBox {
  float pmin[3];
  float pmax[3];

  void makeEmpty() {
    for (int k = 0; k < 3; k++) {
      pmin[k] = 1e20f;
      pmax[k] = -1e20f;
    }
  }
  void add(const MeshBox &b) {
    for (int k = 0; k < 3; k++) {
      if (b.pmin[k] < pmin[k]) pmin[k] = b.pmin[k];
      if (b.pmax[k] > pmax[k]) pmax[k] = b.pmax[k];
    }
  }
  static MeshBox empty() {
    MeshBox b;
    b.makeEmpty();
    return b;
  }
};

} // namespace LUtils
