// MapChannel: one mapping channel of a static mesh, its uvw vertices and its
// faces as read from the mesh parameters.
#pragma once

#include <memory>

#include "utils/containers/ref_list.h"
#include "utils/math/vector.h"
#include "utils/threads/locks.h"

namespace LUtils {

// Filled by the mesh data holder's load on one thread; read by render threads
// afterwards. Holds a lock for its lazily built data, so channels are never
// copied or moved: the holder sizes its channel array once per load.
class MapChannel {
public:
  MapChannel() = default;
  MapChannel(const MapChannel &) = delete;
  MapChannel &operator=(const MapChannel &) = delete;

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
    faceValid.reset();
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
  std::unique_ptr<unsigned char[]> faceValid;
  CriticalSection lock;
};

} // namespace LUtils
