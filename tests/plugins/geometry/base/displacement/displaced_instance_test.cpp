// The displaced-mesh instance base over a GeomStaticMesh plane, with small
// test textures of exact bounds: settings of a compile, evaluation (static,
// moving, at weights), clamping, edge segments, progress relays, both
// displacement shaders and the moving shade instance's velocity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumo/parameter_list.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_renderer.h"
#include "plugins/geometry/base/displacement/base_displaced_mesh_instance.h"
#include "plugins/geometry/base/displacement/base_displaced_mesh_shade.h"
#include "plugins/geometry/base/displacement/displacement_mesh_shader.h"
#include "plugins/geometry/base/displacement/displacement_normal_shader.h"
#include "tests/support/displacement_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/params/texture_interfaces.h"

using namespace meshrender;

namespace {

// Hands the base a mesh, an identity transform, null for its other pointers and zero for its two
// numbers. What a test needs beyond that reaches the instance through setDisplacementParams and
// compileGeometry.
class TestDisplacedInstance : public BaseDisplacedMeshInstance {
public:
  explicit TestDisplacedInstance(PluginBase *mesh)
      : BaseDisplacedMeshInstance(mesh, nullptr, nullptr, nullptr, 0, nullptr, nullptr, Transform(1), 0) {}
};

// Progress that records titles and answers a set abort flag.
class DispProgress : public RecordingProgress {
public:
  // A null title is stored as text because a std::string cannot be built from a null pointer. It
  // also stays distinct from the empty title that endProgress is expected to send.
  void SetProgTitle(const char *t) override { titles.push_back(t ? t : "<null>"); }
  int GetAbort() override { return abort; }
  std::vector<std::string> titles;
  int abort = 0;
};

Transform translation(float x, float y, float z) { return Transform(Matrix(1), Vector(x, y, z)); }

// One mesh, one instance and a renderer with a known camera. The instance is deleted here, while
// the mesh comes from the MeshScene and is not. The destructor body runs before the members are
// destroyed, so the mesh and the renderer still exist while the instance is cleared.
struct DispScene {
  MeshScene s;
  DispContextRenderer renderer;
  Plugin *mesh = nullptr;
  TestDisplacedInstance *inst = nullptr;

  DispScene() {
    // The square [-1, 1]^2 at z = 0, two faces facing +z.
    mesh = s.addMesh({Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)}, {0, 1, 2, 0, 2, 3});
    inst = new TestDisplacedInstance(static_cast<PluginBase *>(mesh));
    // The camera sits 10 units above the plane. One radian over 100 pixels makes a pixel 0.01 rad,
    // which is 0.1 units at the plane's centre. The view-dependent edge counts and the footprint
    // check build on these values.
    renderer.fd.camToWorld.offs = Vector(0.0f, 0.0f, 10.0f);
    renderer.fd.fov = 1.0f;
    renderer.fd.img_width = 100;
  }
  ~DispScene() {
    // This also runs for a scene that was never compiled and for one that a test has already
    // cleared, so clearGeometry has to accept both.
    inst->clearGeometry(&renderer);
    delete inst;
  }
  // Derives the bounds from the textures first, then hands over the settings, then compiles. The
  // sample count comes from times alone, so tms needs at least as many entries. A test that wants
  // bounds other than the derived ones has to bypass this helper.
  void compile(const DisplacementParams &p, std::vector<Transform> tms = {Transform(1)},
               std::vector<double> times = {0.0}) {
    inst->setDisplacementParams(deriveDisplacementParams(nullptr, p, 0, &renderer));
    inst->compileGeometry(&renderer, tms.data(), times.data(), int(times.size()));
  }
};

