// PrimitiveMeshData: the plane and sphere tessellations, their normals and
// uvw tables against analytic values, degenerate-face removal and the counts
// that cannot be built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "plugins/geometry/base/primitive_mesh_data.h"
#include "utils/params/list_params.h"
#include "utils/params/map_channel_param.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;

namespace {

// The constructor copies the mesh into the three list parameters, which is the form makePlaneUVW
// and makeSphereUVW read. Faces become a flat list of ints, three to a triangle, so its count is 3
// * numFaces.
struct Params {
  DefVectorListParam vertices{"vertices"};
  DefIntListParam faces{"faces"};
  DefVectorListParam normals{"normals"};
  explicit Params(const PrimitiveMeshData &m) { m.fillMeshParams(vertices, faces, normals); }
};

} // namespace

TEST(PrimitiveMesh, DefaultPlaneGridFacesNormalsAndUvw) {
  PrimitiveMeshData m;
  ASSERT_TRUE(m.buildPlane(1.0f, 1.0f, 8, 8));
  Params p(m);
  // 8 x 8 cells have 9 x 9 = 81 vertices and 8 * 8 * 2 = 128 triangles, hence 384 face indices.
  ASSERT_EQ(p.vertices.getCount(0.0), 81);
  ASSERT_EQ(p.faces.getCount(0.0), 384);
  ASSERT_EQ(p.normals.getCount(0.0), 81);
  // Vertices run row by row from the top: index r * 9 + c, with y falling as r grows. Index 80 is
  // the last column of the last row.
  EXPECT_EQ(p.vertices.getVector(0, 0.0), Vector(-0.5f, 0.5f, 0.0f));
  EXPECT_EQ(p.vertices.getVector(80, 0.0), Vector(0.5f, -0.5f, 0.0f));
  // The first two cells show that the diagonal alternates: cell 0 (corners 0, 1, 9, 10) is cut
  // from 9 to 1, cell 1 (corners 1, 2, 10, 11) from 1 to 11.
  const int first[12] = {0, 9, 1, 1, 9, 10, 1, 10, 11, 1, 11, 2};
  for (int i = 0; i < 12; i++) EXPECT_EQ(p.faces.getInt(i, 0.0), first[i]) << i;
  for (int v = 0; v < 81; v++) EXPECT_EQ(p.normals.getVector(v, 0.0), Vector(0.0f, 0.0f, 1.0f)) << v;

  MapChannel ch;
  makePlaneUVW(p.vertices, ch);
  ASSERT_EQ(ch.verts.count(), 81);
  for (int r = 0; r <= 8; r++)
    for (int c = 0; c <= 8; c++) {
      const Vector uvw = ch.verts[r * 9 + c];
      EXPECT_NEAR(uvw.x, c / 8.0, 1e-6);
      // v falls as the row grows because it follows y: row 0, at y = 0.5, has v = 1 and row 8 has
      // v = 0.
      EXPECT_NEAR(uvw.y, 1.0 - r / 8.0, 1e-6);
      EXPECT_EQ(uvw.z, 0.0f);
    }
}

TEST(PrimitiveMesh, PlaneOfNoAreaHasZeroNormalsAndUvw) {
  PrimitiveMeshData m;
  // A width of 0 is still built, but all its triangles have zero cross products. The normals must
  // come out as exact zeros and not as the NaN of dividing by a zero length.
  ASSERT_TRUE(m.buildPlane(0.0f, 1.0f, 2, 2));
  Params p(m);
  for (int v = 0; v < 9; v++) EXPECT_EQ(p.normals.getVector(v, 0.0), Vector(0.0f, 0.0f, 0.0f));
  MapChannel ch;
  makePlaneUVW(p.vertices, ch);
  for (int v = 0; v < 9; v++) {
    EXPECT_EQ(ch.verts[v].x, 0.0f) << "an axis of no extent maps to 0";
    EXPECT_FALSE(std::isnan(ch.verts[v].y));
  }
}

