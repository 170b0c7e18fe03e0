// The lit-plane scene of the light render tests: the camera at the origin
// looks down −z at a 40 × 40 white Lambertian plane 4 units away, and a light
// plug-in of a given type hangs above the plane on the axis (2 by default). One row of
// 201 pixels: pixel 100 sees the plane below the light, pixels 50 and 150 the
// points 2 to either side (tan(fov / 2) = 201 / (4 · 50)).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumo/lumo_vfb.h"
#include "lumo/shading/bsdf_interface.h"
#include "tests/support/build_paths.h"
#include "tests/support/mesh_render_fixture.h"
#include "utils/params/def_params.h"

namespace meshrender {

// Places the geometry with the BSDF of a material plug-in.
class LitNode : public TestNode {
public:
  explicit LitNode(LumoPluginDesc *d) : TestNode(d) {}
  void compileGeometry(LumoRenderer *r) override {
    if (!geometry) return;
    if (!instance) {
      source = static_cast<StaticGeomSourceInterface *>(geometry->newInterface(EXT_STATIC_GEOM_SOURCE));
      const Transform base(1);
      instance = source ? source->newInstance(material, bsdf, renderID, nullptr, lights, &base, 0) : nullptr;
    }
    if (instance) instance->compileGeometry(r, transforms.data(), times.data(), int(times.size()));
  }
  int getRenderID(const LumoContext *) override { return renderID; }
  BSDFInterface *bsdf = nullptr;
  // Shades the hits in place of the BSDF when set.
  MaterialInterface *material = nullptr;
  // The id its instance's hits report.
  int renderID = 0;
  // The lights that shine on the geometry; null for all.
  Table<LightInterface *> *lights = nullptr;
};

class LitNodeDesc : public LumoPluginDesc {
public:
  uint64_t getPluginID() override { return 0x77F29A51; }
  Plugin *newPlugin(PluginHost *) override { return new LitNode(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_GEOM_GEN; }
  const char *getName() override { return "TestLitNode"; }
};

inline LumoPluginInterface *lumoOf(PluginBase *p) {
  return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
}

struct LitPlaneScene {
  // height: where the light hangs above the plane unless a scene says otherwise.
  static constexpr float depth = 4.0f, height = 2.0f;
  static constexpr int width = 201, step = 50;

  LitNodeDesc nodeDesc; // outlives the scene's plug-in manager
  MeshScene s;
  Plugin *diffuse = nullptr;
  Plugin *light = nullptr;
  std::vector<LitNode *> nodes;

  // library: the light's library name when it is not the type's.
  LitPlaneScene(const char *lightType, const char *library) : LitPlaneScene(lightType, height, library) {}
  explicit LitPlaneScene(const char *lightType = "LightOmni", float lightHeight = height,
                         const char *library = nullptr) {
    for (const char *lib : {"BRDFDiffuse", library ? library : lightType}) {
      const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + lib + ".so";
      EXPECT_NE(s.manager->loadLibrary(path.c_str(), &s.host, nullptr), nullptr) << path;
    }
    s.manager->registerPluginDesc(&nodeDesc, nullptr);
    diffuse = s.manager->newPlugin("BRDFDiffuse", nullptr, 0);
    addPlane(40.0f, Vector(0.0f, 0.0f, -depth));
    light = s.manager->newPlugin(lightType, nullptr, 0);
    EXPECT_NE(light, nullptr);
    if (light)
      set(light, new DefTransformParam("transform", Transform(Matrix(1), Vector(0.0f, 0.0f, -depth + lightHeight))));
  }
  ~LitPlaneScene() {
    for (LitNode *n : nodes) s.manager->deletePlugin(n);
  }
  void set(PluginBase *p, LumoPluginParameter *param) {
    s.owned.emplace_back(param);
    EXPECT_EQ(lumoOf(p)->setParameter(param), 1) << param->getName();
  }
  void setLight(LumoPluginParameter *param) {
    if (light) set(light, param);
  }
  // A square plane of side `size` facing +z at `at`, shaded by the diffuse BSDF.
  void addPlane(float size, const Vector &at) {
    Plugin *plane = s.manager->newPlugin("GeomPlane", nullptr, 0);
    set(plane, new DefRealParam("a", size));
    set(plane, new DefRealParam("b", size));
    set(plane, new DefIntParam("subdivsX", 1));
    set(plane, new DefIntParam("subdivsY", 1));
    place(plane, Transform(Matrix(1), at));
  }
  // A node placing geometry by tm, shaded by the diffuse BSDF and no material.
  LitNode *place(PluginBase *geometry, const Transform &tm) {
    auto *node = static_cast<LitNode *>(s.manager->newPlugin("TestLitNode", nullptr, 0));
    node->geometry = geometry;
    node->transforms = {tm};
    node->bsdf = diffuse ? static_cast<BSDFInterface *>(diffuse->newInterface(EXT_BSDF)) : nullptr;
    EXPECT_NE(node->bsdf, nullptr);
    nodes.push_back(node);
    return node;
  }
  // Renders the row; the red channel of every pixel.
  std::vector<float> render() {
    std::vector<float> row;
    for (const Color &c : renderColours()) row.push_back(c.r);
    return row;
  }
  // Renders the row; the colour of every pixel.
  std::vector<Color> renderColours() {
    std::vector<Color> row;
    LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
    RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
    s.sdata->imageOutput = out;
    s.sdata->threadCount = 2;
    s.fdata.img_width = width;
    s.fdata.img_height = 1;
    s.fdata.fov = 2.0f * std::atan(float(width) / (depth * float(step)));
    if (s.begin() == 1) {
      LumoImageData image;
      EXPECT_EQ(s.renderer.renderImage(&image), 1);
      s.end();
      for (int x = 0; x < width; ++x) {
        Color c(0.0f);
        EXPECT_TRUE(vfb->getPixel(126, x, 0, c));
        row.push_back(c);
      }
    }
    vfb->deleteRegionDoneCallback(out);
    deleteDefaultLumoVFB(vfb);
    return row;
  }
};

} // namespace meshrender