// The colour cases expect 2 * 0.6 = 1.2, where 0.6 is the mean of 0.3, 0.6 and 0.9. Alpha stays
// out: a mean over all four channels would be 0.5125 and give 1.025. Both textures are constant,
// so the lower and upper bound each equal the displaced value, shift included.
TEST(DisplacedInstance, TextureValueTimesAmountPlusShiftWithBoundsFromTheRange) {
  DispConstColorTex color(AColor(0.3f, 0.6f, 0.9f, 0.25f));
  DispLinearFloatTex half(0.5f, Vector(0, 0, 0), 0.5f, 0.5f);
  struct Case {
    const char *name;
    bool useColor, useFloat;
    float amount, shift, expected, lo, hi;
  } cases[] = {
      {"colour", true, false, 2.0f, 0.0f, 1.2f, 1.2f, 1.2f},
      {"float", false, true, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f},
      {"colour wins over float", true, true, 2.0f, 0.0f, 1.2f, 1.2f, 1.2f},
      {"shift added", false, true, 2.0f, 0.25f, 1.25f, 1.25f, 1.25f},
  };
  for (const Case &c : cases) {
    DispScene d;
    DisplacementParams p;
    p.colorTexture = c.useColor ? &color : nullptr;
    p.floatTexture = c.useFloat ? &half : nullptr;
    p.amount = c.amount;
    p.shift = c.shift;
    d.compile(p);
    EXPECT_NEAR(d.inst->getMinBound().z, c.lo, 1e-6f) << c.name;
    EXPECT_NEAR(d.inst->getMaxBound().z, c.hi, 1e-6f) << c.name;
    // The displacement is a vector with its value in z, so the bounds have nothing in x.
    EXPECT_EQ(d.inst->getMinBound().x, 0.0f);
    const Vector v = d.inst->getDisplacement(0, 0, 0.25f, 0.25f, nullptr);
    EXPECT_EQ(v.x, 0.0f) << c.name;
    EXPECT_EQ(v.y, 0.0f) << c.name;
    EXPECT_NEAR(v.z, c.expected, 1e-6f) << c.name;
    // The same weights as the two-number call above, written out in full: the first is 1 - 0.25 -
    // 0.25 = 0.5. This overload is asked about face 1, so both faces of the square are covered.
    const Vector w(0.5f, 0.25f, 0.25f);
    EXPECT_NEAR(d.inst->getDisplacement(0, 1, &w, nullptr).z, c.expected, 1e-6f) << c.name;
    if (c.useColor) {
      EXPECT_EQ(half.reads, 0) << c.name << ": the float texture is not read beside a colour one";
    }
    // The texture is shared by the cases. Without the reset, the reads of the "float" case would
    // still be counted when "colour wins over float" expects none.
    half.reads = 0;
    EXPECT_EQ(d.renderer.taken, d.renderer.released) << c.name;
  }
}

// With globals on, amount and shift are scaled by the sequence's amount: 1.5 * 2 = 3 and 0.5 * 2 =
// 1. Edge length, view dependence and the subdivision limit are replaced outright. Water level and
// continuity keep the record's values in both cases.
TEST(DisplacedInstance, UseGlobalsTakesTheSequenceBlock) {
  DispContextRenderer r;
  r.sd.params.displacement.edgeLength = 3.0f;
  r.sd.params.displacement.viewDependent = 1;
  r.sd.params.displacement.maxSubdivs = 100;
  r.sd.params.displacement.amount = 2.0f;
  DisplacementParams rec;
  rec.amount = 1.5f;
  rec.shift = 0.5f;
  rec.edgeLength = 7.0f;
  rec.viewDependent = 0;
  rec.maxSubdivs = 9;
  rec.waterLevel = -3.0f;
  rec.keepContinuity = 1;
  struct Case {
    int useGlobals;
    float amount, shift, edgeLength;
    int viewDependent, maxSubdivs;
  } cases[] = {{1, 3.0f, 1.0f, 3.0f, 1, 100}, {0, 1.5f, 0.5f, 7.0f, 0, 9}};
  for (const Case &c : cases) {
    const DisplacementParams g = deriveDisplacementParams(nullptr, rec, c.useGlobals, &r);
    EXPECT_EQ(g.amount, c.amount) << c.useGlobals;
    EXPECT_EQ(g.shift, c.shift) << c.useGlobals;
    EXPECT_EQ(g.edgeLength, c.edgeLength) << c.useGlobals;
    EXPECT_EQ(g.viewDependent, c.viewDependent) << c.useGlobals;
    EXPECT_EQ(g.maxSubdivs, c.maxSubdivs) << c.useGlobals;
    EXPECT_EQ(g.waterLevel, -3.0f) << c.useGlobals;
    EXPECT_EQ(g.keepContinuity, 1) << c.useGlobals;
    // No texture: both bounds are the shift.
    EXPECT_EQ(g.minBound.z, c.shift) << c.useGlobals;
    EXPECT_EQ(g.maxBound.z, c.shift) << c.useGlobals;
  }
}