TEST(PrimitiveMesh, SphereFaceCountsAndPoles) {
  struct Case {
    float radius;
    int subdivs;
    // A full grid has 2 * subdivs * subdivs faces: 128 for 8 and 32 for 4. At radius 0.001, 16 are
    // dropped, one for each of the 8 columns at either pole. With one subdivision both faces lie
    // between the poles and none is left.
    int faces;
  } cases[] = {{1.0f, 8, 128}, {0.001f, 8, 112}, {1.0f, 1, 0}, {2.5f, 4, 32}};
  for (const Case &c : cases) {
    PrimitiveMeshData m;
    ASSERT_TRUE(m.buildSphere(c.radius, c.subdivs));
    EXPECT_EQ(m.numVertices, (c.subdivs + 1) * (c.subdivs + 1));
    EXPECT_EQ(m.numFaces, c.faces) << c.radius << " " << c.subdivs;
    // The tolerance scales with the radius, so the 0.001 sphere is held to the same relative
    // precision as the others.
    for (int v = 0; v < m.numVertices; v++) EXPECT_NEAR(m.vertices[size_t(v)].length(), c.radius, 1e-6 * c.radius) << v;
    for (int k = 0; k < m.numFaces; k++) {
      // Slivers at the poles have a cross length near zero, and their normal's direction is mostly
      // rounding error, so they are left out. Written as a negated test, the condition also skips
      // a NaN length.
      if (!(m.crossLengths[size_t(k)] > 1e-6f * c.radius * c.radius)) continue;
      const PrimitiveMeshData::Face &f = m.faces[size_t(k)];
      // The sum of the corners is three times the centroid. The sphere is centred on the origin,
      // so a positive dot product with it means the normal points outward.
      const Vector centre = m.vertices[size_t(f.v[0])] + m.vertices[size_t(f.v[1])] + m.vertices[size_t(f.v[2])];
      EXPECT_GT(dotf(m.faceNormals[size_t(k)], centre), 0.0f) << "face " << k << " points outward";
    }
  }
  // Seam and pole vertices stay separate.
  PrimitiveMeshData m;
  m.buildSphere(1.0f, 8);
  // Vertices 0 and 8 are the ends of the first row, which collapses to a pole; 9 and 17 are the
  // ends of the next row, where the seam closes. They coincide in space but keep their own
  // indices, so the count stays 9 * 9.
  EXPECT_NEAR(m.vertices[0].x, m.vertices[8].x, 1e-6);
  EXPECT_NEAR(m.vertices[9].y, m.vertices[17].y, 1e-6);
  EXPECT_EQ(m.numVertices, 81);
}

TEST(PrimitiveMesh, TinySphereLeavesTwoPoleVerticesUnusedWithZeroNormalsAndCentreUvw) {
  PrimitiveMeshData m;
  ASSERT_TRUE(m.buildSphere(0.001f, 8));
  std::vector<int> uses(size_t(m.numVertices), 0);
  for (int k = 0; k < m.numFaces; k++)
    for (int j = 0; j < 3; j++) uses[size_t(m.faces[size_t(k)].v[j])]++;
  for (int v = 0; v < m.numVertices; v++) {
    // Each pole is a row of nine coincident vertices, and the eight triangles left there use one
    // each. That leaves out the last vertex of the first row, 8, and the first of the last row, 8
    // * 9 = 72.
    if (v == 8 || v == 72) {
      EXPECT_EQ(uses[size_t(v)], 0) << v;
    } else {
      EXPECT_GT(uses[size_t(v)], 0) << v;
    }
  }
  Params p(m);
  // With no face to sum, the normal stays zero, and a zero normal maps to the middle of the uvw
  // square.
  EXPECT_EQ(p.normals.getVector(8, 0.0), Vector(0.0f, 0.0f, 0.0f));
  MapChannel ch;
  makeSphereUVW(p.normals, ch);
  EXPECT_EQ(ch.verts[8], Vector(0.5f, 0.5f, 0.0f));
  EXPECT_EQ(ch.verts[72], Vector(0.5f, 0.5f, 0.0f));
}

