// PrimitiveMeshData: the working triangle mesh of the plane and sphere
// plug-ins: a subdivided rectangle or a latitude-longitude sphere with face
// and vertex normals, copied into the list parameters of a static mesh.
#pragma once

#include <memory>
#include <vector>

#include "utils/math/math.h"
#include "utils/memory/large_blocks.h"

namespace LUtils {

class DefIntListParam;
class DefVectorListParam;
class ThreadManager;
struct MapChannel;

// Single precision throughout except where a step says otherwise. Vertices at
// one position (the sphere's seam and poles) stay separate. Short-lived: one
// thread builds, converts and clears it; with a thread manager set, the steps
// over vertices and faces run on its workers, each item computed as on one
// thread (sums over faces keep the face order), so the mesh is the same.
class PrimitiveMeshData {
public:
  // Null or below 2 threads: everything on the calling thread.
  void setThreads(ThreadManager *manager, int threads) {
    threadManager = manager;
    threadCount = threads;
  }

  struct Face {
    int v[3];
  };

  // Counts below 1, or counts whose vertex or face-index totals do not fit an
  // int, build nothing and answer false (the mesh is then empty).
  bool buildPlane(float length, float width, int subdivsX, int subdivsY);
  bool buildSphere(float radius, int subdivs);
  // Face normals, cross lengths and vertex normals of the current mesh. A face
  // of no area has a zero normal; a vertex on no face (or only on such faces)
  // a zero normal.
  void computeNormals();
  // Removes the faces whose cross length is below threshold, each replaced
  // by the current last face; a NaN length stays.
  void removeDegenerateFaces(float threshold);
  void fillMeshParams(DefVectorListParam &vertices, DefIntListParam &faces, DefVectorListParam &normals) const;
  void clear();

  int numFaces = 0;
  int numVertices = 0;
  LargeArray<Face> faces;
  LargeArray<Vector> vertices;
  LargeArray<Vector> vertexNormals;
  LargeArray<Vector> faceNormals;
  LargeArray<float> crossLengths;

private:
  ThreadManager *threadManager = nullptr;
  int threadCount = 1;

  // body(begin, end) over chunks of [0, count) on the set threads.
  template <class F> void eachChunk(size_t count, size_t grain, F &&body) const;
  bool allocate(long long vertexCount, long long faceCount);
  void computeCrossLengths();
  // The same, and into (*below)[c] the faces of the parallel steps' chunk c
  // whose cross length is below threshold, in order.
  void crossLengthsFinding(float threshold, std::vector<std::vector<int>> *below);
  // Vertex normals from the current face normals and cross lengths.
  void sumVertexNormals();
  // Makes them unit (a zero sum stays zero); makeUnit does vertices
  // [first, last) on the calling thread.
  void normalizeVertexNormals();
  void makeUnit(size_t first, size_t last);
};

// The uvw table of channel from a list parameter read at time 0: the plane's
// vertices scaled into the unit square over their box (0 across an axis of no
// extent), or the sphere's normals as (asin(x)/pi + 0.5, asin(z)/pi + 0.5, 0).
// The sphere's table is computed on up to `threads` workers of manager (null:
// on the calling thread), to the same values.
void makePlaneUVW(DefVectorListParam &vertices, MapChannel &channel);
// asin(x) in extended precision rounded to single precision, x in [-1, 1]
// (NaN gives NaN): the double arcsine rounds the same way unless it lies
// within a far smaller distance of a rounding midpoint than the float step,
// and only then is the extended one taken.
float roundedAsin(float x);
void makeSphereUVW(DefVectorListParam &normals, MapChannel &channel, ThreadManager *manager = nullptr, int threads = 1);

} // namespace LUtils