// The record is read after the plug-in's parameters are cached at time 0,
// and the float texture's range gives the bounds.
TEST(DisplacedInstance, SettingsAreTheParametersCachedAtCompile) {
  LumoParameterListDesc desc;
  desc.addParamFloat("displacement_amount", 1.0f);
  desc.addParamFloat("water_level", -1e30f);
  DisplacementParams rec;
  LumoParameterList list(&desc);
  // The cache is given the addresses of fields inside rec, so refreshing it writes into rec
  // itself. The record therefore has to stay in place for as long as the list may be cached.
  ASSERT_EQ(list.setParamCache("displacement_amount", &rec.amount), 1);
  ASSERT_EQ(list.setParamCache("water_level", &rec.waterLevel), 1);
  DefRealParam amount("displacement_amount", 2.5), water("water_level", 0.125);
  list.setParameter(&amount);
  list.setParameter(&water);
  DispLinearFloatTex tex(0.0f, Vector(0, 0, 0), -0.5f, 2.0f);
  rec.floatTexture = &tex;
  rec.shift = 1.0f;
  DispContextRenderer r;
  const DisplacementParams p = deriveDisplacementParams(&list, rec, 0, &r);
  EXPECT_EQ(p.amount, 2.5f);
  EXPECT_EQ(p.waterLevel, 0.125f);
  // Each end of the range goes through amount and shift: -0.5 * 2.5 + 1 = -0.25 and 2 * 2.5 + 1 =
  // 6. These values are exact in binary, which allows comparison without a tolerance.
  EXPECT_EQ(p.minBound.z, -0.25f);
  EXPECT_EQ(p.maxBound.z, 6.0f);
}

// With both bounds at 0, a clamp would turn the shift of 5 into 0, so getting 5 back shows that no
// clamp is applied without a texture. The scene's compile helper is avoided because it would
// derive bounds of 5 and hide the difference.
TEST(DisplacedInstance, NoTextureGivesTheShiftUnclamped) {
  DispScene d;
  DisplacementParams p;
  p.shift = 5.0f;
  d.inst->setDisplacementParams(p); // bounds left at 0
  const Transform tm(1);
  const double t = 0.0;
  d.inst->compileGeometry(&d.renderer, &tm, &t, 1);
  EXPECT_EQ(d.inst->getDisplacement(0, 0, 0.2f, 0.2f, nullptr).z, 5.0f);
  EXPECT_EQ(d.inst->getDisplacement(0, 0, 0.2f, 0.2f, nullptr, 0.5f).z, 5.0f);
  EXPECT_EQ(d.renderer.taken, 0) << "no context is taken without a texture";
}

// Without a shading context for the thread, or without compiled samples, the
// texture reads as 0: the shift, clamped.
TEST(DisplacedInstance, NoContextOrNoSamplesGiveTheClampedShift) {
  // The range 0 to 1 with a shift of -3 gives bounds -3 and -2. A texture read of 0.5 would give
  // -2.5, so the expected -3 tells a skipped read from a real one.
  DispLinearFloatTex tex(0.5f, Vector(0, 0, 0), 0.0f, 1.0f);
  DisplacementParams p;
  p.floatTexture = &tex;
  p.amount = 1.0f;
  p.shift = -3.0f;
  DispScene d;
  d.compile(p);
  EXPECT_EQ(d.inst->getDisplacement(7, 0, 0.2f, 0.2f, nullptr).z, -3.0f) << "thread without a context";
  EXPECT_EQ(tex.reads, 0);
  DispScene never;
  never.inst->setDisplacementParams(deriveDisplacementParams(nullptr, p, 0, &never.renderer));
  EXPECT_EQ(never.inst->getDisplacement(0, 0, 0.2f, 0.2f, nullptr).z, -3.0f) << "not compiled";
  EXPECT_EQ(never.inst->getDisplacement(0, 0, 0.2f, 0.2f, nullptr, 0.5f).z, -3.0f) << "not compiled";
  const Vector w(0.2f, 0.4f, 0.4f);
  EXPECT_EQ(never.inst->getDisplacement(0, 0, &w, nullptr).z, -3.0f) << "not compiled";
  // With no compiled sample there is no mesh data to take a normal from, and the answer is the
  // zero vector. Callers that normalise it have to allow for that.
  EXPECT_EQ(never.inst->getNormal(0, 0, 0.2f, 0.2f).length(), 0.0f);
}

