// Exported-host scenes rendered through the front end: geometry placed by
// TormakNode and shaded by MtlTormak, a mirror layer on a plane at z = -3
// facing the camera, against a red environment. The centre pixel's mirror
// ray goes straight back past the camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/renderer/advanced_plugin_renderer.h"
#include "frontend/renderer/sequence_data.h"
#include "lumo/lumo_vfb.h"
#include "lumo/region_done_callback.h"
#include "lumo/render_channel.h"
#include "lumo/sdk.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"

using namespace LUtils;

namespace {

const Color kRed(1.0f, 0.0f, 0.0f), kBlue(0.0f, 0.0f, 1.0f), kGreen(0.0f, 1.0f, 0.0f);

class HostSceneRenderer : public TmkLumoCore::AdvancedPluginRenderer {
public:
  static constexpr int size = 9;
  HostSceneRenderer() {
    for (const char *lib : {"GeomStaticMesh", "GeomSphere", "GeomPlane", "TormakNode", "MtlTormak", "BRDFReflection",
                            "BRDFDiffuse", "LightOmni", "GeomStaticDisplacedMesh"})
      EXPECT_TRUE(load_library((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + lib + ".so").c_str())) << lib;
  }
  ~HostSceneRenderer() override {
    vfb->deleteRegionDoneCallback(receiver);
    deleteDefaultLumoVFB(vfb);
  }
  void setupSequenceData(TmkLumoCore::SequenceData *sd) override {
    AdvancedPluginRenderer::setupSequenceData(sd);
    sd->imageOutput = receiver;
    sd->threadCount = 1;
    sd->progress = &progress;
    // No light from the viewer: the mirror shows only what it reflects.
    sd->params.options.light_doDefaultLights = 0;
    for (int s : {SequenceDataBgMap::Background, SequenceDataBgMap::Reflection, SequenceDataBgMap::Refraction})
      sd->slots[s] = {kRed, nullptr, 1.0f};
  }
  void setupFrameData(TmkLumoCore::FrameData *fd, TmkLumoCore::SequenceData *sd) override {
    AdvancedPluginRenderer::setupFrameData(fd, sd);
    fd->img_width = fd->img_height = size;
  }

  Plugin *make(const char *type) {
    static int n = 0;
    const std::string name = std::string(type) + std::to_string(++n);
    return new_plugin(type, std::wstring(name.begin(), name.end()));
  }
  void set(Plugin *p, LumoPluginParameter *v) {
    values.emplace_back(v);
    EXPECT_EQ(static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN))->setParameter(v), 1) << v->getName();
  }
  // A mirror-layered host material; `extra` are its own parameters.
  Plugin *mirrorMaterial(std::vector<LumoPluginParameter *> extra = {}) {
    Plugin *mirror = make("BRDFReflection");
    set(mirror, new DefColorParam("color", Color(1.0f)));
    set(mirror, new DefColorParam("transparency", Color(1.0f)));
    set(mirror, new DefFloatParam("reflectionGlossiness", 1.0f));
    return hostMaterial(mirror, std::move(extra));
  }
  Plugin *hostMaterial(Plugin *layer, std::vector<LumoPluginParameter *> extra = {}) {
    Plugin *m = make("MtlTormak");
    auto *list = new DefPluginListParam("brdfs");
    list->addPlugin(layer);
    set(m, list);
    for (LumoPluginParameter *v : extra) set(m, v);
    return m;
  }
  void sphere(Plugin *material, const Vector &at) {
    Plugin *g = make("GeomSphere");
    set(g, new DefFloatParam("radius", 1.0f));
    place(g, material, at);
  }
  // A square of side `side` facing +z.
  void plane(Plugin *material, const Vector &at, double side = 40.0) {
    Plugin *g = make("GeomPlane");
    set(g, new DefRealParam("a", side));
    set(g, new DefRealParam("b", side));
    set(g, new DefIntParam("subdivsX", 1));
    set(g, new DefIntParam("subdivsY", 1));
    place(g, material, at);
  }
  void place(Plugin *g, Plugin *material, const Vector &at) {
    Plugin *node = make("TormakNode");
    set(node, new DefPluginParam("geometry", g));
    set(node, new DefPluginParam("material", material));
    set(node, new DefTransformParam("transform", Transform(Matrix(1), at)));
  }
  // A white diffuse layer.
  Plugin *white() {
    Plugin *d = make("BRDFDiffuse");
    set(d, new DefColorParam("color", Color(1.0f)));
    return d;
  }
  void omniLight(const Vector &at) {
    Plugin *light = make("LightOmni");
    set(light, new DefTransformParam("transform", Transform(Matrix(1), at)));
  }
  // The centre pixel's colour.
  Color centre() {
    render();
    Color c(-1.0f);
    EXPECT_TRUE(vfb->getPixel(aliasRGBColor, size / 2, size / 2, c));
    return c;
  }

  render_fixtures::RecordingProgress progress;
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *receiver = vfb->newRegionDoneCallback(1);
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
};