TEST(PrimitiveMesh, SphereUvwFromNormals) {
  DefVectorListParam normals("normals");
  // The last z is the next float above 1, as rounding in a normalisation can give. It lies outside
  // the arcsine's domain, where std::asin returns NaN.
  const Vector n[] = {Vector(0, 0, 1), Vector(0, 0, -1), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1.0000001f)};
  normals.setCount(5);
  for (int i = 0; i < 5; i++) *normals.item(i) = n[i];
  MapChannel ch;
  makeSphereUVW(normals, ch);
  // u comes from the normal's x and v from its z. A component of 1 gives 1, 0 gives 0.5, and a z
  // of -1 gives 0.
  EXPECT_EQ(ch.verts[0], Vector(0.5f, 1.0f, 0.0f));
  EXPECT_EQ(ch.verts[1], Vector(0.5f, 0.0f, 0.0f));
  EXPECT_EQ(ch.verts[2], Vector(1.0f, 0.5f, 0.0f));
  EXPECT_EQ(ch.verts[3], Vector(0.5f, 0.5f, 0.0f)) << "y is not used";
  EXPECT_EQ(ch.verts[4], Vector(0.5f, 1.0f, 0.0f)) << "a component rounded past 1 maps to the pole";
}

// The fast arcsine gives the extended one's float bits, here for every 997th
// float of [-1, 1] and the ends.
TEST(PrimitiveMesh, RoundedAsinIsTheExtendedArcsineInSinglePrecision) {
  std::vector<float> xs = {1.0f, -1.0f};
  // Bit patterns from 0 up to 0x3f800000 are the non-negative floats below 1 in rising order.
  // Stepping through the bits reaches every magnitude, denormals included, with about 1.07 million
  // values, each tried with both signs.
  for (uint32_t bits = 0; bits < 0x3f800000u; bits += 997) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    xs.push_back(x);
    xs.push_back(-x);
  }
  for (float x : xs) {
    const float want = float(std::asin(static_cast<long double>(x))), got = roundedAsin(x);
    // Comparing bytes tells -0 from +0, which == would not, so the sign of a zero result is
    // checked too.
    ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "x = " << x << ": " << got << " for " << want;
  }
  EXPECT_TRUE(std::isnan(roundedAsin(std::numeric_limits<float>::quiet_NaN())));
}

TEST(PrimitiveMesh, DegenerateFacesAreReplacedByTheLastAndNaNStays) {
  PrimitiveMeshData m;
  // A 2 x 1 plane has 3 x 2 vertices and room for four faces, which the lines below overwrite in
  // place.
  ASSERT_TRUE(m.buildPlane(1.0f, 1.0f, 2, 1)); // six vertices, then replaced faces
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Any face using vertex 5 now has a NaN cross length. NaN compares false with every threshold,
  // and the result below requires such a face to be kept.
  m.vertices[5] = Vector(nan, 0.0f, 0.0f);
  m.numFaces = 4;
  m.faces[0] = {{0, 3, 1}}; // good
  m.faces[1] = {{0, 0, 1}}; // degenerate
  m.faces[2] = {{1, 2, 5}}; // NaN
  m.faces[3] = {{1, 4, 2}}; // good
  m.removeDegenerateFaces(1e-12f);
  ASSERT_EQ(m.numFaces, 3);
  // Face 1 is dropped and the last face, 3, takes its place, so the original faces end up in the
  // order 0, 3, 2. The order of the survivors is part of what is tested.
  const int order[3][3] = {{0, 3, 1}, {1, 4, 2}, {1, 2, 5}};
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(m.faces[size_t(k)].v[j], order[k][j]) << k;
}