// Values outside the texture's declared range are clamped into it, in
// whichever order the amount puts the two bounds.
TEST(DisplacedInstance, ClampsIntoTheOrderedBounds) {
  struct Case {
    const char *name;
    float value, amount, expected;
  } cases[] = {
      {"inside", 0.5f, 2.0f, 1.0f},
      {"above the upper bound", 3.0f, 2.0f, 2.0f},
      {"below the lower bound", -1.0f, 2.0f, 0.0f},
      {"at the lower bound", 0.0f, 2.0f, 0.0f},
      {"at the upper bound", 1.0f, 2.0f, 2.0f},
      {"negative amount keeps its range", 0.5f, -2.0f, -1.0f},
      {"negative amount, above", 3.0f, -2.0f, -2.0f},
  };
  for (const Case &c : cases) {
    DispScene d;
    DispLinearFloatTex tex(c.value, Vector(0, 0, 0), 0.0f, 1.0f);
    DisplacementParams p;
    p.floatTexture = &tex;
    p.amount = c.amount;
    d.compile(p);
    EXPECT_FLOAT_EQ(d.inst->getDisplacement(0, 0, 0.3f, 0.3f, nullptr).z, c.expected) << c.name;
  }
}

// Samples translated 2 apart along x, a texture h = P.x: the shading point is
// the segment's first sample's mesh point placed by the blend of the
// segment's transforms, extrapolated beyond the frame's interval.
TEST(DisplacedInstance, MovingBlendsTheSegmentsTransforms) {
  struct Case {
    std::vector<double> times;
    float time, offset;
  } cases[] = {
      {{0.0, 1.0}, 0.0f, 0.0f},
      {{0.0, 1.0}, 0.5f, 1.0f},
      {{0.0, 1.0}, 1.0f, 2.0f},
      {{0.0, 1.0}, 1.5f, 3.0f},
      {{0.0, 1.0}, -0.5f, -1.0f},
      // Uneven samples at 0, 0.25 and 1 placed 2 apart: the segment and its
      // fraction come from the real times, not from (n - 1) time.
      {{0.0, 0.25, 1.0}, 0.25f, 2.0f},
      {{0.0, 0.25, 1.0}, 0.625f, 3.0f},
      {{0.0, 0.25, 1.0}, 1.375f, 5.0f},
  };
  for (const Case &c : cases) {
    DispScene d;
    // The range is far wider than the reachable x values, so clamping cannot hide a misplaced
    // shading point.
    DispLinearFloatTex tex(0.0f, Vector(1, 0, 0), -100.0f, 100.0f);
    DisplacementParams p;
    p.floatTexture = &tex;
    p.amount = 1.0f;
    std::vector<Transform> tms;
    for (size_t k = 0; k < c.times.size(); k++) tms.push_back(translation(2.0f * float(k), 0, 0));
    d.compile(p, tms, c.times);
    // Face 0 is (-1,-1), (1,-1), (1,1); weights (0.5, 0.25, 0.25) give x = 0.
    const float z = d.inst->getDisplacement(0, 0, 0.25f, 0.25f, nullptr, c.time).z;
    EXPECT_NEAR(z, c.offset, 1e-5f) << "time " << c.time;
    EXPECT_EQ(tex.lastFlags, 0x20001) << "a camera ray evaluating a displacement";
    EXPECT_EQ(tex.lastTime, 0.0) << "shaded at time 0";
  }
}

