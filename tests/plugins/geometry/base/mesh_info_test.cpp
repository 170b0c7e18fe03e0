// Mesh data holder: reading the mesh parameters in their list forms, the
// warnings, per-face validity, welding and the geometric queries, checked
// against brute-force and analytic answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "lumo/geometry/intersection_data.h"
#include "lumo/lumo_context.h"
#include "plugins/geometry/base/def_mesh_info.h"
#include "plugins/geometry/base/mesh_weld.h"
#include "tests/plugins/geometry/base/mesh_param_fixtures.h"
#include "tests/support/recording_progress.h"
#include "utils/params/list_params.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;
using namespace meshparams;

namespace {

// Owns the parameters of one mesh and a holder over them.
struct MeshFixture {
  // Each parameter has its own heap allocation, so the raw pointers kept in the handles stay valid
  // when this vector grows.
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
  MeshParamHandles h;
  RecordingProgress log;

  MeshFixture(const std::vector<Vector> &verts, std::unique_ptr<LumoPluginParameter> faces) {
    // The name contains a format directive on purpose. The warnings are expected to show it
    // unchanged, which fails if the name is ever used as a format string.
    h.name = "mesh%s";
    h.vertices = keep(vecs("vertices", verts));
    h.faces = keep(std::move(faces));
  }
  // Takes ownership and returns the raw pointer for a handle. A handle that is never assigned
  // leaves its parameter absent, which is how the tests ask for defaults.
  LumoPluginParameter *keep(std::unique_ptr<LumoPluginParameter> p) {
    owned.push_back(std::move(p));
    return owned.back().get();
  }
  // The holder may use a parameter's own storage, as the weld test shows for faces, so the fixture
  // must outlive what this returns. Messages of repeated loads add up in the same log.
  std::unique_ptr<DefMeshInfo> load() {
    auto m = std::make_unique<DefMeshInfo>(h, 0.0);
    m->load(&log);
    return m;
  }
  std::vector<std::string> warnings() const { return log.at(MSG_WARNING); }
};

std::vector<Vector> quadVerts() { return {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0)}; }

} // namespace

// Out-of-range integers stay in the face list as given, so code reading faces must check validity
// before indexing vertices. Vector components are cut toward zero, which makes -0.5 a valid 0. NaN
// and 3e9 have no int value and become -1.
TEST(MeshInfoLoad, FaceFormsAndValidity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *what;
    std::vector<int> intFaces;
    std::vector<Vector> vecFaces;
    std::vector<int> expectFaces;
    std::vector<int> valid;
    bool warn;
  } cases[] = {
      {"ints, remainder ignored", {0, 1, 2, 2, 1, 3, 3}, {}, {0, 1, 2, 2, 1, 3}, {1, 1}, false},
      {"vectors truncate", {}, {Vector(0.9f, 1.9f, 2.9f), Vector(-0.5f, 1, 2)}, {0, 1, 2, 0, 1, 2}, {1, 1}, false},
      {"-1 and n", {0, 1, -1, 0, 1, 4, 0, 1, 2}, {}, {0, 1, -1, 0, 1, 4, 0, 1, 2}, {0, 0, 1}, true},
      {"int max", {0, 1, 2147483647, 1, 2, 3}, {}, {0, 1, 2147483647, 1, 2, 3}, {0, 1}, true},
      {"NaN and huge vector",
       {},
       {Vector(nan, 1, 2), Vector(0, 3e9f, 2), Vector(1, 2, 3)},
       {-1, 1, 2, 0, -1, 2, 1, 2, 3},
       {0, 0, 1},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<LumoPluginParameter> faces;
    // An empty vector list selects the integer form, so each case fills one of the two lists.
    if (c.vecFaces.empty()) {
      faces = ints("faces", c.intFaces);
    } else {
      faces = vecs("faces", c.vecFaces);
    }
    MeshFixture fx(quadVerts(), std::move(faces));
    auto m = fx.load();
    ASSERT_EQ(m->getNumFaces() * 3, int(c.expectFaces.size()));
    EXPECT_EQ(std::vector<int>(m->getFaces(), m->getFaces() + c.expectFaces.size()), c.expectFaces);
    for (int f = 0; f < m->getNumFaces(); f++) {
      // Other validity bits are masked off. The comparison with 0 or 1 relies on the vertex bit
      // having the value 1.
      EXPECT_EQ(m->getFaceValidity(f) & meshface_vertices, c.valid[size_t(f)]) << f;
      if (!c.valid[size_t(f)]) {
        EXPECT_EQ(m->getFaceNormal(f), Vector(0, 0, 0));
        EXPECT_EQ(m->getSurfacePoint(f, Vector(0.2f, 0.3f, 0.5f)), Vector(0, 0, 0));
      }
    }
    (void)m->getVertexNormals(); // skips invalid faces, reads nothing outside
    std::vector<std::string> expect;
    // One message for the whole mesh, even where two faces have an index out of range.
    if (c.warn) expect.push_back("Face vertex index out of range for mesh \"mesh%s\".\n");
    EXPECT_EQ(fx.warnings(), expect);
  }
}

