// MeshEdgeData: the edges of a triangle mesh with the faces on each side, the
// edges at each vertex and which edges are smooth, for rounded-edge normals.
#pragma once

#include <vector>

#include "utils/math/vector.h"

namespace LUtils {

// Edge k of a face joins its corners k and (k + 1) mod 3.
struct MeshEdge {
  int start, end;   // as met in face0
  int face0, face1; // face1 -1 when none
  int edge0, edge1; // the edge's number within each face, -1 when none
  int opposite0, opposite1;
  int faceCount; // 1 or 2
};

// Built once per load from the faces whose vertex indices are valid; faces
// without are left out (their edge numbers are -1).
struct MeshEdgeData {
  std::vector<MeshEdge> edges;
  std::vector<int> faceEdges;   // three edge numbers per face
  std::vector<int> vertexFirst; // per vertex, start in vertexEdges; one more entry at the end
  std::vector<int> vertexEdges; // the edges at each vertex, in increasing number (a
                                // degenerate edge twice at its one vertex)
  std::vector<unsigned char> smoothBits;

  bool isSmooth(int e) const { return (smoothBits[size_t(e) / 8] >> (e % 8)) & 1; }
};

// faceOk(f) tells whether face f's vertex indices are valid; normalOf(f, v)
// is the normalized stored normal of face f at vertex v, or zero without one.
template <class FaceOk, class NormalOf>
void buildMeshEdges(MeshEdgeData &out, const int *faces, int numFaces, int numVerts, FaceOk faceOk, NormalOf normalOf);

} // namespace LUtils

#include "plugins/geometry/base/mesh_edges_impl.h"
