// BaseMeshInstance and the mesh shade bases over a mesh source of the test's
// own: the sample tables, the held mesh data, the reference mesh, blends at
// the ray time measured on the real sample times, velocity and normals.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "lumo/geometry/intersection_data.h"
#include "lumo/lumo_context.h"
#include "lumo/lumo_plugin.h"
#include "plugins/geometry/base/base_mesh_shade.h"
#include "plugins/geometry/base/def_mesh_info.h"
#include "plugins/geometry/base/mesh_shader.h"
#include "tests/plugins/geometry/base/mesh_param_fixtures.h"

using namespace LUtils;
using namespace meshparams;

namespace {

// One mesh per sample time: a unit right triangle pair scaled by (1 + time),
// or with `extraVertex` times an unused extra vertex; uvw channel 1 is the xy
// of the unscaled corners.
class FakeSource : public PluginBase, public MeshInfoInterface, public LumoPluginInterface {
public:
  FakeSource() : LumoPluginInterface(nullptr) {}
  PluginBase *getPlugin() override { return static_cast<PluginBase *>(this); }
  // Each answer goes through a static_cast to the exact base, because with several base classes
  // the interface pointer may differ from the address of the object. An unknown id falls through
  // to PluginBase, which is what a source without these interfaces also does.
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MESH_INFO) return static_cast<MeshInfoInterface *>(this);
    if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
    return PluginBase::newInterface(id);
  }
  // A name that was never entered in `named` answers nullptr, so by default the source offers no
  // reference mesh.
  LumoPluginParameter *getParameter(const char *name) override {
    auto it = named.find(name);
    return it == named.end() ? nullptr : it->second;
  }

  // Every call makes a new mesh, even for a time seen before; only the parameters behind it are
  // shared. The handles are raw pointers into the Sample, so the source has to outlive the meshes
  // it hands out.
  MeshInfo *getMeshInfo(double time) override {
    gets++;
    Sample &s = sampleFor(time);
    auto *m = new DefMeshInfo(s.h, time);
    live++;
    return m;
  }
  void releaseMeshInfo(MeshInfo *info) override {
    releases++;
    live--;
    delete info;
  }

  struct Sample {
    std::vector<std::unique_ptr<LumoPluginParameter>> owned;
    MeshParamHandles h;
  };
  // Builds the parameters for a time on the first request and then returns the same ones. The
  // extra counts, `degenerateFace` and `edgeVis` therefore have to be set before the first
  // compile; a later change has no effect on a time already built.
  Sample &sampleFor(double time) {
    auto it = samples.find(time);
    if (it != samples.end()) return *it->second;
    auto s = std::make_unique<Sample>();
    const float k = float(1.0 + time);
    std::vector<Vector> v = {Vector(0, 0, 0), Vector(k, 0, 0), Vector(0, k, 0), Vector(k, k, 0)};
    // operator[] adds a zero entry for a time that was not set, so the default is no extra. No
    // face uses these vertices: they change the vertex count and leave the face count alone.
    for (int i = 0; i < extraVertices[time]; i++) v.push_back(Vector(9, 9, 9));
    std::vector<int> f = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < extraFaces[time]; i++) f.insert(f.end(), {0, 1, 3});
    // Corners 1 and 1 coincide, so the triangle has no area. It is appended last, which makes it
    // face 2 when there are no extra faces.
    if (degenerateFace) f.insert(f.end(), {0, 1, 1});
    s->owned.push_back(vecs("vertices", v));
    s->owned.push_back(ints("faces", f));
    std::vector<Vector> uvw = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0)};
    // The channel reuses the mesh's face list, extra faces included, so each mesh face has a
    // matching uvw face.
    s->owned.push_back(std::make_unique<ChannelsParam>(std::vector<ChannelsParam::Channel>{{1, uvw, f}}));
    if (!edgeVis.empty()) s->owned.push_back(ints("edge_visibility", edgeVis));
    // The indices follow the push order above: vertices, faces, channels, then edge visibility,
    // which exists only when `edgeVis` is filled.
    s->h.vertices = s->owned[0].get();
    s->h.faces = s->owned[1].get();
    s->h.mapChannels = s->owned[2].get();
    if (!edgeVis.empty()) s->h.edgeVisibility = s->owned[3].get();
    s->h.name = "fake";
    return *(samples[time] = std::move(s));
  }

  // Keyed by the exact double. The Sample sits behind a unique_ptr and the handles point at
  // objects it owns, so later insertions do not move what the meshes refer to.
  std::map<double, std::unique_ptr<Sample>> samples;
  std::map<double, int> extraVertices, extraFaces;
  std::map<std::string, LumoPluginParameter *> named;
  std::vector<int> edgeVis;
  bool degenerateFace = false;
  // `live` is gets minus releases: zero after a clear means that no mesh was leaked, and a
  // negative value would mean one released twice.
  int gets = 0, releases = 0, live = 0;
};