// There is one normal, so the face normal indices 5 and 9 are out of range. Nine indices make
// three faces against the mesh's two, and one material ID serves two faces. The warnings are
// compared as a list, so their order is checked as well.
TEST(MeshInfoLoad, CountWarningsAndDefaults) {
  MeshFixture fx(quadVerts(), ints("faces", {0, 1, 2, 2, 1, 3}));
  fx.h.normals = fx.keep(vecs("normals", {Vector(0, 0, 1)}));
  fx.h.faceNormals = fx.keep(ints("faceNormals", {0, 0, 5, 0, 9, 0, 0, 0, 0}));
  fx.h.faceMtlIDs = fx.keep(ints("face_mtlIDs", {4}));
  auto m = fx.load();
  std::vector<std::string> expect = {
      "There are out of range face normal vertices for mesh \"mesh%s\"\n",
      "Face normals count (3) doesn't match face count (2) for mesh \"mesh%s\"\n",
      "Face mtlIDs count (1) doesn't match face count (2) for mesh \"mesh%s\"\n",
  };
  EXPECT_EQ(fx.warnings(), expect);
  EXPECT_EQ(m->getFaceValidity(0), meshface_vertices);
  // Corner 0 has the usable index 0, but the 5 at corner 2 rules out the normals of the whole
  // face. Each corner of that face then answers zero.
  EXPECT_EQ(m->getCornerNormal(0, 0, 0), Vector(0, 0, 0));
  EXPECT_EQ(m->getFaceMtlIDOf(0), 4);
  EXPECT_EQ(m->getFaceMtlIDOf(1), 0);
  // No edge visibility: every face 7, every edge 1.
  EXPECT_EQ(m->getEdgeVisibility(1), 7);
  // The default answer here is 1 for edge 2, while a stored word answers with the bit in place,
  // such as 4 for edge 2 in the edge visibility test. Callers should test for zero or non-zero.
  EXPECT_EQ(m->getEdgeVisible(1, 2), 1);
}

// Vertices 1 and 3 coincide but carry different normals. The normal index has to be taken before
// welding rewrites the faces; taken afterwards, corner 1 would get n[1] and the crease between the
// two vertices would be lost.
TEST(MeshInfoLoad, NormalsWithoutFaceNormalsFollowTheVerticesAfterWeld) {
  std::vector<Vector> v = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 0, 0)};
  MeshFixture fx(v, ints("faces", {0, 3, 2}));
  std::vector<Vector> n = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1), Vector(0.6f, 0.8f, 0)};
  fx.h.normals = fx.keep(vecs("normals", n));
  fx.h.weldThreshold = fx.keep(std::make_unique<DefRealParam>("weld_threshold", 0.0));
  auto m = fx.load();
  EXPECT_EQ(m->getFaces()[1], 1);               // welded onto the lower index
  EXPECT_EQ(m->getCornerNormal(0, 1, 0), n[3]); // the pre-weld index
  EXPECT_TRUE(fx.warnings().empty());
}

TEST(MeshInfoQueries, EdgeVisibilityAndEmptyBox) {
  MeshFixture fx(quadVerts(), ints("faces", std::vector<int>(3 * 25, 0)));
  // Each word serves ten faces with three bits each. Face 13 is the fourth face of word 1, so its
  // bits start at 9, and 0x7E00 >> 9 = 63. Face 12 starts at bit 6, where 0x7E00 has nothing set.
  // Face 24 would need a third word and falls back to fully visible.
  fx.h.edgeVisibility = fx.keep(ints("edge_visibility", {0, 0x7E00}));
  auto m = fx.load();
  EXPECT_EQ(m->getEdgeVisibility(13), 63); // the bits above the face are kept
  EXPECT_EQ(m->getEdgeVisible(13, 0), 1);
  EXPECT_EQ(m->getEdgeVisible(13, 2), 4);
  EXPECT_EQ(m->getEdgeVisible(12, 1), 0);
  EXPECT_EQ(m->getEdgeVisibility(24), 7); // beyond the given words
  EXPECT_EQ(m->getEdgeVisible(24, 1), 1);

  MeshFixture empty({}, ints("faces", {}));
  StaticBox box;
  // With no vertices the box stays inverted, with its minimum above its maximum, so growing it by
  // a first point or box gives just that one. Code that takes an extent from it must check for
  // this state.
  empty.load()->getBBox(box);
  EXPECT_EQ(box.min, Vector(1e20f, 1e20f, 1e20f));
  EXPECT_EQ(box.max, Vector(-1e20f, -1e20f, -1e20f));
}

namespace {
// A unit cube around the origin as 12 triangles, outward.
MeshFixture cube() {
  std::vector<Vector> v;
  // The bits of the index pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5, for
  // example, is (1, -1, 1).
  for (int i = 0; i < 8; i++) v.push_back(Vector(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f));
  // Two triangles per side, in the order -z, +z, -y, +y, -x, +x. addSideNormals and the rounded
  // normal test depend on this order.
  std::vector<int> f = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                        2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  return MeshFixture(v, ints("faces", f));
}
} // namespace

// Vertex 1 touches one triangle on -z, one on -y and two on +x. A plain sum of the equal-sized
// face normals would point along (2, -1, -1), while the diagonal is expected. The weights must
// therefore even out the split of a side, as corner angles do: 90 degrees against 45 + 45.
TEST(MeshInfoQueries, VertexNormalsOfACubeAndOfThreads) {
  MeshFixture fx = cube();
  auto m = fx.load();
  const Vector *vn = m->getVertexNormals();
  const float s = 1.0f / std::sqrt(3.0f);
  for (int i = 0; i < 8; i++) {
    Vector expect(i & 1 ? s : -s, i & 2 ? s : -s, i & 4 ? s : -s);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(vn[i][k], expect[k], 1e-6) << i;
  }
  // A fresh holder asked by eight threads at once gives the same normals.
  auto fresh = fx.load();
  std::vector<const Vector *> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start and each thread writes its own element,
  // so the test itself adds no data race.
  for (int t = 0; t < 8; t++) threads.emplace_back([&, t] { seen[size_t(t)] = fresh->getVertexNormals(); });
  for (auto &t : threads) t.join();
  for (int t = 0; t < 8; t++) {
    // The same address for each thread means one array is built and shared, even when the first
    // requests overlap.
    EXPECT_EQ(seen[size_t(t)], seen[0]);
    for (int i = 0; i < 8; i++) EXPECT_EQ(seen[size_t(t)][i], vn[i]);
  }
}

