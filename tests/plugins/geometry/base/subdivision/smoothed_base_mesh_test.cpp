// The smoothed base mesh: edge table and quad pairing over the mesh data
// holder's faces and edge visibility, normals, transforms and memory count.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/geometry/base/subdivision/subdivision_fixtures.h"

using namespace LUtils;
using namespace subdivtest;

namespace {

// Finds an edge by its two vertices in either direction. The pointer refers into the mesh's edge
// array and is valid only as long as that is.
const SmoothedBaseEdge *findEdge(const SmoothedBaseMesh &m, int a, int b) {
  for (int e = 0; e < m.numEdges; e++) {
    const SmoothedBaseEdge &edge = m.edges[size_t(e)];
    if ((edge.vertex[0] == a && edge.vertex[1] == b) || (edge.vertex[0] == b && edge.vertex[1] == a)) return &edge;
  }
  return nullptr;
}

std::vector<Vector> squareVerts() {
  return {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0), Vector(0.5f, -1, 0.3f)};
}

// Four triangles in a row, the first hiding two edges, the second two, the
// third one.
MeshSource strip() {
  // Bit k of a face's visibility shows the edge from corner k to corner k + 1. Face 1 is (1, 3, 2)
  // with value 1, so it hides 3-2 and 2-1; face 2 is (2, 3, 4) with value 6 and hides only 2-3.
  return {{Vector(0, 0, 0), Vector(1, 0, 0), Vector(0.5f, 1, 0), Vector(1.5f, 1, 0), Vector(1, 2, 0), Vector(2, 2, 0)},
          {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4},
          {1, 1, 6, 7}};
}

} // namespace

TEST(SmoothedBaseMesh, EdgeVisibilityAndQuadPairing) {
  struct Case {
    const char *what;
    MeshSource src;
    int a, b; // the edge looked at
    // visible is the state after pairing, not the input bit. An edge stays hidden only if exactly
    // two faces share it, both hide it, and neither is shown whole for hiding more than one edge.
    int visible, faceCount, face0, face1;
  } cases[] = {
      {"both faces hide the shared edge", {squareVerts(), {0, 1, 2, 2, 3, 0}, {3, 3}}, 0, 2, 0, 2, 0, 1},
      {"hidden in one face only", {squareVerts(), {0, 1, 2, 2, 3, 0}, {3, 7}}, 0, 2, 1, 2, 0, 1},
      {"a face with two hidden edges",
       {{Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1, 0), Vector(1, 2, 0), Vector(0, 1, 0)},
        {0, 1, 2, 0, 2, 3, 0, 3, 4},
        {3, 2, 6}},
       0, 2, 1, 2, 0, 1},
      {"its other hidden edge", {{Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1, 0), Vector(1, 2, 0), Vector(0, 1, 0)},
                                 {0, 1, 2, 0, 2, 3, 0, 3, 4},
                                 {3, 2, 6}},
       0, 3, 1, 2, 1, 2},
      {"a hidden border edge", {squareVerts(), {0, 1, 2}, {6}}, 0, 1, 1, 1, 0, -1},
      {"an edge of three faces, hidden in all (first two recorded)",
       {squareVerts(), {0, 1, 2, 1, 0, 3, 0, 1, 4}, {6, 6, 6}},
       0, 1, 1, 3, 0, 1},
      // Face 0 hides two edges and shows all three before face 1 is looked
      // at, which then hides only the edge it shares with face 2.
      {"in face order: the quad after a face shown whole", strip(), 2, 3, 0, 2, 1, 2},
      {"in face order: the face shown whole", strip(), 1, 2, 1, 2, 0, 1},
      {"beside a face with a bad vertex index", {squareVerts(), {0, 1, 2, 2, 9, 0}, {3, 3}}, 0, 2, 1, 1, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SmoothedBaseMesh m = buildMesh(c.src);
    const SmoothedBaseEdge *e = findEdge(m, c.a, c.b);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->visible, c.visible);
    EXPECT_EQ(e->faceCount, c.faceCount);
    EXPECT_EQ(e->face[0], c.face0);
    // An edge with a single face has no second entry to compare; the table's -1 only fills the
    // column.
    if (c.faceCount >= 2) {
      EXPECT_EQ(e->face[1], c.face1);
    }
    for (const SmoothedBaseFace &f : m.faces) {
      // An invalid face has -1 for its edges, which must not be used as an index.
      if (!f.valid) continue;
      int hidden = 0;
      for (int k = 0; k < 3; k++) {
        const SmoothedBaseEdge &fe = m.edges[size_t(f.edge[k])];
        EXPECT_TRUE(fe.vertex[0] == f.vertex[k] || fe.vertex[1] == f.vertex[k]);
        if (!fe.visible) {
          hidden++;
          EXPECT_EQ(fe.faceCount, 2);
        }
      }
      // At most one hidden edge per face means that no triangle belongs to two quads.
      EXPECT_LE(hidden, 1);
    }
  }
}