void expectColour(const Color &c, const Color &want, const char *what) {
  EXPECT_NEAR(c.r, want.r, 1e-3f) << what;
  EXPECT_NEAR(c.g, want.g, 1e-3f) << what;
  EXPECT_NEAR(c.b, want.b, 1e-3f) << what;
}

TEST(HostSceneRender, AMirrorSeesItsMaterialsEnvironmentOverrides) {
  struct Case {
    const char *what;
    std::vector<std::pair<const char *, Color>> colours;
    std::vector<const char *> switches;
    Color want;
  };
  for (const Case &c : std::vector<Case>{
           {"no override", {}, {}, kRed},
           {"reflection override", {{"reflect_color", kBlue}}, {"override_reflect"}, kBlue},
           {"background override", {{"bg_color", kGreen}}, {"override_bg"}, kGreen},
       }) {
    HostSceneRenderer r;
    std::vector<LumoPluginParameter *> extra;
    for (auto &p : c.colours) extra.push_back(new DefColorParam(p.first, p.second));
    for (const char *s : c.switches) extra.push_back(new DefIntParam(s, 1));
    r.plane(r.mirrorMaterial(extra), Vector(0.0f, 0.0f, -3.0f));
    expectColour(r.centre(), c.want, c.what);
  }
}

TEST(HostSceneRender, ASecondaryOnlySurfaceIsMissingForTheCameraButSeenInAMirror) {
  // A mirror showing green: camera rays see it unless it is for secondary
  // rays only; then they go on to what lies behind it, the red environment.
  for (int secondaryOnly : {0, 1}) {
    HostSceneRenderer r;
    r.plane(r.mirrorMaterial({new DefIntParam("override_reflect", 1), new DefColorParam("reflect_color", kGreen),
                              new DefIntParam("only_visible_in_secondary", secondaryOnly)}),
            Vector(0.0f, 0.0f, -3.0f));
    expectColour(r.centre(), secondaryOnly ? kRed : kGreen, secondaryOnly ? "hidden" : "shown");
  }
  // Two of them, one behind the other: the ray passes both.
  {
    HostSceneRenderer r;
    for (float z : {-3.0f, -3.5f})
      r.plane(r.mirrorMaterial({new DefIntParam("override_reflect", 1), new DefColorParam("reflect_color", kGreen),
                                new DefIntParam("only_visible_in_secondary", 1)}),
              Vector(0.0f, 0.0f, z));
    expectColour(r.centre(), kRed, "two hidden");
  }
  // Behind the hidden mirror a white plane under an omni light at distance
  // 0.5 (between the two): the camera sees the lit plane, 1 / 0.5^2.
  {
    HostSceneRenderer r;
    r.plane(r.mirrorMaterial({new DefIntParam("only_visible_in_secondary", 1)}), Vector(0.0f, 0.0f, -3.0f));
    r.plane(r.hostMaterial(r.white()), Vector(0.0f, 0.0f, -4.0f));
    r.omniLight(Vector(0.0f, 0.0f, -3.5f));
    expectColour(r.centre(), Color(4.0f), "the lit plane behind");
  }
  // Behind the camera, a black sphere only reflections see: the mirror's
  // centre turns from the red environment to black, unless the mirror
  // ignores every other object (short-circuited: its ray is never traced).
  for (bool ignore : {false, true}) {
    HostSceneRenderer r;
    Plugin *black = r.make("BRDFDiffuse");
    r.set(black, new DefColorParam("color", Color(0.0f)));
    r.sphere(r.hostMaterial(black, {new DefIntParam("only_visible_in_secondary", 1)}), Vector(0.0f, 0.0f, 3.0f));
    std::vector<LumoPluginParameter *> mirrorOwn;
    if (ignore) mirrorOwn = {new DefIntParam("ignore_objects", 1), new DefIntParam("short_circuit", 1)};
    r.plane(r.mirrorMaterial(mirrorOwn), Vector(0.0f, 0.0f, -3.0f));
    expectColour(r.centre(), ignore ? kRed : Color(0.0f), ignore ? "ignoring" : "seen");
  }
}

