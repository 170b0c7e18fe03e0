// The SamplerInfo library and TexSampler as the plug-in manager loads them:
// the descriptor list, the twelve outputs with their interfaces and bounds,
// their values at chosen contexts and frame data, and the material ids of a
// mesh traced through the core.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumo/frame_data.h"
#include "lumo/shading/shade_data.h"
#include "tests/plugins/textures/base/texture_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/mesh_render_fixture.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// Reads the sampler's outputs by name at contexts filled in by hand, and compares them with the
// fields they should come from. The renderer below owns the frame data, so a test can set the time
// and the camera transforms directly and have the sampler find them through the renderer. The
// fixture begins the sampler's frame once, in its setup; later changes to the frame data or the
// context are seen at the next evaluation. The last test builds its own scene and context and
// reads the same sampler at hits that were really traced.
class SamplerFrameRenderer : public FixtureRenderer {
public:
  LumoFrameData *getFrameData() override { return &frame; }
  LumoFrameData frame;
};

// Answers 0 at every call and counts the calls, to show that a refusal ends the enumeration.
struct RefuseAll : EnumPluginDescCallback {
  int call(PluginDesc *) override {
    calls++;
    return 0;
  }
  int calls = 0;
};

class TexSamplerTest : public ::testing::Test {
protected:
  void SetUp() override {
    lib = libs.load(LumoTest::inBuild(TEXSAMPLER_LIBRARY));
    ASSERT_NE(lib, nullptr);
    hooks = libs.create("TexSampler");
    ASSERT_NE(hooks, nullptr);
    hooks->frameBegin(&renderer);
  }
  // The helpers below cast this result without a check, so each name must be asked for with the
  // type its output has. OutputsAnswerTheirOneInterface pins those types down.
  PluginInterface *output(const char *name) { return hooks->getParameterList()->getOutputParam(name); }
  Vector vectorOut(const char *name) { return static_cast<TextureVectorInterface *>(output(name))->getTexVector(rc); }
  float floatOut(const char *name) { return static_cast<TextureFloatInterface *>(output(name))->getTexFloat(rc); }
  int materialID() { return static_cast<TextureIntInterface *>(output("material_id"))->getTexInt(rc); }

  LoadedTextures libs;
  PluginLibDesc *lib = nullptr;
  LumoPluginInterface *hooks = nullptr;
  SamplerFrameRenderer renderer;
  FixtureContext rc;
};

TEST_F(TexSamplerTest, LibraryAndDescriptor) {
  EXPECT_STREQ(lib->getName(), "SamplerInfo");
  EXPECT_STREQ(lib->getDescription(), "Sampler info texture and vector/color operations for Lumo");
  // A refusing callback sees the first descriptor only.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 5);
  RefuseAll refuse;
  // The result counts the descriptors visited, including the one that was refused.
  EXPECT_EQ(lib->enumPluginDescs(&refuse), 1);
  EXPECT_EQ(refuse.calls, 1);
  auto *desc = static_cast<LumoPluginDesc *>(libs.plugins()->findPluginDescByName("TexSampler"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 2005072201u);
  for (uint64_t id : {EXT_LUMO_PLUGIN, EXT_TEXTURE, EXT_TEXTURE_FLOAT, EXT_TEXTURE_VECTOR})
    EXPECT_EQ(desc->supportsInterface(id), id == EXT_LUMO_PLUGIN) << std::hex << id;
  // Its results are reachable only through its outputs.
  EXPECT_EQ(hooks->getPlugin()->newInterface(EXT_TEXTURE), nullptr);
}

TEST_F(TexSamplerTest, OutputsAnswerTheirOneInterface) {
  struct Row {
    const char *name;
    uint64_t id;
  };
  // The rows follow the order of the parameter table and are compared by index. The count must
  // match exactly, so an input parameter added to the sampler would fail here too.
  const std::vector<Row> rows = {
      {"point", EXT_TEXTURE_VECTOR},        {"pointCamera", EXT_TEXTURE_VECTOR}, {"normal", EXT_TEXTURE_VECTOR},
      {"normalCamera", EXT_TEXTURE_VECTOR}, {"gnormal", EXT_TEXTURE_VECTOR},     {"camToWorld", EXT_TEXTURE_TRANSFORM},
      {"view_dir", EXT_TEXTURE_VECTOR},     {"frame_time", EXT_TEXTURE_FLOAT},   {"ray_time", EXT_TEXTURE_FLOAT},
      {"facing_ratio", EXT_TEXTURE_FLOAT},  {"material_id", EXT_TEXTURE_INT},    {"flipped_normal", EXT_TEXTURE_FLOAT}};
  const LumoParameterListDesc *table = hooks->getParameterList()->getDesc();
  ASSERT_EQ(table->getNumParams(), int(rows.size()));
  for (size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(table->getParamName(int(i)), rows[i].name);
    PluginInterface *o = output(rows[i].name);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getInterfaceID(), rows[i].id);
    // An output gives no way back to the plug-in it belongs to.
    EXPECT_EQ(o->getPlugin(), nullptr);
  }
}