// For a rotation the cofactor matrix is the rotation itself. A unit normal along +z therefore
// blends at time 0.5 to (0, -0.5, 0.5), whose length is about 0.707. The shorter length is
// expected, and callers needing a unit normal must normalise.
TEST(DisplacedInstance, NormalsFromTheMeshData) {
  DispScene d;
  DisplacementParams p;
  // A quarter turn about x: +z goes to -y.
  const Matrix turn(Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, -1, 0));
  d.compile(p, {Transform(1), Transform(turn, Vector(0, 0, 0))}, {0.0, 1.0});
  const Vector s = d.inst->sampleMesh(0)->getSmoothNormal(0, Vector(0.6f, 0.2f, 0.2f));
  const Vector n0 = d.inst->getNormal(0, 0, 0.2f, 0.2f);
  EXPECT_NEAR((n0 - s).length(), 0.0f, 1e-6f);
  // Rules out a zero normal, for which the comparison above would pass without showing anything.
  EXPECT_GT(s.z, 0.0f);
  const Vector half = d.inst->getNormal(0, 0, 0.2f, 0.2f, 0.5f);
  const Vector expected = s * 0.5f + (LumoSDK::cofactorMatrix(turn) * s) * 0.5f;
  EXPECT_NEAR((half - expected).length(), 0.0f, 1e-6f) << "blended, not normalised";
}

// Each count is the edge's length over the edge length setting, held between 1 and the maximum: 10
// / 4 = 2.5 gives 2, 1 / 4 gives 1, and 10000 / 4 = 2500 is cut to 256. A zero edge length gives
// the maximum unless the edge itself has no length. A maximum of 0 still leaves one segment.
TEST(DisplacedInstance, EdgeSubdivs) {
  struct Case {
    const char *name;
    int viewDependent;
    float edgeLength;
    int maxSubdivs;
    Vector a, b;
    float fov;
    float expected;
  } cases[] = {
      {"10 over 4", 0, 4.0f, 256, Vector(0, 0, 0), Vector(10, 0, 0), 1.0f, 2.0f},
      {"shorter than one edge length", 0, 4.0f, 256, Vector(0, 0, 0), Vector(1, 0, 0), 1.0f, 1.0f},
      {"capped by max", 0, 4.0f, 256, Vector(0, 0, 0), Vector(10000, 0, 0), 1.0f, 256.0f},
      {"zero edge length", 0, 0.0f, 16, Vector(0, 0, 0), Vector(1, 0, 0), 1.0f, 16.0f},
      {"zero edge length, zero edge", 0, 0.0f, 16, Vector(1, 0, 0), Vector(1, 0, 0), 1.0f, 1.0f},
      {"no max", 0, 4.0f, 0, Vector(0, 0, 0), Vector(100, 0, 0), 1.0f, 1.0f},
      // A maximum past the bound of every cut is held to it (1024).
      {"huge ratio", 0, 1e-30f, 2147483647, Vector(0, 0, 0), Vector(1e30f, 0, 0), 1.0f, 1024.0f},
      // Camera at (0, 0, 10), 100 pixels over 1 radian: an edge of 1 at
      // distance 10 is 0.1 rad, 10 pixels, over 4: 2.
      {"view dependent", 1, 4.0f, 256, Vector(0, 0, 0), Vector(1, 0, 0), 1.0f, 2.0f},
      {"endpoint at the camera", 1, 4.0f, 256, Vector(0, 0, 10), Vector(5, 0, 0), 1.0f, 1.0f},
      {"at the camera ignores max", 1, 4.0f, 0, Vector(0, 0, 10), Vector(5, 0, 0), 1.0f, 1.0f},
      {"zero field of view", 1, 4.0f, 64, Vector(0, 0, 0), Vector(1, 0, 0), 0.0f, 64.0f},
  };
  for (const Case &c : cases) {
    DispScene d;
    DisplacementParams p;
    p.viewDependent = c.viewDependent;
    p.edgeLength = c.edgeLength;
    p.maxSubdivs = c.maxSubdivs;
    // The view is set before compile, so it is in place whichever of the two later calls reads it.
    // A field of view of 0 leaves no finite pixel angle, and that case expects the maximum.
    d.renderer.fd.fov = c.fov;
    d.compile(p);
    EXPECT_EQ(d.inst->getEdgeSubdivs(c.a, c.b), c.expected) << c.name;
  }
}