// Degenerate faces in chunks of the parallel search, at the end (so that a
// degenerate face moves into a degenerate one's place) and at the last
// place: the faces left are those of removing them one by one on a thread.
TEST(PrimitiveMesh, DegenerateFacesFoundOnWorkersAreRemovedInOrder) {
  ThreadManager *tm = newThreadManager();
  struct Case {
    const char *name;
    std::vector<int> degenerate; // face indices; negative: from the end
  };
  const Case cases[] = {
      {"none", {}},
      {"first and last", {0, -1}},
      {"the end's run", {5, 17000, -1, -2, -3, -4}},
      {"every chunk", {3, 16383, 16384, 16385, 30000, 40000, -2}},
      {"the last chunk whole", {-1, -2, -3, -5, -8, -13, -21}},
  };
  for (const Case &c : cases) {
    PrimitiveMeshData m;
    m.setThreads(tm, 4);
    ASSERT_TRUE(m.buildPlane(1.0f, 1.0f, 250, 100)); // 50 000 faces
    const int n = m.numFaces;
    std::vector<bool> flat(size_t(n), false);
    // A negative index counts back from the end: with 50 000 faces, -1 is face 49999.
    for (int k : c.degenerate) flat[size_t(k < 0 ? n + k : k)] = true;
    // Making the third corner equal to the second gives the triangle no area wherever its vertices
    // lie.
    for (int k = 0; k < n; k++)
      if (flat[size_t(k)]) m.faces[size_t(k)].v[2] = m.faces[size_t(k)].v[1];
    // Removal one by one, by the faces' original places.
    std::vector<int> want(static_cast<size_t>(n));
    for (int k = 0; k < n; k++) want[size_t(k)] = k;
    // The original faces are copied first because removal reorders the mesh's own array.
    std::vector<PrimitiveMeshData::Face> original(m.faces.data(), m.faces.data() + n);
    // k does not advance after a replacement, since the face moved in from the end may be
    // degenerate and has to be tested as well. If k is the last place, the entry is simply popped.
    for (size_t k = 0; k < want.size();) {
      if (flat[size_t(want[k])]) {
        want[k] = want.back();
        want.pop_back();
      } else {
        k++;
      }
    }
    m.removeDegenerateFaces(1e-12f);
    ASSERT_EQ(m.numFaces, int(want.size())) << c.name;
    for (size_t k = 0; k < want.size(); k++)
      for (int j = 0; j < 3; j++)
        ASSERT_EQ(m.faces[k].v[j], original[size_t(want[k])].v[j]) << c.name << " face " << k;
  }
  // The meshes were given this manager's pointer and are destroyed inside the loop, so none
  // outlives it.
  deleteThreadManager(tm);
}

// On a thread manager's workers the vertex normals are each vertex's face
// normals times cross lengths summed in face order from zero, then made unit,
// to the bit; also with the faces shuffled, so that most vertices lie on
// faces far apart in the order.
TEST(PrimitiveMesh, VertexNormalsAreTheFaceOrderSums) {
  ThreadManager *tm = newThreadManager();
  for (int shuffled = 0; shuffled < 2; shuffled++) {
    PrimitiveMeshData m;
    m.setThreads(tm, 4);
    ASSERT_TRUE(m.buildSphere(1.3f, 300));
    ASSERT_GT(m.numFaces, 2 * (1 << 16));
    if (shuffled) {
      // The fixed seed makes the shuffled order the same on every run.
      std::mt19937 g(5);
      std::shuffle(m.faces.get(), m.faces.get() + m.numFaces, g);
      // faceNormals and crossLengths are indexed by face, so after the shuffle they no longer
      // match the faces until they are computed again.
      m.computeNormals();
    }
    std::vector<Vector> sum(size_t(m.numVertices), Vector(0.0f, 0.0f, 0.0f));
    for (int k = 0; k < m.numFaces; k++) {
      // The cross length is twice the face's area, so larger faces weigh more. Float addition
      // depends on order, and the bits only match if the faces are summed in the order used here.
      const Vector n = m.faceNormals[size_t(k)] * m.crossLengths[size_t(k)];
      for (int j = 0; j < 3; j++) sum[size_t(m.faces[size_t(k)].v[j])] += n;
    }
    int differ = 0;
    for (int v = 0; v < m.numVertices; v++) {
      const float l = sum[size_t(v)].length();
      const Vector want = l > 0.0f ? sum[size_t(v)] / l : Vector(0.0f, 0.0f, 0.0f);
      // Differences are counted and checked once, so a failure gives one message and not up to 301
      // * 301 = 90 601 of them.
      differ += std::memcmp(&want, &m.vertexNormals[size_t(v)], sizeof(Vector)) != 0;
    }
    EXPECT_EQ(differ, 0) << shuffled;
  }
  deleteThreadManager(tm);
}