// In the chain, vertex 2 is 0.006 from vertex 1 but 0.012 from vertex 0, where the run starts, so
// it stays separate. This keeps a row of close vertices from collapsing into one. The box case
// joins at a distance of about 0.0156 because each axis differs by just 0.009.
TEST(MeshWeld, RunsStartAtTheFirstVertex) {
  struct Case {
    const char *what;
    std::vector<Vector> verts;
    float threshold;
    std::vector<int> remap; // empty: nothing joins
  } cases[] = {
      {"chain", {Vector(0, 0, 0), Vector(0.006f, 0, 0), Vector(0.012f, 0, 0)}, 0.01f, {0, 0, 2}},
      {"zero joins exact", {Vector(1, 2, 3), Vector(1, 2, 3.0001f), Vector(1, 2, 3)}, 0.0f, {0, 1, 0}},
      {"negative joins nothing", {Vector(1, 2, 3), Vector(1, 2, 3)}, -1.0f, {}},
      {"box not distance", {Vector(0, 0, 0), Vector(0.009f, 0.009f, 0.009f)}, 0.01f, {0, 0}},
      {"y apart", {Vector(0, 0, 0), Vector(0, 0.5f, 0)}, 0.01f, {}},
      {"lower index survives",
       {Vector(5, 5, 5), Vector(0, 0, 0), Vector(5, 5, 5), Vector(5, 5, 5)},
       0.0f,
       {0, 1, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> remap(c.verts.size());
    bool any = computeWeldRemap(c.verts.data(), int(c.verts.size()), c.threshold, remap.data());
    // When nothing joins, the function returns false and the contents of remap are not examined.
    // Callers should go by the result first.
    EXPECT_EQ(any, !c.remap.empty());
    if (any) {
      EXPECT_EQ(remap, c.remap);
    }
  }
}

// Copies of one grid point differ by at most T / 2 per axis, so they all lie within T of whichever
// copy starts the run. Neighbouring points are about 1 apart and cannot join. The 400 cells add
// 2400 vertices, which must come down to at most 21 * 21 = 441.
TEST(MeshWeld, JitteredGridSoup) {
  const float T = 0.01f;
  const int n = 20;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-T / 4, T / 4);
  std::vector<Vector> v;
  std::vector<int> f;
  // Adds a fresh jittered copy on each call, so triangles share no indices until the weld joins
  // them.
  auto corner = [&](int i, int j) {
    v.push_back(Vector(i + jitter(rng), j + jitter(rng), jitter(rng)));
    return int(v.size()) - 1;
  };
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      int a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
      int d = corner(i, j), e = corner(i + 1, j + 1), g = corner(i, j + 1);
      f.insert(f.end(), {a, b, c, d, e, g});
    }
  MeshFixture fx(v, ints("faces", f));
  fx.h.weldThreshold = fx.keep(std::make_unique<DefRealParam>("weld_threshold", T));
  auto m = fx.load();
  std::vector<bool> used(v.size());
  for (int i = 0; i < m->getNumFaces() * 3; i++) {
    int before = f[size_t(i)], after = m->getFaces()[i];
    used[size_t(after)] = true;
    // Holds each axis separately to T, matching the box rule of the weld, so the straight-line
    // move may be longer than T.
    for (int k = 0; k < 3; k++) EXPECT_LE(std::fabs(v[size_t(after)][k] - v[size_t(before)][k]), T);
  }
  int count = 0;
  for (bool u : used) count += u;
  EXPECT_LE(count, (n + 1) * (n + 1));

  // Without the threshold the faces are the parameter's own storage.
  MeshFixture plain(v, ints("faces", f));
  auto p = plain.load();
  // Equal addresses show that no copy is made without welding. The parameter must then live as
  // long as the holder.
  EXPECT_EQ(p->getFaces(), plain.h.faces->getIntList(0.0).data());
}

// The indices start in reverse order with nearly all keys equal, which pushes a naive quicksort
// toward one level of recursion per element. Breaking ties by index makes the sorted order unique.
TEST(MeshWeld, EqualCoordinatesAndNaNSortInOrder) {
  // A wall of equal x with NaN mixed in: sorted by index within equal values,
  // NaN last, without deep recursion.
  const int n = 200000;
  std::vector<Vector> v(n, Vector(1, 1, 1));
  for (int i = 0; i < n; i += 97) v[size_t(i)].x = std::numeric_limits<float>::quiet_NaN();
  std::vector<int> idx(n);
  for (int i = 0; i < n; i++) idx[size_t(i)] = n - 1 - i;
  // The last position is inclusive, hence n - 1.
  sortByAxis(v.data(), idx.data(), 0, n - 1, 0);
  for (int i = 1; i < n; i++) {
    bool na = std::isnan(v[size_t(idx[size_t(i - 1)])].x), nb = std::isnan(v[size_t(idx[size_t(i)])].x);
    // Two numbers or two NaNs must be in index order, and in a mixed pair the NaN has to come
    // second.
    ASSERT_TRUE(na == nb ? idx[size_t(i - 1)] < idx[size_t(i)] : nb) << i;
  }
  std::vector<int> remap(n);
  ASSERT_TRUE(computeWeldRemap(v.data(), n, 0.0f, remap.data()));
  // Vertex 0 has a NaN and joins nothing, so the run of equal points starts at vertex 1. The last
  // vertex is an ordinary one, since 199999 is not a multiple of 97, and maps there.
  EXPECT_EQ(remap[size_t(n - 1)], 1);
}

namespace {

std::vector<Vector> triVerts() { return {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)}; }

} // namespace