TEST(DisplacedInstance, ProgressAndAbortRelayToTheSequence) {
  DispScene d;
  d.compile(DisplacementParams());
  EXPECT_EQ(d.inst->checkAbort(), 0) << "no progress callback";
  d.inst->beginProgress("x");
  d.inst->endProgress();
  DispProgress progress;
  // The callback is installed after compile and must still be found, so the instance has to look
  // it up through the renderer at the time of the call. The calls above ran with no callback and
  // had to do nothing.
  d.renderer.sd.progress = &progress;
  progress.abort = 1;
  EXPECT_EQ(d.inst->checkAbort(), 1);
  d.inst->beginProgress("Presampling displacement");
  d.inst->endProgress();
  EXPECT_EQ(progress.titles, (std::vector<std::string>{"Presampling displacement", ""}));
  EXPECT_EQ(d.inst->needsPresampling(), 1);
  EXPECT_EQ(d.inst->reservedTrue(), 1);
  d.inst->clearGeometry(&d.renderer);
  // Clearing drops the pointer to the renderer. The scene's destructor then clears the same
  // instance a second time.
  EXPECT_EQ(d.inst->renderer, nullptr);
}

// The mesh shader through the mesh data at points of both faces, against the
// texture's analytic value at the face point, with the ray from the camera.
TEST(DisplacementShaders, MeshShaderReadsTheTextureAtTheFacePoint) {
  DispScene d;
  DispLinearFloatTex tex(0.25f, Vector(0.5f, -0.75f, 0.0f), -10.0f, 10.0f);
  DisplacementParams p;
  p.floatTexture = &tex;
  p.amount = 3.0f;
  d.compile(p);
  // The corners repeat the scene's index list 0, 1, 2 and 0, 2, 3. A change to the mesh in
  // DispScene has to be made here too.
  const Vector corners[2][3] = {{Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0)},
                                {Vector(-1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)}};
  const Vector weights[] = {Vector(1, 0, 0), Vector(0.2f, 0.3f, 0.5f), Vector(0.6f, 0.1f, 0.3f)};
  for (int face = 0; face < 2; face++)
    for (const Vector &w : weights) {
      DisplacementMeshShader shader(&p);
      LumoContext &rc = d.renderer.context;
      d.inst->sampleMesh(0)->shadeMappedPoint(rc, face, w, 1, displacementRayFlags, 0.0f, d.inst->tm[0], d.inst->nm[0],
                                              &shader, nullptr, nullptr);
      const Vector at = corners[face][0] * w.x + corners[face][1] * w.y + corners[face][2] * w.z;
      EXPECT_NEAR(shader.result.z, 3.0f * (0.25f + 0.5f * at.x - 0.75f * at.y), 1e-5f) << face;
      EXPECT_EQ(shader.result.x, 0.0f);
      EXPECT_NEAR(rc.rayOrigin.z, 10.0f, 1e-6f) << "from the camera";
      const Vector dir = (at - Vector(0, 0, 10)) / (at - Vector(0, 0, 10)).length();
      EXPECT_NEAR(dotf(rc.unitDirection, dir), 1.0f, 1e-6f);
      const float dist = (at - Vector(0, 0, 10)).length();
      EXPECT_NEAR(rc.footprint[0], dist * 1.0f / 100.0f, 1e-5f) << "one pixel at the point's distance";
    }
  DispLinearFloatTex none(0.0f, Vector(0, 0, 0), 0.0f, 0.0f);
  // Neither texture is set, and the shader must then leave a height of 0.
  DisplacementParams empty;
  DisplacementMeshShader shader(&empty);
  d.inst->sampleMesh(0)->shadeMappedPoint(d.renderer.context, 0, weights[1], 1, displacementRayFlags, 0.0f,
                                          d.inst->tm[0], d.inst->nm[0], &shader, nullptr, nullptr);
  EXPECT_EQ(shader.result.z, 0.0f);
}