class Instance : public BaseMeshInstance {
public:
  explicit Instance(PluginBase *source)
      : BaseMeshInstance(source, source, nullptr, nullptr, 3, nullptr, nullptr, Transform(1), 7) {}
};

Transform translation(const Vector &d) { return Transform(Matrix(1), d); }

// The third weight is derived so that the three sum to one: 0.5 and 0.25 leave 0.25 for the last
// corner.
LumoContext hitAt(int face, float w0, float w1, double time) {
  LumoContext rc;
  rc.hit.faceIndex = face;
  rc.hit.weights[0] = w0;
  rc.hit.weights[1] = w1;
  rc.hit.weights[2] = 1.0f - w0 - w1;
  rc.rayTime = time;
  return rc;
}

// Compares pointers, not contents, so the tables must refer to the very meshes held in
// `sampleMeshes`. An entry from elsewhere gives -1.
int indexOf(const BaseMeshInstance &in, MeshInfo *m) {
  for (int i = 0; i < in.numSamples; i++)
    if (in.sampleMeshes[i] == m) return i;
  return -1;
}

} // namespace

// Two neighbouring samples can be blended only if their vertex and face counts agree. Then `next`
// names the following sample, otherwise the sample itself, as it does for the last one. With three
// equal meshes `next` is 1, 2, 2 and `first` is 0, 0, 2; an extra vertex at 0.5 breaks both pairs,
// so each sample stands alone.
TEST(BaseMeshInstance, NextAndFirstTablesFollowTheCounts) {
  struct Case {
    std::vector<double> times;
    std::map<double, int> extraVertices, extraFaces;
    std::vector<int> next, first;
  } cases[] = {
      {{0.0}, {}, {}, {0}, {0}},
      {{0.0, 1.0}, {}, {{1.0, 1}}, {0, 1}, {0, 1}},
      {{0.0, 0.5, 1.0}, {}, {}, {1, 2, 2}, {0, 0, 2}},
      {{0.0, 0.5, 1.0}, {{0.5, 1}}, {}, {0, 1, 2}, {0, 1, 2}},
  };
  for (const Case &c : cases) {
    FakeSource src;
    src.extraVertices = c.extraVertices;
    src.extraFaces = c.extraFaces;
    Instance in(&src);
    std::vector<Transform> tms(c.times.size(), Transform(1));
    in.compileGeometry(nullptr, tms.data(), c.times.data(), int(c.times.size()));
    // An assert, since the loop below indexes the expected tables by the compiled sample count.
    ASSERT_EQ(in.numSamples, int(c.times.size()));
    for (int i = 0; i < in.numSamples; i++) {
      EXPECT_EQ(indexOf(in, in.nextSampleMeshes[i]), c.next[size_t(i)]) << c.times.size() << " next " << i;
      EXPECT_EQ(indexOf(in, in.firstSampleMeshes[i]), c.first[size_t(i)]) << c.times.size() << " first " << i;
      EXPECT_GE(in.sampleMeshes[i]->getNumFaces(), 2) << "loaded";
    }
    EXPECT_EQ(in.clearGeometry(nullptr), 0);
    EXPECT_EQ(src.live, 0);
    EXPECT_EQ(src.gets, src.releases);
    EXPECT_EQ(in.numSamples, 0);
  }
}

