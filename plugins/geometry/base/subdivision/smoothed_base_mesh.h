// SmoothedBaseMesh: the triangles of one smoothed-mesh primitive for one
// motion interval, with world-space positions, normals and the edge table that
// groups triangles sharing a hidden edge into quad patches.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/math/transform.h"
#include "utils/math/vector.h"

namespace LUtils {

class MeshInfo;

struct SmoothedBaseFace {
  int vertex[3];      // vertex indices in the mesh's face order
  int edge[3];        // edge k joins vertex k and vertex (k + 1) mod 3
  float edgeSign[3];  // +1 where the mesh data shows edge k, -1 where it hides it
  uint8_t valid = 1;  // 0: the mesh data marks the face's vertex indices bad;
                      // it is in no edge, gets no patch, and its vertex and
                      // edge entries are -1
};

struct SmoothedBaseEdge {
  int vertex[2];     // as the first face that has the edge lists them
  uint8_t visible;   // 1: a patch border; 0: the hidden diagonal of a quad patch
  int faceCount;     // faces that have the edge
  int face[2];       // the first two of them; face[1] only when faceCount >= 2
  int side[2];       // the edge's index k within face[0] and face[1]
};

// Built by the owning primitive at every expand and read, unchanged, by the
// patches on the render threads until the collapse frees it. After a build:
// every valid face's edge indices are valid, a face has at most one hidden
// edge, and a hidden edge has exactly two faces.
class SmoothedBaseMesh {
public:
  int numFaces = 0;
  std::vector<SmoothedBaseFace> faces;
  int numVertices = 0;
  std::vector<Vector> positions;     // world space, interval start
  std::vector<Vector> vertexNormals; // unit, area-weighted
  std::vector<Vector> faceNormals;   // unit
  std::vector<float> faceAreas;      // twice the triangle's area
  int numEdges = 0;
  std::vector<SmoothedBaseEdge> edges; // in order of first appearance

  // Normals, then the edge table and the faces' edge indices from `faces`
  // (vertex and edgeSign filled). allocate: start a fresh table of
  // 3 * numFaces entries; otherwise the present one is reused (grown when short).
  void buildEdges(bool allocate);
  // faceNormals, faceAreas and vertexNormals from positions. A zero-area face
  // gets a non-finite normal and adds nothing to its vertices' normals.
  void computeNormals();
  // Frees every array; the counts stay.
  void release();
  // Bytes held by the allocated arrays other than `faces`.
  uint64_t memorySize() const;
};

// Builds `mesh` from the mesh data of one sample (start, placed by startTm)
// and, for a moving primitive, the positions of the interval end (end placed
// by endTm) into endPositions; a static primitive passes no end and gets
// endPositions emptied. End vertices beyond end's count keep the start
// position. Returns false (and an empty mesh) without start data.
bool buildSmoothedBaseMesh(SmoothedBaseMesh &mesh, std::vector<Vector> &endPositions, MeshInfo *start,
                           const Transform &startTm, MeshInfo *end, const Transform &endTm);

} // namespace LUtils