// A single value applies to all channels, while a list names the channel ids that are smooth. An
// empty list counts as no list and leaves each channel smooth, unlike a single 0, which turns them
// all off.
TEST(MapChannels, SmoothFlagsFollowTheParameter) {
  struct Case {
    const char *what;
    std::unique_ptr<LumoPluginParameter> smooth;
    std::vector<int> expect; // per channel id 1, 2, 3
  };
  std::vector<Case> cases;
  cases.push_back({"absent", nullptr, {1, 1, 1}});
  cases.push_back({"false", std::make_unique<DefIntParam>("smooth_derivs", 0), {0, 0, 0}});
  cases.push_back({"list [2]", ints("smooth_derivs", {2}), {0, 1, 0}});
  cases.push_back({"empty list", ints("smooth_derivs", {}), {1, 1, 1}});
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    MeshFixture fx(triVerts(), ints("faces", {0, 1, 2}));
    std::vector<ChannelsParam::Channel> chans;
    for (int id = 1; id <= 3; id++) chans.push_back({id, triVerts(), {0, 1, 2}});
    chans.push_back({7, {}, {}, false});
    fx.h.mapChannels = fx.keep(std::make_unique<ChannelsParam>(chans));
    // The parameter moves into the fixture, which is why the loop takes its cases by non-const
    // reference. In the "absent" case the handle stays unset.
    if (c.smooth) fx.h.smoothDerivs = fx.keep(std::move(c.smooth));
    auto m = fx.load();
    ASSERT_EQ(m->getNumMapChannels(), 4);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(m->getMapChannel(i)->id, i + 1);
      EXPECT_EQ(m->getMapChannel(i)->smooth, c.expect[size_t(i)]) << i;
    }
    EXPECT_EQ(m->getMapChannel(3)->id, -1); // not a list: stays unset
    EXPECT_TRUE(fx.warnings().empty());
  }
}

// uvw is twice the position, so it changes by 2 per unit of x and of y, and the third column is
// the cross product of the first two, (0, 0, 4). The offset is 0.5 * (2, 0, 0) + 0.25 * (0, 2, 0)
// = (1, 0.5, 0). A lone triangle has no neighbours to average with, so both smoothing settings
// agree.
TEST(MapChannels, DerivativesOfAScaledTriangle) {
  for (int smooth : {0, 1}) {
    SCOPED_TRACE(smooth);
    MeshFixture fx(triVerts(), ints("faces", {0, 1, 2}));
    std::vector<Vector> uvw = {Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 2, 0)};
    fx.h.mapChannels =
        fx.keep(std::make_unique<ChannelsParam>(std::vector<ChannelsParam::Channel>{{0, uvw, {0, 1, 2}}}));
    fx.h.smoothDerivs = fx.keep(std::make_unique<DefIntParam>("smooth_derivs", smooth));
    auto m = fx.load();
    Transform r(0);
    m->getMapChannel(0)->getUVWAndDerivs(0, Vector(0.25f, 0.5f, 0.25f), r, m.get());
    EXPECT_EQ(r.m.f[0], Vector(2, 0, 0));
    EXPECT_EQ(r.m.f[1], Vector(0, 2, 0));
    EXPECT_EQ(r.m.f[2], Vector(0, 0, 4));
    EXPECT_EQ(r.offs, Vector(1.0f, 0.5f, 0));
  }
}

// Channel 0 has four faces for a mesh of six. Channel 1 has the right count, but its face 0 uses
// index 3 of three vertices and its face 2 uses -1. Those two faces share one warning, and face 1
// between them stays usable.
TEST(MapChannels, BadChannelsWarnOnceAndAnswerZero) {
  MeshFixture fx(quadVerts(), ints("faces", std::vector<int>(18, 0)));
  std::vector<ChannelsParam::Channel> chans = {
      {1, triVerts(), {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}},
      {2, triVerts(), {0, 1, 3, 0, 1, 2, -1, 0, 0, 0, 1, 2, 0, 1, 2, 0, 1, 2}},
  };
  fx.h.mapChannels = fx.keep(std::make_unique<ChannelsParam>(chans));
  auto m = fx.load();
  std::vector<std::string> expect = {
      "Texture face count (4) doesn't match face count (6) for mesh \"mesh%s\"\n",
      "Face texture vertex index out of range for mesh \"mesh%s\".\n",
  };
  EXPECT_EQ(fx.warnings(), expect);
  // Starting from the identity shows that the zeros are written by the call and not left over.
  Transform r(1);
  m->getMapChannel(0)->getUVWAndDerivs(5, Vector(0.3f, 0.3f, 0.4f), r, m.get()); // beyond the channel
  EXPECT_EQ(r.offs, Vector(0, 0, 0));
  EXPECT_EQ(r.m.f[0], Vector(0, 0, 0));
  EXPECT_FALSE(m->getMapChannel(1)->isFaceValid(0));
  EXPECT_FALSE(m->getMapChannel(1)->isFaceValid(2));
  EXPECT_TRUE(m->getMapChannel(1)->isFaceValid(1));
}

namespace {
// The cube of cube() with one stored normal per side, per-face normals.
void addSideNormals(MeshFixture &fx) {
  fx.h.normals = fx.keep(vecs("normals", {Vector(0, 0, -1), Vector(0, 0, 1), Vector(0, -1, 0), Vector(0, 1, 0),
                                          Vector(-1, 0, 0), Vector(1, 0, 0)}));
  std::vector<int> fn;
  // f / 2 gives both triangles of a side the same normal, so the diagonal inside a side counts as
  // smooth and just the cube's real edges are rounded.
  for (int f = 0; f < 12; f++) fn.insert(fn.end(), {f / 2, f / 2, f / 2});
  fx.h.faceNormals = fx.keep(ints("faceNormals", fn));
}
} // namespace