TEST(BaseMeshInstance, WithoutMeshSourceNothingCompiles) {
  PluginBase none;
  Instance in(&none);
  const Transform tm(1);
  const double t = 0.0;
  in.compileGeometry(nullptr, &tm, &t, 1);
  EXPECT_EQ(in.numSamples, 0);
  EXPECT_EQ(in.sampleMeshes, nullptr);
  IntersectionData hit;
  // Non-zero before the call, so the zeros below can only come from invertMapping clearing the hit
  // although there is no mesh.
  hit.primitiveIndex = 5;
  hit.zero = 3;
  const Vector uvw(0.5f, 0.5f, 0.0f);
  EXPECT_EQ(in.invertMapping(&uvw, 1, hit, 0.0f), 0);
  EXPECT_EQ(hit.primitiveIndex, 0);
  EXPECT_EQ(hit.zero, 0);
}

TEST(BaseMeshInstance, EqualTimesCompileAsOneSampleAndASecondCompileReleasesTheFirst) {
  FakeSource src;
  Instance in(&src);
  // The transforms differ although the times are equal. A velocity over this pair would divide by
  // a time step of zero, so the two must collapse into one sample.
  const Transform tms[2] = {Transform(1), translation(Vector(1, 0, 0))};
  const double times[2] = {0.0, 0.0};
  in.compileGeometry(nullptr, tms, times, 2);
  EXPECT_EQ(in.numSamples, 1);
  // There is no clearGeometry in between: the second compile has to release the meshes of the
  // first by itself, or `live` would be above 1.
  in.compileGeometry(nullptr, tms, times, 2);
  EXPECT_EQ(src.live, 1);
  // A moving shade instance on it has no motion.
  BaseMeshShadeInstance<1> si(0, &in);
  LumoContext rc = hitAt(0, 0.2f, 0.3f, 0.5);
  Vector v(1, 1, 1);
  EXPECT_EQ(si.getVelocity(v, rc), Vector(0, 0, 0));
  in.clearGeometry(nullptr);
  EXPECT_EQ(src.live, 0);
}

TEST(BaseMeshInstance, ReferenceMeshIsOfferedOnlyWhenHeld) {
  FakeSource src;
  {
    Instance in(&src);
    const Transform tm(1);
    const double t = 0.0;
    in.compileGeometry(nullptr, &tm, &t, 1);
    BaseMeshShadeInstance<0> si(0, &in);
    EXPECT_EQ(si.newInterface(EXT_REFERENCED_SURFACE), nullptr);
    LumoContext rc = hitAt(0, 0.2f, 0.3f, 0.0);
    rc.hitPoint = Vector(4, 5, 6);
    Vector p;
    EXPECT_EQ(si.getReferencePoint(p, rc), Vector(4, 5, 6)) << "the world point without a reference";
    in.clearGeometry(nullptr);
  }
  // A reference mesh plug-in and transform named by the source.
  FakeSource ref;
  // One object serves both names: the mesh lookup uses getObject and the transform lookup uses
  // getTransform, whose result scales by 2 and then lifts by 1 in z.
  class ObjectParam : public LumoPluginParameter {
  public:
    explicit ObjectParam(PluginBase *p) : p(p) {}
    const char *getName() override { return "reference_mesh"; }
    PluginBase *getObject(int, double, const char **) override { return p; }
    Transform getTransform(int, double) override {
      return Transform(Matrix(Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)), Vector(0, 0, 1));
    }
    PluginBase *p;
  } param(&ref);
  // Entered before the instance is built and compiled, so that the names are there whenever it
  // looks them up.
  src.named["reference_mesh"] = &param;
  src.named["reference_transform"] = &param;
  Instance in(&src);
  const Transform tm(1);
  const double t = 0.0;
  in.compileGeometry(nullptr, &tm, &t, 1);
  ASSERT_NE(in.referenceMesh, nullptr);
  BaseMeshShadeInstance<0> si(0, &in);
  auto *rs = static_cast<ReferencedSurface *>(si.newInterface(EXT_REFERENCED_SURFACE));
  ASSERT_NE(rs, nullptr);
  LumoContext rc = hitAt(0, 0.5f, 0.25f, 0.0);
  Vector p;
  rs->getReferencePoint(p, rc);
  // Face 0 corners (0,0,0), (1,0,0), (0,1,0) at weights 0.5, 0.25, 0.25, doubled and lifted.
  EXPECT_NEAR(p.x, 0.5f, 1e-6);
  EXPECT_NEAR(p.y, 0.5f, 1e-6);
  EXPECT_NEAR(p.z, 1.0f, 1e-6);
  in.clearGeometry(nullptr);
  EXPECT_EQ(ref.live, 0);
  EXPECT_EQ(in.referenceMesh, nullptr);
}