TEST(SmoothedBaseMesh, HiddenDiagonalRecordsBothFacesAndSides) {
  SmoothedBaseMesh m = buildMesh({squareVerts(), {0, 1, 2, 2, 3, 0}, {3, 3}});
  const SmoothedBaseEdge *e = findEdge(m, 0, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->vertex[0], 2); // as face 0 lists it
  EXPECT_EQ(e->vertex[1], 0);
  // side is the edge's position within each of its faces: 2-0 is the third edge of face 0, and 0-2
  // the third of face 1.
  EXPECT_EQ(e->side[0], 2);
  EXPECT_EQ(e->side[1], 2);
  EXPECT_EQ(m.numEdges, 5);
  // The sign is not relative to edge.vertex, which also runs from 2 to 0. It is -1 here, where the
  // face goes from vertex 2 down to 0, and 1 where it goes from 0 up to 1.
  EXPECT_EQ(m.faces[0].edgeSign[2], -1.0f);
  EXPECT_EQ(m.faces[0].edgeSign[0], 1.0f);
}

TEST(SmoothedBaseMesh, InvalidFaceStaysOutOfTheEdgeTable) {
  // Index 9 is out of range for five vertices, so the middle face is the invalid one.
  SmoothedBaseMesh m = buildMesh({squareVerts(), {0, 1, 2, 2, 9, 0, 2, 3, 0}, {7, 7, 7}});
  ASSERT_EQ(m.numFaces, 3);
  EXPECT_EQ(m.faces[1].valid, 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(m.faces[1].vertex[k], -1);
    EXPECT_EQ(m.faces[1].edge[k], -1);
  }
  EXPECT_EQ(m.faceAreas[1], 0.0f);
  // Faces 0 and 2 still meet across (0, 2); the bad face adds no edge.
  EXPECT_EQ(findEdge(m, 0, 2)->faceCount, 2);
  // Two valid triangles sharing one edge have 3 + 3 - 1 = 5 edges.
  EXPECT_EQ(m.numEdges, 5);
  CornerRing rings[3];
  int gaps[3];
  EXPECT_FALSE(gatherCornerRings(m, 1, rings, gaps));
}

