// MapChannel: one mapping channel of a static mesh, its uvw vertices and its
// faces as read from the mesh parameters.
#pragma once

#include <atomic>
#include <memory>

#include "utils/containers/ref_list.h"
#include "utils/math/math.h"
#include "utils/memory/large_blocks.h"
#include "utils/threads/locks.h"

namespace LUtils {

class MeshInfo;
class UvwFaceTree;

// The derivative matrix of uvw over object space on one face: its columns are
// duvw/dx, duvw/dy, duvw/dz. Zero, with degenerate set, when the face has no
// area (a NaN area does not count as none).
Matrix faceDerivMatrix(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &u0, const Vector &u1,
                       const Vector &u2, bool *degenerate = nullptr);

namespace mesh {

// Filled by the mesh data holder's load on one thread; read by render threads
// afterwards. Holds a lock for its lazily built data, so channels are never
// copied or moved: the holder sizes its channel array once per load.
class MapChannel {
public:
  MapChannel() = default;
  ~MapChannel() { releaseArrays(); }
  MapChannel(const MapChannel &) = delete;
  MapChannel &operator=(const MapChannel &) = delete;

  // The averaged derivative matrix of every uvw vertex over the valid faces
  // of mesh; built once on first use (any thread), with smooth set only.
  const Matrix *getSmoothDerivs(MeshInfo *mesh);
  // uvw (offs) and its derivatives (m) at weights bary of face f of mesh;
  // all zero for a face without a valid uvw face or mesh face.
  void getUVWAndDerivs(int face, const Vector &bary, Transform &result, MeshInfo *mesh);
  // The mesh face under uv point (uvw.x, uvw.y), where y is 1 - v, with its
  // weights, or the face of the nearest corner or edge within maxDist; -1
  // when there is none. Builds the channel's uv grid on first use.
  int findFace(const Vector &uvw, Vector &weights, float maxDist);
  // Frees the lazily built data.
  void releaseArrays();

  // Back to the state of a channel that was not given: id -1, no data.
  void reset() {
    id = -1;
    numVerts = 0;
    numFaces = 0;
    vertsList.freeMem();
    facesList.freeMem();
    verts = nullptr;
    faces = nullptr;
    smooth = 0;
    faceValid.release();
    releaseArrays();
  }

  // Whether face f has a uvw face whose three indices name uvw vertices; a
  // face beyond the channel's face count has none.
  bool isFaceValid(int f) const { return f >= 0 && f < numFaces && faceValid && faceValid[size_t(f)]; }

  int id = -1;
  int numVerts = 0;
  int numFaces = 0;
  VectorRefList vertsList;
  IntRefList facesList;
  Vector *verts = nullptr;
  int *faces = nullptr;
  int smooth = 0;
  LargeArray<unsigned char> faceValid;
  std::atomic<Matrix *> smoothDerivs{nullptr};
  std::atomic<UvwFaceTree *> faceTree{nullptr};
  CriticalSection lock;
};

} // namespace mesh
} // namespace LUtils