// The blend factor is (rayTime - t0) / (t1 - t0) within the segment. For times 0, 0.25, 1 and ray
// time 0.5 in segment 1 it is 0.25 / 0.75 = 1/3, where assuming even spacing would give 0.
TEST(BaseMeshShade, MovingBlendsUseTheRealSampleTimes) {
  struct Case {
    std::vector<double> times;
    double rayTime;
    int segment;
    float f;
  } cases[] = {
      {{0.0, 1.0}, 0.25, 0, 0.25f},
      {{0.0, 0.5, 1.0}, 0.75, 1, 0.5f},        // even spacing: time * 2 - 1
      {{0.0, 0.25, 1.0}, 0.5, 1, 1.0f / 3.0f}, // uneven: the real times
  };
  for (const Case &c : cases) {
    FakeSource src;
    Instance in(&src);
    std::vector<Transform> tms;
    for (double t : c.times) tms.push_back(translation(Vector(float(3 * t), 0, 0)));
    in.compileGeometry(nullptr, tms.data(), c.times.data(), int(c.times.size()));
    // The template argument 1 selects the moving form and 0 the static one. The segment is passed
    // in by the caller; here it comes from the case table.
    BaseMeshShadeData<1> sd(c.segment, &in);
    LumoContext rc = hitAt(0, 0.5f, 0.25f, c.rayTime);
    Transform out;
    sd.getMapping(out, rc, 1);
    Vector uvw;
    const int i = c.segment;
    // The expected mapping is rebuilt from the two ends of the segment, each with its own inverse
    // transform. `uvw` is written by both calls, so the first result is copied before the second
    // one overwrites it.
    const Transform a = in.sampleMeshes[i]->getUVWTransform(uvw, rc, 1, in.itm[i].m);
    const Vector ua = uvw;
    const Transform b = in.nextSampleMeshes[i]->getUVWTransform(uvw, rc, 1, in.itm[i + 1].m);
    const Vector ub = uvw;
    for (int col = 0; col < 3; col++)
      for (int row = 0; row < 3; row++)
        EXPECT_NEAR(out.m.f[col][row], a.m.f[col][row] * (1 - c.f) + b.m.f[col][row] * c.f, 1e-6);
    for (int row = 0; row < 3; row++) EXPECT_NEAR(out.offs[row], ua[row] * (1 - c.f) + ub[row] * c.f, 1e-6);
    // The mesh scales by (1 + time): derivatives differ between the samples.
    EXPECT_NE(a.m.f[0][0], b.m.f[0][0]);

    // Velocity of a point that the transforms move by 3 per unit time while the
    // mesh scales by (1 + time): the analytic motion of the point.
    BaseMeshShadeInstance<1> si(c.segment, &in);
    Vector v;
    // The point lies at 0.25 * (1 + time) in x and y, so the mesh adds 0.25 per unit time on each
    // axis and the transform adds 3 in x. All cases should give 3.25 and 0.25, whatever the length
    // of the segment.
    si.getVelocity(v, rc);
    const double t0 = c.times[size_t(i)], t1 = c.times[size_t(i) + 1];
    const Vector p0 = in.sampleMeshes[i]->getSurfacePoint(0, Vector(0.5f, 0.25f, 0.25f));
    const Vector p1 = in.nextSampleMeshes[i]->getSurfacePoint(0, Vector(0.5f, 0.25f, 0.25f));
    EXPECT_NEAR(v.x, (p1.x - p0.x) / (t1 - t0) + 3.0, 1e-5);
    EXPECT_NEAR(v.y, (p1.y - p0.y) / (t1 - t0), 1e-5);
    in.clearGeometry(nullptr);
  }
}

