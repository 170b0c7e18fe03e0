// LightOmni rendered: a Lambertian plane lit by the omni light from height 2
// with inverse-square decay. Radiance falls off as cos θ / d², so the pixel
// that sees the plane 2 units to the side of the light's foot is (1/√2)³ as
// bright as the one below the light.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/include/lumo/lumo_vfb.h"
#include "core/include/lumo/shading/bsdf_interface.h"
#include "tests/plugins/geometry/mesh_render_fixture.h"
#include "utils/params/def_params.h"

using namespace meshrender;

namespace {

// Places the geometry with the BSDF of a material plug-in.
class LitNode : public TestNode {
public:
  explicit LitNode(LumoPluginDesc *d) : TestNode(d) {}
  void compileGeometry(LumoRenderer *r) override {
    if (!geometry) return;
    if (!instance) {
      source = static_cast<StaticGeomSourceInterface *>(geometry->newInterface(EXT_STATIC_GEOM_SOURCE));
      const Transform base(1);
      instance = source ? source->newInstance(nullptr, bsdf, 0, nullptr, nullptr, &base, 0) : nullptr;
    }
    if (instance) instance->compileGeometry(r, transforms.data(), times.data(), int(times.size()));
  }
  BSDFInterface *bsdf = nullptr;
};

class LitNodeDesc : public LumoPluginDesc {
public:
  uint64_t getPluginID() override { return 0x77F29A51; }
  Plugin *newPlugin(PluginHost *) override { return new LitNode(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_GEOM_GEN; }
  const char *getName() override { return "TestLitNode"; }
};

LumoPluginInterface *lumoOf(PluginBase *p) {
  return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
}

TEST(OmniRender, LambertPlaneFallsOffAsCosOverDistanceSquared) {
  LitNodeDesc nodeDesc;  // outlives the scene's plug-in manager
  MeshScene s;
  for (const char *lib : {"BRDFDiffuse", "LightOmni"}) {
    const std::string path = std::string(LUMO_PLUGIN_DIR) + "/lumo_" + lib + ".so";
    ASSERT_NE(s.manager->loadLibrary(path.c_str(), &s.host, nullptr), nullptr) << path;
  }
  s.manager->registerPluginDesc(&nodeDesc, nullptr);

  // The camera at the origin looks down −z at the plane 4 units away; the
  // light hangs 2 above the plane on the axis.
  const float depth = 4.0f, height = 2.0f;
  Plugin *plane = s.manager->newPlugin("GeomPlane", nullptr, 0);
  auto setParam = [&](PluginBase *p, LumoPluginParameter *param) {
    s.owned.emplace_back(param);
    ASSERT_EQ(lumoOf(p)->setParameter(param), 1) << param->getName();
  };
  setParam(plane, new DefRealParam("a", 40.0));
  setParam(plane, new DefRealParam("b", 40.0));
  setParam(plane, new DefIntParam("subdivsX", 1));
  setParam(plane, new DefIntParam("subdivsY", 1));
  Plugin *diffuse = s.manager->newPlugin("BRDFDiffuse", nullptr, 0);
  ASSERT_NE(diffuse, nullptr);
  auto *node = static_cast<LitNode *>(s.manager->newPlugin("TestLitNode", nullptr, 0));
  node->geometry = plane;
  node->transforms = {Transform(Matrix(1), Vector(0.0f, 0.0f, -depth))};
  node->bsdf = static_cast<BSDFInterface *>(diffuse->newInterface(EXT_BSDF));
  ASSERT_NE(node->bsdf, nullptr);
  Plugin *light = s.manager->newPlugin("LightOmni", nullptr, 0);
  ASSERT_NE(light, nullptr);
  setParam(light, new DefTransformParam("transform", Transform(Matrix(1), Vector(0.0f, 0.0f, -depth + height))));

  // One row of 201 pixels; pixel 100 sees the plane below the light, pixel
  // 150 the point 2 to the side: tan(fov / 2) = 201 / (depth · 50).
  const int w = 201, k = 50;
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
  s.sdata->imageOutput = out;
  s.sdata->threadCount = 2;
  s.fdata.img_width = w;
  s.fdata.img_height = 1;
  s.fdata.fov = 2.0f * std::atan(float(w) / (depth * float(k)));
  ASSERT_EQ(s.begin(), 1);
  LumoImageData image;
  ASSERT_EQ(s.renderer.renderImage(&image), 1);
  s.end();
  Color below, aside;
  ASSERT_TRUE(vfb->getPixel(126, w / 2, 0, below));
  ASSERT_TRUE(vfb->getPixel(126, w / 2 + k, 0, aside));
  EXPECT_GT(below.r, 0.0f);
  const float want = std::pow(1.0f / std::sqrt(2.0f), 3.0f);
  EXPECT_NEAR(aside.r / below.r, want, 0.02f * want) << below.r << " " << aside.r;
  vfb->deleteRegionDoneCallback(out);
  deleteDefaultLumoVFB(vfb);
  s.manager->deletePlugin(node);
}

} // namespace