TEST(RoundedNormals, CubeEdgesAndFlatFaces) {
  MeshFixture fx = cube();
  addSideNormals(fx);
  auto m = fx.load();
  // r is the rounding radius. h is the component of the unit vector halfway between two
  // perpendicular sides, the normal expected right on an edge.
  const float r = 0.1f, h = 1.0f / std::sqrt(2.0f);
  // Face 10 is (1, 3, 7) on the +x side; its corners 3 and 7 bound the edge
  // shared with the +y side.
  struct Case {
    // For "half radius" the point is 0.025 * 2 = 0.05 from the edge, half of r. The edge normal
    // (h, h, 0) and the side normal (1, 0, 0) are then mixed equally and normalised. In the far
    // cases the closest edge is 0.4 away, so the stored normal is returned and no edge is counted.
    const char *what;
    Vector bary;
    int flag;
    Vector expect;
    int count;
  } cases[] = {
      {"edge middle", Vector(0, 0.5f, 0.5f), 1, Vector(h, h, 0), 1},
      {"edge middle, no flag", Vector(0, 0.5f, 0.5f), 0, Vector(h, h, 0), 1},
      {"far from edges", Vector(0.5f, 0.3f, 0.2f), 1, Vector(1, 0, 0), 0},
      {"far, no flag", Vector(0.5f, 0.3f, 0.2f), 0, Vector(1, 0, 0), 0},
      // 0.05 from the edge: weight and scale 0.5.
      {"half radius", Vector(0.025f, 0.475f, 0.5f), 1, normalize(Vector(0.5f * h + 0.5f, 0.5f * h, 0)), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a value that no count can have, so a call that leaves it unset is noticed.
    int count = -1;
    Vector n = m->roundedNormal(10, c.bary, r, c.flag, &count);
    EXPECT_EQ(count, c.count);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(n[k], c.expect[k], 1e-5);
  }

  // A flat quad with equal stored normals: its shared edge is smooth.
  MeshFixture quad(quadVerts(), ints("faces", {0, 1, 3, 0, 3, 2}));
  quad.h.normals = quad.keep(vecs("normals", {Vector(0, 0, 1)}));
  quad.h.faceNormals = quad.keep(ints("faceNormals", {0, 0, 0, 0, 0, 0}));
  auto q = quad.load();
  int count = -1;
  // The weights put the point right on the diagonal shared by both triangles. Equal normals on its
  // two sides must leave it out of the count, and the result is compared exactly.
  EXPECT_EQ(q->roundedNormal(0, Vector(0.5f, 0, 0.5f), 0.5f, 1, &count), Vector(0, 0, 1));
  EXPECT_EQ(count, 0);
}

// Faces 0 and 4 repeat a vertex, so they have no area and one edge without length, both of which
// invite a division by zero. Face 1 uses index 9 of four vertices. The good faces share edges or
// corners with these, so their neighbours must be handled with the same care.
TEST(RoundedNormals, DegenerateAndInvalidFacesReadNothingOutside) {
  // A face folding an edge onto itself, one with a bad index and one good.
  std::vector<Vector> v = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  MeshFixture fx(v, ints("faces", {0, 0, 1, 0, 9, 2, 0, 1, 2, 0, 2, 3, 1, 1, 2}));
  fx.h.normals = fx.keep(vecs("normals", {Vector(0, 0, 1), Vector(1, 0, 0)}));
  fx.h.faceNormals = fx.keep(ints("faceNormals", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
  auto m = fx.load();
  for (int f = 0; f < m->getNumFaces(); f++) {
    Vector n = m->getRoundedNormal(f, Vector(0.2f, 0.3f, 0.5f), 0.5f, 1);
    for (int k = 0; k < 3; k++) EXPECT_FALSE(std::isnan(n[k])) << f;
  }
  // A face with a bad vertex index keeps its smooth normal, unrounded.
  EXPECT_EQ(m->getRoundedNormal(1, Vector(0.2f, 0.3f, 0.5f), 0.5f, 1), Vector(0, 0, 1));
}

namespace {

// A jittered 10 x 10 grid of uv triangles over the unit square.
void uvGrid(std::vector<Vector> &uvw, std::vector<int> &faces) {
  // The fixed seed gives the same grid on each run, so a failing point can be found again.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> j(-0.03f, 0.03f);
  const int n = 10;
  for (int y = 0; y <= n; y++)
    for (int x = 0; x <= n; x++) {
      // Border points are not moved, so the grid fills the unit square exactly and a point outside
      // the square is outside each face.
      bool inner = x > 0 && x < n && y > 0 && y < n;
      uvw.push_back(Vector(x / float(n) + (inner ? j(rng) : 0), y / float(n) + (inner ? j(rng) : 0), 0));
    }
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      faces.insert(faces.end(), {a, b, d, a, d, c});
    }
}

struct Nearest {
  double d2;
  double u, v;
};

// The nearest point of the triangles' corners and edges to (u, v), in double.
Nearest bruteNearest(const std::vector<Vector> &uvw, const std::vector<int> &faces, double u, double v) {
  Nearest best{1e300, 0, 0};
  for (size_t f = 0; f + 2 < faces.size(); f += 3)
    for (int k = 0; k < 3; k++) {
      const Vector &a = uvw[size_t(faces[f + size_t(k)])], &b = uvw[size_t(faces[f + size_t(k + 1) % 3])];
      double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
      // The position of the projection along the edge, held to 0 and 1 so that a point beyond an
      // end is measured to the corner.
      double w = std::clamp(((u - a.x) * ex + (v - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      double px = a.x + ex * w, py = a.y + ey * w, d2 = (px - u) * (px - u) + (py - v) * (py - v);
      if (d2 < best.d2) best = {d2, px, py};
    }
  return best;
}

} // namespace

TEST(UvwFaceLookup, MatchesABruteForceSearch) {
  std::vector<Vector> uvw;
  std::vector<int> f;
  uvGrid(uvw, f);
  int numFaces = int(f.size()) / 3;
  // The mesh vertices all sit at the origin because the lookup is tested through the uv triangles.
  // The mesh still needs as many faces as the channel, or loading would warn about the counts.
  MeshFixture fx(std::vector<Vector>(uvw.size(), Vector(0, 0, 0)), ints("faces", std::vector<int>(f.size(), 0)));
  fx.h.mapChannels = fx.keep(std::make_unique<ChannelsParam>(std::vector<ChannelsParam::Channel>{{1, uvw, f}}));
  auto m = fx.load();
  mesh::MapChannel *ch = m->getMapChannel(0);
  std::mt19937 rng(11);
  // Reaches 0.1 outside the square, twice the search distance below, so the run includes covered
  // points, points near enough to snap to an edge and points too far away.
  std::uniform_real_distribution<double> coord(-0.1, 1.1);
  const float d = 0.05f;
  for (int i = 0; i < 1000; i++) {
    double u = coord(rng), v = coord(rng);
    // The covering face in double, with its weights.
    int cover = -1;
    double cw[3] = {0, 0, 0};
    for (int k = 0; k < numFaces && cover < 0; k++) {
      const Vector &a = uvw[size_t(f[3 * k])], &b = uvw[size_t(f[3 * k + 1])], &c = uvw[size_t(f[3 * k + 2])];
      double det = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
      // Solves p = a + beta * (b - a) + gamma * (c - a) by Cramer's rule. The point is covered
      // when neither weight is negative and their sum does not exceed 1.
      double beta = ((u - a.x) * (double(c.y) - a.y) - (v - a.y) * (double(c.x) - a.x)) / det;
      double gamma = ((double(b.x) - a.x) * (v - a.y) - (double(b.y) - a.y) * (u - a.x)) / det;
      if (beta >= 0 && gamma >= 0 && beta + gamma <= 1) {
        cover = k;
        cw[0] = 1 - beta - gamma, cw[1] = beta, cw[2] = gamma;
      }
    }
    Vector w(-1, -1, -1);
    // The lookup takes v measured from the other end, so the grid's v is passed as 1 - v. The
    // weights start at -1, which shows below that a miss leaves them untouched.
    int got = ch->findFace(Vector(float(u), float(1 - v), 0), w, d);
    SCOPED_TRACE(testing::Message() << u << " " << v);
    if (cover >= 0) {
      ASSERT_EQ(got, cover);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(w[k], cw[k], 1e-5);
      continue;
    }
    Nearest n = bruteNearest(uvw, f, u, v);
    // The small margin sets the limit for a certain miss just above d, so a point that rounding
    // could put on either side is not demanded to miss.
    if (n.d2 > double(d) * d * (1 + 1e-6) + 1e-12) {
      EXPECT_EQ(got, -1);
      EXPECT_EQ(w, Vector(-1, -1, -1));
      continue;
    }
    // An outside point can be equally near to two faces that share the edge or corner. The test
    // therefore rebuilds the uv point from the weights and compares that, not the face index.
    ASSERT_GE(got, 0);
    const int *t = &f[size_t(3 * got)];
    double pu = 0, pv = 0;
    for (int k = 0; k < 3; k++) {
      pu += w[k] * uvw[size_t(t[k])].x;
      pv += w[k] * uvw[size_t(t[k])].y;
    }
    EXPECT_NEAR(pu, n.u, 1e-5);
    EXPECT_NEAR(pv, n.v, 1e-5);
  }
}

TEST(UvwFaceLookup, MirroredCollinearAndEmpty) {
  // Face 1 is face 0 mirrored in the plane (v runs downward there), face 2
  // collinear.
  std::vector<Vector> uvw = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0.5f, 0.5f, 0), Vector(2, 2, 0)};
  MeshFixture fx(std::vector<Vector>(5, Vector(0, 0, 0)), ints("faces", std::vector<int>(9, 0)));
  std::vector<ChannelsParam::Channel> chans = {{1, uvw, {0, 2, 1, 0, 1, 2, 0, 3, 4}}, {2, {}, {}}};
  fx.h.mapChannels = fx.keep(std::make_unique<ChannelsParam>(chans));
  auto m = fx.load();
  Vector w;
  // Faces 0 and 1 cover the same triangle in opposite winding, and the later one is returned.
  EXPECT_EQ(m->getMapChannel(0)->findFace(Vector(0.2f, 1 - 0.2f, 0), w, 0.0f), 1);
  // Near corner (1, 0) only: weight 0.999998 on that corner.
  int got = m->getMapChannel(0)->findFace(Vector(1.01f, 1.0f, 0), w, 0.05f);
  EXPECT_TRUE(got == 0 || got == 1);
  EXPECT_FLOAT_EQ(std::max({w.x, w.y, w.z}), 0.999998f);
  // On the collinear face's line, beyond the others: never face 2.
  EXPECT_EQ(m->getMapChannel(0)->findFace(Vector(1.5f, 1 - 1.5f, 0), w, 0.01f), -1);
  EXPECT_EQ(m->getMapChannel(1)->findFace(Vector(0.5f, 0.5f, 0), w, 10.0f), -1);
}

// The surface position is twice the uvw: (0.25, 0.5) maps to (0.5, 1), and the transform's offset
// of 10 makes x = 10.5. gnormal is the cross product of the edges (2, 0, 0) and (0, 2, 0), left
// unnormalised at (0, 0, 4).
TEST(UvwFaceLookup, MapsUvwToTheSurfaceAndReadsTheHitFace) {
  // One triangle whose uvw are its x and y.
  MeshFixture fx({Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 2, 0)}, ints("faces", {0, 1, 2, 0, 1, 2}));
  std::vector<Vector> uvw = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
  fx.h.mapChannels = fx.keep(std::make_unique<ChannelsParam>(
      std::vector<ChannelsParam::Channel>{{3, uvw, {0, 1, 2, 0, 1, 2}}, {6, uvw, {0, 1, 2, 0, 1, 2, 0, 1, 2}}}));
  auto m = fx.load();
  Transform tm(1);
  tm.offs = Vector(10, 0, 0);
  IntersectionData hit;
  // Set to something other than the expected 0, so the check below shows that a hit writes it.
  hit.primitiveIndex = 5;
  ASSERT_EQ(m->mapUVWToSurface(Vector(0.25f, 1 - 0.5f, 0), 3, hit, tm, Matrix(1), 0.0f), 1);
  EXPECT_EQ(hit.primitiveIndex, 0);
  EXPECT_EQ(hit.faceIndex, 1); // of two equal faces, the later one
  EXPECT_NEAR(hit.point.x, 10.5f, 1e-5);
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-5);
  EXPECT_EQ(hit.gnormal, Vector(0, 0, 4));
  EXPECT_EQ(hit.baseTriangle[0], 10.0f);
  // The triangle is stored as one corner followed by two edge vectors. The 2 is the edge's x,
  // where an absolute corner would have 12 after the offset.
  EXPECT_EQ(hit.baseTriangle[3], 2.0f);
  EXPECT_EQ(hit.baseTriangle[7], 2.0f);
  EXPECT_EQ(m->mapUVWToSurface(Vector(0.25f, 0.5f, 0), 4, hit, tm, Matrix(1), 1.0f), 0); // no channel 4
  // Channel 6 answers its third uv face, which has no mesh face: not found
  // rather than read past the faces.
  EXPECT_EQ(m->mapUVWToSurface(Vector(0.25f, 1 - 0.5f, 0), 6, hit, tm, Matrix(1), 0.0f), 0);

  LumoContext rc;
  rc.hit.faceIndex = 0;
  rc.hit.weights[0] = 0.5f, rc.hit.weights[1] = 0.25f, rc.hit.weights[2] = 0.25f;
  // Filled with 9 so that both answers below, the interpolated uvw and the zero for the missing
  // channel 5, must be written by the call.
  Vector u(9, 9, 9);
  Transform r = m->getUVWTransform(u, rc, 3, Matrix(1));
  EXPECT_EQ(u, Vector(0.25f, 0.25f, 0));
  EXPECT_EQ(r.m.f[0], Vector(0.5f, 0, 0));
  r = m->getUVWTransform(u, rc, 5, Matrix(1));
  EXPECT_EQ(u, Vector(0, 0, 0));
  EXPECT_EQ(r.m.f[2], Vector(0, 0, 1));
  EXPECT_EQ(m->getFaceMtlID(rc), 0);
}

// The stored normals have length 2 and are normalised first: z runs from 5 - 1 = 4 to 5 + 3 = 8,
// not from 3 to 11. Vertex 2 has a zero normal and stays where it is. In the second case the
// largest sideways bound, 0.5, widens the box on each axis.
TEST(MeshInfoQueries, DisplacedBoxes) {
  // Corner normals: +z at vertex 0 and 1, zero length at vertex 2.
  MeshFixture fx({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)}, ints("faces", {0, 1, 2}));
  fx.h.normals = fx.keep(vecs("normals", {Vector(0, 0, 2), Vector(0, 0, 2), Vector(0, 0, 0)}));
  auto m = fx.load();
  Transform tm(1);
  tm.offs = Vector(0, 0, 5);
  struct Case {
    Vector lower, upper;
    Vector min, max;
  } cases[] = {
      {Vector(0, 0, -1), Vector(0, 0, 3), Vector(0, 0, 4), Vector(1, 1, 8)}, // no margin
      {Vector(0.5f, 0, -1), Vector(0, -0.25f, 3), Vector(-0.5f, -0.5f, 3.5f), Vector(1.5f, 1.5f, 8.5f)},
  };
  for (const Case &c : cases) {
    StaticBox box;
    m->getDisplacedBBox(box, c.lower, c.upper, tm, Matrix(1), 0);
    EXPECT_EQ(box.min, c.min);
    EXPECT_EQ(box.max, c.max);
  }
  // Moving: the same holder at both ends, the end shifted by 2 in x over t 0..1.
  Transform tm1 = tm;
  tm1.offs.x = 2;
  MovingBox mb;
  m->getMovingDisplacedBBox(mb, Vector(0, 0, 0), Vector(0, 0, 0), 0, 0.0, 1.0, tm, tm1, Matrix(1), Matrix(1), m.get());
  EXPECT_EQ(mb.box0.min, Vector(0, 0, 5));
  EXPECT_EQ(mb.box0.max, Vector(1, 1, 5));
  // box1 holds the change from the start box to the end box, not the end box itself, whose minimum
  // would be (2, 0, 5). The change is the same for minimum and maximum because the mesh only
  // slides.
  EXPECT_EQ(mb.box1.min, Vector(2, 0, 0));
  EXPECT_EQ(mb.box1.max, Vector(2, 0, 0));
}