TEST(BaseMeshShade, StaticMappingUsesSampleZeroAndNormalsAreUnitFlippedOrZero) {
  FakeSource src;
  src.degenerateFace = true;
  Instance in(&src);
  const Transform tm(Matrix(Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)), Vector(1, 2, 3));
  const double t = 0.0;
  in.compileGeometry(nullptr, &tm, &t, 1);
  BaseMeshShadeData<0> sd(0, &in);
  LumoContext rc = hitAt(0, 0.5f, 0.25f, 0.0);
  Transform out;
  sd.getMapping(out, rc, 1);
  // uvw = object xy; world = 2 * object + offset: d uvw / d world = 1/2.
  EXPECT_NEAR(out.m.f[0][0], 0.5f, 1e-6);
  EXPECT_NEAR(out.m.f[1][1], 0.5f, 1e-6);
  EXPECT_NEAR(out.offs.x, 0.25f, 1e-6);
  // `out` still holds the mapping of channel 1, so this also shows that a missing channel
  // overwrites the result with the identity and a zero offset.
  sd.getMapping(out, rc, 5);
  EXPECT_EQ(out.m, Matrix(1)) << "no such channel";
  EXPECT_EQ(out.offs, Vector(0, 0, 0));

  EXPECT_EQ(sd.newInterface(EXT_MAPPED_SURFACE), static_cast<LumoSDK::MappedSurface *>(&sd));
  EXPECT_EQ(sd.newInterface(EXT_SURFACE_INFO), static_cast<LumoSDK::SurfaceInfoInterface *>(&sd));
  EXPECT_EQ(sd.newInterface(EXT_CHAMFERED_EDGES), static_cast<ChamferedEdgesInterface *>(&sd));
  EXPECT_EQ(sd.newInterface(EXT_LIGHT_LIST), static_cast<LumoSDK::LightListInterface *>(&sd));
  // Without an edge visibility parameter all three edge bits are set.
  EXPECT_EQ(sd.getSurfaceEdgeVisibility(rc), 7);
  EXPECT_EQ(sd.getSurfaceMtlID(rc), 0);
  float box[6];
  sd.getSurfaceBBox(box, rc);
  // World x starts at 1 under this transform, so a 0 here shows that the box is in object space.
  EXPECT_EQ(box[0], 0.0f);
  EXPECT_EQ(box[3], 1.0f);

  // On a flat mesh the rounded normal is the face's, unit length, flipped on the back side.
  Vector c;
  // The result is written to the argument, and the returned reference is that same argument.
  EXPECT_EQ(&sd.getChamferedNormal(c, rc, 0.1f), &c);
  EXPECT_NEAR(c.z, 1.0f, 1e-6);
  LumoContext back = rc;
  back.backSide = 1;
  sd.getChamferedNormal(c, back, 0.1f);
  EXPECT_NEAR(c.z, -1.0f, 1e-6);

  BaseMeshShadeInstance<0> si(0, &in);
  Vector n;
  si.getNormal(n, rc, 1);
  EXPECT_NEAR(n.z, 1.0f, 1e-6);
  rc.backSide = 1;
  si.getGeomNormal(n, rc, 1);
  EXPECT_NEAR(n.z, -1.0f, 1e-6);
  si.getObjectPoint(n, rc);
  EXPECT_NEAR(n.x, 0.25f, 1e-6);
  EXPECT_NEAR(n.y, 0.25f, 1e-6);
  EXPECT_EQ(si.getVelocity(n, rc), Vector(0, 0, 0)) << "the static form does not move";
  // A face of no area has a zero normal, not a NaN one.
  LumoContext flat = hitAt(2, 0.5f, 0.25f, 0.0);
  EXPECT_EQ(si.getGeomNormal(n, flat, 1), Vector(0, 0, 0));
  EXPECT_EQ(si.getNormal(n, flat, 0), Vector(0, 0, 0));
  // A face beyond the mesh reads nothing: zero answers.
  LumoContext stray = hitAt(3, 0.5f, 0.25f, 0.0);
  EXPECT_EQ(si.getNormal(n, stray, 1), Vector(0, 0, 0));
  in.clearGeometry(nullptr);
}

// Face 13 reads the second word shifted right by 9, which fits three bits per face and ten faces
// per word: 13 is 10 + 3, and 3 * 3 = 9. Nothing is masked off afterwards, so 0x7E00 gives 63 and
// not 7. Callers that want a single face's edges have to look at the low three bits only.
TEST(BaseMeshShade, EdgeVisibilityKeepsTheBitsAboveTheFace) {
  struct Case {
    int word;
    int flags;
  } cases[] = {{0xE00, 7}, {0x200, 1}, {0x7E00, 63}};
  for (const Case &c : cases) {
    FakeSource src;
    // Two base faces and 14 more make 16, enough for face 13 to exist.
    src.extraFaces[0.0] = 14;
    src.edgeVis = {0, c.word};
    Instance in(&src);
    const Transform tm(1);
    const double t = 0.0;
    in.compileGeometry(nullptr, &tm, &t, 1);
    BaseMeshShadeData<0> sd(0, &in);
    EXPECT_EQ(sd.getSurfaceEdgeVisibility(hitAt(13, 0.3f, 0.3f, 0.0)), c.flags) << c.word;
    in.clearGeometry(nullptr);
  }
}