TEST(SmoothedBaseMesh, NormalsAndAreas) {
  MeshSource src{{Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 3, 0), Vector(4, 0, 0)}, {0, 1, 2, 0, 1, 3}, {}};
  SmoothedBaseMesh m = buildMesh(src);
  // faceAreas holds the length of the cross product, twice the triangle's area: legs of 2 and 3
  // give 6, not 3.
  EXPECT_FLOAT_EQ(m.faceAreas[0], 6.0f);
  EXPECT_FLOAT_EQ(m.faceNormals[0].z, 1.0f);
  EXPECT_EQ(m.faceAreas[1], 0.0f);
  // The corners of face 1 lie on one line, so its normal is not finite. Code that reads normals
  // has to allow for this, here and for vertices without a usable face.
  EXPECT_FALSE(std::isfinite(m.faceNormals[1].x));
  // The degenerate face adds nothing: vertex 0 keeps the good face's normal,
  // vertex 3, in no other face, has none.
  EXPECT_FLOAT_EQ(m.vertexNormals[0].z, 1.0f);
  EXPECT_FLOAT_EQ(m.vertexNormals[2].z, 1.0f);
  EXPECT_FALSE(std::isfinite(m.vertexNormals[3].x));

  // Area-weighted: a vertex between a large and a small face.
  MeshSource bent{{Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 4, 0), Vector(0, 0, 1)}, {0, 1, 2, 1, 0, 3}, {}};
  SmoothedBaseMesh b = buildMesh(bent);
  // The cross products are (0, 0, 4) for the large face and (0, 1, 0) for the small one, so the
  // normal is (0, 1, 4) / sqrt(17), about (0, 0.243, 0.970).
  Vector expect = normalize(Vector(0, 0, 4) + Vector(0, 1, 0));
  EXPECT_NEAR(b.vertexNormals[0].y, expect.y, 1e-6f);
  EXPECT_NEAR(b.vertexNormals[0].z, expect.z, 1e-6f);
}

TEST(SmoothedBaseMesh, PositionsThroughEachSamplesTransform) {
  MeshSource start{squareVerts(), {0, 1, 2, 2, 3, 0}, {}};
  MeshSource end = start;
  end.verts.resize(3); // fewer vertices than the start sample
  for (Vector &v : end.verts) v += Vector(0, 0, 1);
  LoadedMesh s(start), e(end);
  Transform t0(Matrix(Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)), Vector(1, 0, 0));
  Transform t1(1);
  t1.offs = Vector(0, 5, 0);
  SmoothedBaseMesh m;
  std::vector<Vector> endPos;
  ASSERT_TRUE(buildSmoothedBaseMesh(m, endPos, s.info.get(), t0, e.info.get(), t1));
  ASSERT_EQ(endPos.size(), start.verts.size());
  for (size_t v = 0; v < start.verts.size(); v++) {
    Vector p0 = start.verts[v] * 2.0f + Vector(1, 0, 0);
    EXPECT_EQ(m.positions[v], p0);
    // Vertices missing from the end sample keep their start position under the start transform,
    // not the end one: vertex 3 stays at (1, 2, 0), while vertex 1 moves to (1, 5, 1).
    EXPECT_EQ(endPos[v], v < 3 ? end.verts[v] + Vector(0, 5, 0) : p0) << v;
  }
  // Without an end sample the build still succeeds, and it clears the positions left by the
  // previous call.
  ASSERT_TRUE(buildSmoothedBaseMesh(m, endPos, s.info.get(), t0, nullptr, t1));
  EXPECT_TRUE(endPos.empty());
  // Without a start sample the build fails and also resets the face count of the mesh built
  // before.
  EXPECT_FALSE(buildSmoothedBaseMesh(m, endPos, nullptr, t0, nullptr, t1));
  EXPECT_EQ(m.numFaces, 0);
}

TEST(SmoothedBaseMesh, MemorySizeCountsEveryArrayButFaces) {
  SmoothedBaseMesh m = buildMesh(icosahedron());
  ASSERT_EQ(m.numEdges, 30);
  // Per vertex this is a position and a normal, per face a normal and a 4-byte area. The edge
  // array counts at its full room of three per face, 60 here, although only 30 edges are in use.
  uint64_t expect = uint64_t(m.numVertices) * sizeof(Vector) * 2 + uint64_t(m.numFaces) * (sizeof(Vector) + 4) +
                    uint64_t(3 * m.numFaces) * sizeof(SmoothedBaseEdge);
  EXPECT_EQ(m.memorySize(), expect);
  m.release();
  EXPECT_EQ(m.memorySize(), 0u);
  EXPECT_TRUE(m.faces.empty());
  // release empties the arrays but keeps the counts, so afterwards numFaces and numVertices no
  // longer bound what may be indexed.
  EXPECT_EQ(m.numFaces, 20);
  EXPECT_EQ(m.numVertices, 12);
}
