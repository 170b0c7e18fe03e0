// PrimitiveMeshData: the working triangle mesh of the plane and sphere
// plug-ins: a subdivided rectangle or a latitude-longitude sphere with face
// and vertex normals, copied into the list parameters of a static mesh.
#pragma once

#include <memory>

#include "utils/math/math.h"

namespace LUtils {

class DefIntListParam;
class DefVectorListParam;
struct MapChannel;

// Single precision throughout except where a step says otherwise. Vertices at
// one position (the sphere's seam and poles) stay separate. Short-lived: one
// thread builds, converts and clears it.
class PrimitiveMeshData {
public:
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
  std::unique_ptr<Face[]> faces;
  std::unique_ptr<Vector[]> vertices;
  std::unique_ptr<Vector[]> vertexNormals;
  std::unique_ptr<Vector[]> faceNormals;
  std::unique_ptr<float[]> crossLengths;

private:
  bool allocate(long long vertexCount, long long faceCount);
  void computeCrossLengths();
};

// The uvw table of channel from a list parameter read at time 0: the plane's
// vertices scaled into the unit square over their box (0 across an axis of no
// extent), or the sphere's normals as (asin(x)/pi + 0.5, asin(z)/pi + 0.5, 0).
void makePlaneUVW(DefVectorListParam &vertices, MapChannel &channel);
void makeSphereUVW(DefVectorListParam &normals, MapChannel &channel);

} // namespace LUtils