TEST_F(TexSamplerTest, FixedBounds) {
  struct Row {
    const char *name;
    float lo, hi;
  };
  // One pair of numbers stands for all three components, as these vector ranges are the same along
  // each axis.
  for (const Row &r : {Row{"point", -1e18f, 1e18f}, Row{"pointCamera", -1e18f, 1e18f}, Row{"normal", -1, 1},
                       Row{"normalCamera", -1, 1}, Row{"gnormal", -1, 1}, Row{"view_dir", -1, 1}}) {
    Vector lo, hi;
    static_cast<TextureVectorInterface *>(output(r.name))->getTexVectorBounds(lo, hi);
    EXPECT_EQ(lo, Vector(r.lo, r.lo, r.lo)) << r.name;
    EXPECT_EQ(hi, Vector(r.hi, r.hi, r.hi)) << r.name;
  }
  // facing_ratio reports [-1, 1] although its value is an absolute one; the range is wider than
  // the values, but it holds them.
  for (const Row &r : {Row{"frame_time", -1e18f, 1e18f}, Row{"ray_time", 0, 1}, Row{"facing_ratio", -1, 1},
                       Row{"flipped_normal", 0, 1}}) {
    float lo, hi;
    static_cast<TextureFloatInterface *>(output(r.name))->getTexFloatBounds(lo, hi);
    EXPECT_EQ(lo, r.lo) << r.name;
    EXPECT_EQ(hi, r.hi) << r.name;
  }
}

TEST_F(TexSamplerTest, ValuesFromTheContextAndTheFrame) {
  renderer.frame.t = 12.5;
  // Scales the axes unequally, swaps two of them and adds an offset, so a wrong transform, a
  // forgotten offset or a hidden normalisation would each change the results.
  renderer.frame.worldToCam = Transform(
      Matrix(Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 3.0f), Vector(0.0f, 1.0f, 0.0f)), Vector(1.0f, 2.0f, 3.0f));
  renderer.frame.camToWorld =
      Transform(Matrix(Vector(0.5f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f), Vector(0.0f, 1.0f / 3.0f, 0.0f)),
                Vector(-0.5f, -3.0f, -2.0f / 3.0f));
  rc.hitPoint = Vector(1.0f, 2.0f, 3.0f);
  rc.normal = normalize(Vector(0.0f, 0.6f, 0.8f));
  rc.gnormal = Vector(0.0f, 0.0f, 1.0f);
  rc.unitDirection = normalize(Vector(0.3f, -0.4f, -0.5f));
  rc.rayTime = 0.25;
  EXPECT_EQ(vectorOut("point"), rc.hitPoint);
  EXPECT_EQ(vectorOut("pointCamera"), renderer.frame.worldToCam * rc.hitPoint);
  EXPECT_EQ(vectorOut("normal"), rc.normal);
  EXPECT_EQ(vectorOut("gnormal"), rc.gnormal);
  EXPECT_EQ(vectorOut("view_dir"), rc.unitDirection);
  const Vector nc = vectorOut("normalCamera");
  // Only the matrix acts on the normal, not the offset that applies to the point.
  EXPECT_EQ(nc, renderer.frame.worldToCam.m * rc.normal);
  // Shows that the scale survives: a result brought back to unit length would fail here.
  EXPECT_GT(std::fabs(nc.length() - 1.0f), 0.5f);
  const Transform c2w = static_cast<TextureTransformInterface *>(output("camToWorld"))->getTexTransform(rc);
  EXPECT_EQ(c2w.m, renderer.frame.camToWorld.m);
  EXPECT_EQ(c2w.offs, renderer.frame.camToWorld.offs);
  // 12.5 and 0.25 are exact in single precision, so the times can be compared without a tolerance.
  // One comes from the frame data, the other from the context.
  EXPECT_EQ(floatOut("frame_time"), 12.5f);
  EXPECT_EQ(floatOut("ray_time"), 0.25f);
}