TEST(UvwFaceLookup, MirroredChannelWeightsRebuildThePoint) {
  // The jittered grid with v flipped: every face mirrored in the plane, over
  // many leaves of the tree. Inside the square each point has a face whose
  // weights give the point back.
  std::vector<Vector> uvw;
  std::vector<int> f;
  uvGrid(uvw, f);
  for (Vector &p : uvw) p.y = 1 - p.y;
  MeshFixture fx(std::vector<Vector>(uvw.size(), Vector(0, 0, 0)), ints("faces", std::vector<int>(f.size(), 0)));
  fx.h.mapChannels = fx.keep(std::make_unique<ChannelsParam>(std::vector<ChannelsParam::Channel>{{1, uvw, f}}));
  auto m = fx.load();
  mesh::MapChannel *ch = m->getMapChannel(0);
  std::mt19937 rng(5);
  // Stays slightly inside the square because the search distance is 0, and rounding could
  // otherwise put a border point outside each face.
  std::uniform_real_distribution<double> coord(0.001, 0.999);
  for (int i = 0; i < 200; i++) {
    double u = coord(rng), v = coord(rng);
    Vector w(-1, -1, -1);
    int got = ch->findFace(Vector(float(u), float(1 - v), 0), w, 0.0f);
    SCOPED_TRACE(testing::Message() << u << " " << v);
    ASSERT_GE(got, 0);
    const int *t = &f[size_t(3 * got)];
    double pu = 0, pv = 0;
    for (int k = 0; k < 3; k++) {
      // Allows for rounding at a shared edge, where a weight can come out just below zero.
      EXPECT_GE(w[k], -1e-6f);
      pu += w[k] * uvw[size_t(t[k])].x;
      pv += w[k] * uvw[size_t(t[k])].y;
    }
    EXPECT_NEAR(pu, u, 1e-5);
    EXPECT_NEAR(pv, v, 1e-5);
  }
}