TEST(DisplacementShaders, NormalShaderKeepsNForAFlatTextureAndItsLengthForATilt) {
  DispScene d;
  DispConstColorTex flat(AColor(0.5f, 0.5f, 0.5f, 1.0f));
  DispLinearFloatTex slope(0.0f, Vector(1.0f, 0.0f, 0.0f), -10.0f, 10.0f);
  DisplacementParams p;
  // Compiled without textures, since this test needs the instance just for its mesh data and
  // transforms. The shader gets the address of p, which is refilled for each case below.
  d.compile(p);
  struct Case {
    const char *name;
    TextureInterface *color;
    TextureFloatInterface *flt;
    bool tilted;
  } cases[] = {{"constant colour", &flat, nullptr, false},
               {"no texture", nullptr, nullptr, false},
               {"colour wins over a slope", &flat, &slope, false},
               {"slope", nullptr, &slope, true}};
  for (const Case &c : cases) {
    p.colorTexture = c.color;
    p.floatTexture = c.flt;
    p.amount = 0.5f;
    DisplacementNormalShader shader(&p);
    LumoContext &rc = d.renderer.context;
    d.inst->sampleMesh(0)->shadeMappedPoint(rc, 0, Vector(0.2f, 0.3f, 0.5f), 1, displacementRayFlags, 0.0f,
                                            d.inst->tm[0], d.inst->nm[0], &shader, nullptr, nullptr);
    const Vector n = rc.normal;
    EXPECT_NEAR(shader.result.length(), n.length(), 1e-5f) << c.name;
    // The cosine between the new and the old normal. A height rising by 0.5 per unit along x tilts
    // a plane's normal by about 26.6 degrees, a cosine of 0.894, well under the 0.9999 limit.
    // Dividing by both lengths keeps the test independent of the length of N.
    const float along = dotf(shader.result, n) / (n.length() * shader.result.length());
    if (c.tilted) {
      EXPECT_LT(along, 0.9999f) << c.name;
    } else {
      EXPECT_NEAR(shader.result.x, n.x, 1e-6f) << c.name;
      EXPECT_NEAR(shader.result.y, n.y, 1e-6f) << c.name;
      EXPECT_NEAR(shader.result.z, n.z, 1e-6f) << c.name;
    }
    EXPECT_EQ(rc.differences[2].length(), 0.0f) << c.name;
    EXPECT_NEAR(dotf(rc.differences[0], n), 0.0f, 1e-6f) << c.name << ": perpendicular to N";
  }
}

// The two samples lie 2 units and 0.5 time units apart, hence a velocity of 4. The static variant
// wraps the same moving instance, so the template argument decides the result and not the number
// of samples.
TEST(DisplacedShadeInstance, MovingVelocityIsTheUndisplacedPointsAndStaticIsZero) {
  DispScene d;
  d.compile(DisplacementParams(), {Transform(1), translation(2, 0, 0)}, {0.0, 0.5});
  LumoContext rc;
  rc.hit.faceIndex = 0;
  rc.hit.weights[0] = 0.2f;
  rc.hit.weights[1] = 0.3f;
  rc.hit.weights[2] = 0.5f;
  rc.rayTime = 0.5;
  BaseDisplacedMeshShadeInstance<1> moving(0, d.inst);
  BaseDisplacedMeshShadeInstance<0> still(0, d.inst);
  Vector v;
  moving.getVelocity(v, rc);
  EXPECT_NEAR(v.x, 4.0f, 1e-5f) << "2 units over 0.5";
  EXPECT_NEAR(v.y, 0.0f, 1e-6f);
  // v still holds the moving result, so the zero has to be written by this call.
  still.getVelocity(v, rc);
  EXPECT_EQ(v.length(), 0.0f);
}

} // namespace