TEST_F(TexSamplerTest, FacingRatioAndFlippedNormalOnBothSides) {
  rc.normal = normalize(Vector(0.0f, 0.6f, 0.8f));
  const Vector d = normalize(Vector(0.3f, -0.4f, -0.5f));
  // Summed in double and rounded to float once, to match the output to the last bit. The value is
  // about -0.905, so the ratio expected on both sides is 0.905.
  const double dot = double(rc.normal.x) * d.x + double(rc.normal.y) * d.y + double(rc.normal.z) * d.z;
  for (int back : {0, 1}) {
    SCOPED_TRACE(back);
    rc.backSide = back;
    // Turning the ray round changes the sign of the dot product but not its size, so facing_ratio
    // must stay the same while flipped_normal changes.
    rc.unitDirection = back ? -d : d;
    EXPECT_EQ(floatOut("facing_ratio"), std::fabs(float(dot)));
    EXPECT_EQ(floatOut("flipped_normal"), back ? 1.0f : 0.0f);
  }
  // Any nonzero backSide counts as flipped; the output is 1 and not the number itself.
  rc.backSide = 7;
  EXPECT_EQ(floatOut("flipped_normal"), 1.0f);
}

TEST_F(TexSamplerTest, MaterialIDThroughTheShadeData) {
  // No surface data is set yet, and the id is then 0.
  EXPECT_EQ(materialID(), 0);
  // Both are built with the id 9. The 0 expected for the first therefore shows that an id is
  // reported only when the surface data offers it.
  SurfaceIdShadeData silent(false, 9), speaking(true, 9);
  rc.hitSurfaceData = static_cast<PluginBase *>(&silent);
  EXPECT_EQ(materialID(), 0);
  rc.hitSurfaceData = static_cast<PluginBase *>(&speaking);
  EXPECT_EQ(materialID(), 9);
}

// Two faces of one GeomStaticMesh with the material ids 3 and 7, traced
// through the core: each hit reports the id of its face.
TEST_F(TexSamplerTest, MaterialIDsOfAMeshTracedThroughTheCore) {
  meshrender::MeshScene s;
  const std::vector<Vector> verts = {Vector(-1.0f, -1.0f, 5.0f), Vector(1.0f, -1.0f, 5.0f), Vector(1.0f, 1.0f, 5.0f),
                                     Vector(-1.0f, 1.0f, 5.0f)};
  // Two triangles share the diagonal from (-1, -1) to (1, 1): the first takes the corner (1, -1),
  // the second the corner (-1, 1).
  Plugin *mesh = s.addMesh(verts, {0, 1, 2, 0, 2, 3});
  // One id for each face, in face order. The mesh receives a plain pointer while the unique_ptr
  // keeps ownership, so the list lives on through the tracing below. It is set before the scene
  // begins.
  auto ids = std::make_unique<DefIntListParam>("face_mtlIDs");
  ids->setCount(2);
  *ids->item(0) = 3;
  *ids->item(1) = 7;
  static_cast<LumoPluginInterface *>(mesh->newInterface(EXT_LUMO_PLUGIN))->setParameter(ids.get());
  s.addNode(mesh);
  ASSERT_EQ(s.begin(), 1);
  struct Row {
    float x, y;
    int id;
  };
  // Face 0 lies below the diagonal x = y, face 1 above it.
  for (const Row &r : {Row{0.5f, -0.5f, 3}, Row{-0.5f, 0.5f, 7}, Row{0.9f, 0.1f, 3}, Row{-0.2f, 0.7f, 7}}) {
    SCOPED_TRACE(testing::Message() << r.x << " " << r.y);
    // The rays run straight along z, so x and y of the origin are also those of the hit. The
    // chosen points lie inside the square and off the diagonal, which leaves no doubt about the
    // face.
    const Vector origin(r.x, r.y, 0.0f), dir(0.0f, 0.0f, 1.0f);
    const meshrender::Trace t = s.trace(origin, dir);
    ASSERT_TRUE(t.hit);
    LumoContext hit;
    hit.renderer = &s.renderer;
    hit.setRay(0, 0, origin, dir, 0, 0.0, 0.0, 1e18, nullptr, 1.0f);
    hit.skipTag = 0;
    ASSERT_TRUE(hit.finishHit(1, &t.record, 0));
    // Read with the traced context and not with the fixture's rc, so the id must come from the
    // surface data this hit carries.
    EXPECT_EQ(static_cast<TextureIntInterface *>(output("material_id"))->getTexInt(hit), r.id);
  }
  s.end();
}

} // namespace