// A small square between an omni light at (2, 0, -2) and the ground at
// z = -4 shadows the ground's point below the camera, (0, 0, -4), unless its
// material casts no shadow; the camera ray there passes beside the square.
TEST(HostSceneRender, AMaterialThatCastsNoShadowLeavesTheGroundLit) {
  std::vector<float> lit;
  for (int cast : {1, 0}) {
    HostSceneRenderer r;
    Plugin *white = r.white();
    r.plane(r.hostMaterial(white), Vector(0.0f, 0.0f, -4.0f));
    r.plane(r.hostMaterial(white, {new DefIntParam("cast_shadow", cast)}), Vector(1.0f, 0.0f, -3.0f), 0.5);
    r.omniLight(Vector(2.0f, 0.0f, -2.0f));
    lit.push_back(r.centre().r);
  }
  EXPECT_LT(lit[0], 1e-4f) << "shadowed";
  // Unshadowed: 0.25 at distance 2 straight below, here at distance 2 sqrt 2
  // and 45 degrees.
  EXPECT_NEAR(lit[1], 0.25f * 0.5f * 0.70710678f, 0.002f) << "lit";
}

// A mesh square at z = -4 placed by TormakNode under an omni light at
// (0, 0, -2); its material displaces it by a constant 0.5 times 2 towards the
// camera. Rendered as the displaced mesh the node makes, the centre lies at
// z = -3, lit from distance 1: four times as bright as the flat square lit
// from distance 2.
TEST(HostSceneRender, ADisplacingMaterialRendersItsGeometryDisplaced) {
  std::vector<float> lit;
  for (int displace : {0, 1}) {
    HostSceneRenderer r;
    Plugin *mesh = r.make("GeomStaticMesh");
    const float h = 20.0f;
    auto *verts = new DefVectorListParam("vertices");
    verts->setCount(4);
    const Vector corners[4] = {Vector(-h, -h, 0), Vector(h, -h, 0), Vector(h, h, 0), Vector(-h, h, 0)};
    for (int i = 0; i < 4; ++i) *verts->item(i) = corners[i];
    auto *faces = new DefIntListParam("faces");
    auto *faceNormals = new DefIntListParam("faceNormals");
    faces->setCount(6);
    faceNormals->setCount(6);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) *faces->item(i) = order[i], *faceNormals->item(i) = 0;
    auto *normals = new DefVectorListParam("normals");
    normals->setCount(1);
    *normals->item(0) = Vector(0, 0, 1);
    for (LumoPluginParameter *v : std::vector<LumoPluginParameter *>{verts, faces, normals, faceNormals})
      r.set(mesh, v);
    auto *height = new DefFloatParam("height", 0.5f);
    r.values.emplace_back(height);
    Plugin *m = r.hostMaterial(
        r.white(), {new DefIntParam("displace_on", displace), new DefPluginParam("displace_tex", height),
                    new DefFloatParam("displace_tex_mult", 2.0f), new DefIntParam("displace_use_globals", 0),
                    new DefIntParam("displace_view_dependent", 0)});
    r.place(mesh, m, Vector(0.0f, 0.0f, -4.0f));
    r.omniLight(Vector(0.0f, 0.0f, -2.0f));
    lit.push_back(r.centre().r);
  }
  EXPECT_NEAR(lit[0], 0.25f, 0.002f) << "flat";
  EXPECT_NEAR(lit[1], 1.0f, 0.008f) << "displaced";
}

} // namespace