namespace {

// Keeps what the context holds when it runs.
struct RecordingShader : MeshShader {
  int runs = 0;
  LumoContext seen;
  Transform mapping;
  // Copies the context and evaluates the mapping during the call, so the test does not need the
  // shade data to stay valid after shade returns.
  void shade(LumoContext &rc) override {
    runs++;
    seen = rc;
    auto *part = static_cast<PluginBase *>(rc.hit.lumoShadeData);
    auto *mapped = static_cast<LumoSDK::MappedSurface *>(part->newInterface(EXT_MAPPED_SURFACE));
    mapped->getMapping(mapping, rc, 1);
  }
};

} // namespace

TEST(MeshShader, ShadeMappedPointSetsTheContextAtAFacePoint) {
  FakeSource src;
  MeshInfo *m = src.getMeshInfo(0.0);
  // No instance compiles this mesh, so the test loads it here and releases it at the end by
  // itself.
  m->load(nullptr);
  const Transform tm(Matrix(Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)), Vector(1, 2, 3));
  // For a uniform scale of 2 the cofactor matrix is 4 times the identity, so a normal carried
  // through it has length 4 and must be normalised to match the unit normal expected below.
  const Matrix nm = LumoSDK::cofactorMatrix(tm.m);
  PluginBase forward;
  int marker = 0;
  // The object point (0.25, 0.25, 0) lands at 2 * point + (1, 2, 3) = (1.5, 2.5, 3). From the
  // camera, the ray starts at the origin and its distance is the length of that vector; otherwise
  // it starts on the point itself, looks against the normal and has distance 0.
  struct Case {
    int fromCamera;
    Vector origin, unitDir;
    double distance;
  } cases[] = {
      {1, Vector(0, 0, 0), Vector(1.5f, 2.5f, 3) / Vector(1.5f, 2.5f, 3).length(), Vector(1.5f, 2.5f, 3).length()},
      {0, Vector(1.5f, 2.5f, 3), Vector(0, 0, -1), 0.0}};
  for (const Case &c : cases) {
    LumoContext rc;
    RecordingShader shader;
    m->shadeMappedPoint(rc, 0, Vector(0.5f, 0.25f, 0.25f), c.fromCamera, 0x20001, 0.0f, tm, nm, &shader, &forward,
                        &marker);
    ASSERT_EQ(shader.runs, 1);
    const LumoContext &s = shader.seen;
    for (int a = 0; a < 3; a++) {
      EXPECT_NEAR(s.hitPoint[a], Vector(1.5f, 2.5f, 3)[a], 1e-6);
      EXPECT_NEAR(s.rayOrigin[a], c.origin[a], 1e-6);
      EXPECT_NEAR(s.unitDirection[a], c.unitDir[a], 1e-6);
    }
    EXPECT_NEAR(s.hitDistance, c.distance, 1e-5);
    EXPECT_EQ(s.normal, Vector(0, 0, 1));
    EXPECT_EQ(s.rayFlags, 0x20001);
    // Only the address of `marker` matters: the pointer has to reach the shader unchanged.
    EXPECT_EQ(s.hit.shadeInstance, &marker);
    EXPECT_EQ(s.hit.shadeData, nullptr);
    EXPECT_EQ(s.hit.faceIndex, 0);
    EXPECT_EQ(s.skipTag, 0u);
    EXPECT_NEAR(shader.mapping.offs.x, 0.25f, 1e-6) << "the uvw of the point";
    EXPECT_NEAR(shader.mapping.m.f[0][0], 0.5f, 1e-6) << "per world unit";
  }
  // A face the mesh does not have runs nothing.
  LumoContext rc;
  RecordingShader shader;
  m->shadeMappedPoint(rc, 99, Vector(0.5f, 0.25f, 0.25f), 1, 0, 0.0f, tm, nm, &shader, nullptr, nullptr);
  EXPECT_EQ(shader.runs, 0);
  src.releaseMeshInfo(m);
}