// Loaded on a thread manager's workers, in many chunks, a large mesh with bad
// vertex, normal and texture indices scattered through it and a weld that
// joins vertices gives the one-thread load's faces, validity bits and
// warnings to the bit.
TEST(MeshInfoLoad, LoadsOnWorkersEqualTheOneThreadLoad) {
  constexpr int side = 150; // a grid of side x side points, each given twice
  std::vector<Vector> verts;
  for (int copy = 0; copy < 2; copy++)
    for (int j = 0; j < side; j++)
      for (int i = 0; i < side; i++) verts.push_back(Vector(float(i) * 0.01f, float(j) * 0.01f, 0.0f));
  const int n = int(verts.size());
  std::vector<int> faces, normalFaces, uvFaces;
  std::mt19937 rng(7);
  for (int j = 0; j + 1 < side; j++) {
    for (int i = 0; i + 1 < side; i++) {
      // Each cell picks one of the two copies of the grid at random, so neighbouring cells often
      // share no indices until the weld. The six corners of one cell stay within the same copy.
      const int a = j * side + i + (rng() & 1 ? n / 2 : 0);
      const int quad[6] = {a, a + 1, a + side, a + 1, a + side + 1, a + side};
      for (int q : quad) {
        faces.push_back(q);
        normalFaces.push_back(q % 64);
        uvFaces.push_back(q);
      }
    }
  }
  const int numFaces = int(faces.size()) / 3;
  ASSERT_GT(numFaces, 40000); // several chunks of the load's steps
  // The three defects start at different faces and use different strides, so they land in
  // different parts of the load. n + f lies past the last vertex for each f, and -1 and n cover
  // both sides of the valid range.
  for (int f = 1000; f < numFaces; f += 9973) faces[size_t(3 * f + 1)] = n + f;
  for (int f = 20000; f < numFaces; f += 15013) normalFaces[size_t(3 * f)] = -1;
  for (int f = 30001; f < numFaces; f += 7001) uvFaces[size_t(3 * f + 2)] = n;
  std::vector<Vector> normals(64, Vector(0, 0, 1));

  // Loads the same input with the given thread count and returns a plain copy of the results,
  // since the holder and the fixture end with the call. The record has three vertex indices per
  // face, then one validity value per face for the mesh and one for the channel.
  auto loadWith = [&](ThreadManager *tm, int threads, std::vector<std::string> &warnings) {
    MeshFixture fx(verts, ints("faces", faces));
    fx.h.normals = fx.keep(vecs("normals", normals));
    fx.h.faceNormals = fx.keep(ints("faceNormals", normalFaces));
    fx.h.mapChannels =
        fx.keep(std::make_unique<ChannelsParam>(std::vector<ChannelsParam::Channel>{{1, verts, uvFaces}}));
    // Grid points are 0.01 apart, a hundred times the threshold, so a vertex can join its twin in
    // the other copy but not a neighbour.
    fx.h.weldThreshold = fx.keep(std::make_unique<DefRealParam>("weld_threshold", 1e-4));
    auto m = std::make_unique<DefMeshInfo>(fx.h, 0.0);
    // Has to come before load, which is the step that uses the workers.
    m->setThreads(tm, threads);
    m->load(&fx.log);
    warnings = fx.warnings();
    // What load reads stays with the holder; the parameters may go.
    std::vector<int> record(m->getFaces(), m->getFaces() + 3 * size_t(m->getNumFaces()));
    for (int f = 0; f < m->getNumFaces(); f++) record.push_back(m->getFaceValidity(f));
    const mesh::MapChannel *ch = m->getMapChannel(0);
    for (int f = 0; f < ch->numFaces; f++) record.push_back(ch->isFaceValid(f));
    return record;
  };
  std::vector<std::string> oneWarnings, manyWarnings;
  const std::vector<int> one = loadWith(nullptr, 1, oneWarnings);
  // Three indices and two validity values per face. The checks below index the record by these
  // positions.
  ASSERT_EQ(one.size(), size_t(numFaces) * 5);
  EXPECT_EQ(oneWarnings.size(), 3u); // vertex, normal and texture indices out of range
  int welded = 0;
  // Counts faces still using the second copy, indices 22500 to 44999. The planted out-of-range
  // indices are at least n and are kept as they are, so the upper limit leaves them out.
  for (int k = 0; k < 3 * numFaces; k++) welded += one[size_t(k)] >= n / 2 && one[size_t(k)] < n;
  EXPECT_EQ(welded, 0) << "the second copy of the grid welds onto the first";
  ThreadManager *tm = newThreadManager();
  // Includes 7 so that the work is also split unevenly. The result must not depend on how faces
  // are shared among the workers.
  for (int threads : {2, 4, 7}) {
    const std::vector<int> many = loadWith(tm, threads, manyWarnings);
    // Stops the test on a size difference, since memcmp would otherwise read past the shorter
    // record.
    ASSERT_EQ(many.size(), one.size()) << threads;
    EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(int)), 0) << threads;
    EXPECT_EQ(manyWarnings, oneWarnings) << threads;
  }
  // Each holder that used the manager was destroyed when its loadWith call returned, so nothing
  // refers to the manager any more.
  deleteThreadManager(tm);
}