// Made on a thread manager's workers, in many chunks, the meshes and the
// sphere's uvw table are the one-thread ones to the bit.
TEST(PrimitiveMesh, MeshesMadeOnWorkersEqualTheOneThreadMeshes) {
  ThreadManager *tm = newThreadManager();
  // Bitwise comparison is stricter than ==: it tells -0 from 0, and it accepts a NaN only where
  // both sides hold the same one.
  auto same = [](const Vector &a, const Vector &b) { return std::memcmp(&a, &b, sizeof(Vector)) == 0; };
  for (int shape = 0; shape < 2; shape++) {
    PrimitiveMeshData one, many;
    // Only this mesh gets the manager; the other is built without one and serves as the reference.
    many.setThreads(tm, 4);
    if (shape == 0) {
      ASSERT_TRUE(one.buildSphere(1.3f, 300));
      ASSERT_TRUE(many.buildSphere(1.3f, 300));
    } else {
      ASSERT_TRUE(one.buildPlane(2.0f, 3.0f, 250, 170));
      ASSERT_TRUE(many.buildPlane(2.0f, 3.0f, 250, 170));
    }
    ASSERT_EQ(one.numFaces, many.numFaces);
    ASSERT_EQ(one.numVertices, many.numVertices);
    int differ = 0;
    for (int k = 0; k < one.numFaces; k++) {
      const size_t f = size_t(k);
      differ += std::memcmp(&one.faces[f], &many.faces[f], sizeof(PrimitiveMeshData::Face)) != 0 ||
                !same(one.faceNormals[f], many.faceNormals[f]) ||
                std::memcmp(&one.crossLengths[f], &many.crossLengths[f], sizeof(float)) != 0;
    }
    for (int v = 0; v < one.numVertices; v++)
      differ += !same(one.vertices[size_t(v)], many.vertices[size_t(v)]) ||
                !same(one.vertexNormals[size_t(v)], many.vertexNormals[size_t(v)]);
    EXPECT_EQ(differ, 0) << shape;
    Params p1(one), pn(many);
    ASSERT_EQ(p1.faces.getCount(0.0), pn.faces.getCount(0.0));
    // differ is not reset after the check above, so a difference found there makes the later
    // checks fail as well.
    for (int i = 0; i < p1.faces.getCount(0.0); i++) differ += p1.faces.getInt(i, 0.0) != pn.faces.getInt(i, 0.0);
    for (int v = 0; v < one.numVertices; v++)
      differ += !same(p1.vertices.getVector(v, 0.0), pn.vertices.getVector(v, 0.0)) ||
                !same(p1.normals.getVector(v, 0.0), pn.normals.getVector(v, 0.0));
    EXPECT_EQ(differ, 0) << shape;
    if (shape == 0) {
      MapChannel c1, cn;
      makeSphereUVW(p1.normals, c1);
      makeSphereUVW(pn.normals, cn, tm, 4);
      ASSERT_EQ(c1.verts.count(), one.numVertices);
      ASSERT_EQ(cn.verts.count(), one.numVertices);
      for (int v = 0; v < one.numVertices; v++) differ += !same(c1.verts[v], cn.verts[v]);
      EXPECT_EQ(differ, 0);
    }
  }
  deleteThreadManager(tm);
}

TEST(PrimitiveMesh, CountsThatCannotBeBuiltBuildNothing) {
  struct Case {
    bool sphere;
    // For a sphere a is the subdivision count and b is unused.
    int a, b;
  } cases[] = {{false, 0, 8}, {false, 8, 0}, {false, -1, 8},   {false, 50000, 50000}, {false, 2147483647, 1},
               {true, 0, 0},  {true, -1, 0}, {true, 40000, 0}, {true, 2147483647, 0}};
  for (const Case &c : cases) {
    PrimitiveMeshData m;
    const bool ok = c.sphere ? m.buildSphere(1.0f, c.a) : m.buildPlane(1.0f, 1.0f, c.a, c.b);
    EXPECT_FALSE(ok) << c.sphere << " " << c.a << " " << c.b;
    EXPECT_EQ(m.numFaces, 0);
    EXPECT_EQ(m.numVertices, 0);
    EXPECT_EQ(m.vertices, nullptr);
  }
}
