// The scenes of the TexDirt tests: the lit-plane scene with TexDirt loaded,
// a receiver plane and large occluder planes above or below it on real
// GeomPlane geometry, and a probe that shades one point of the receiver
// by direct calls through the core's ray server, sampled on a grid.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/render_services.h"
#include "tests/support/light_fixtures.h"
#include "tests/support/lit_plane_scene.h"
#include "utils/params/list_params.h"

namespace dirtscene {

using namespace meshrender;

// Contexts for one probing thread, made on demand and kept to the end.
class DirtProbeThread : public LumoThreadData, public LumoThreadContextSource {
public:
  LumoContext *getContext() override { return nullptr; }
  int trace(LumoContext &) override { return 0; }
  LumoThreadContextSource *getContextSource() override { return this; }
  LumoContext *newShadeContext() override {
    contexts.push_back(std::make_unique<LumoContext>());
    ++taken;
    return contexts.back().get();
  }
  void releaseShadeContext(LumoContext *) override { ++released; }
  std::vector<std::unique_ptr<LumoContext>> contexts;
  int taken = 0, released = 0;
};

struct DirtScene {
  LitPlaneScene lit{"LightDirect"};
  Plugin *dirt = nullptr;
  TextureInterface *texture = nullptr;

  DirtScene() {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_TexDirt.so";
    EXPECT_NE(lit.s.manager->loadLibrary(path.c_str(), &lit.s.host, nullptr), nullptr) << path;
    dirt = lit.s.manager->newPlugin("TexDirt", nullptr, 0);
    EXPECT_NE(dirt, nullptr);
    texture = dirt ? static_cast<TextureInterface *>(dirt->newInterface(EXT_TEXTURE)) : nullptr;
    // The receiver: the scene's big plane, given a render id of its own.
    receiver()->renderID = 7001;
    // Light from straight above, unshadowed, so only the texture varies.
    lit.setLight(new DefTransformParam("transform", Transform(Matrix(1), Vector(0.0f, 0.0f, 50.0f))));
    lit.setLight(new DefIntParam("shadows", 0));
  }
  LitNode *receiver() { return lit.nodes[0]; }
  // A 40 × 40 plane at height z, with render id `id`.
  LitNode *addPlane(float z, int id) {
    lit.addPlane(40.0f, Vector(0.0f, 0.0f, z));
    lit.nodes.back()->renderID = id;
    return lit.nodes.back();
  }
  void set(LumoPluginParameter *p) { lit.set(dirt, p); }
  void setFloat(const char *name, double v) { set(new DefRealParam(name, v)); }
  void setInt(const char *name, int v) { set(new DefIntParam(name, v)); }
  void setNodes(const char *name, const std::vector<PluginBase *> &nodes) {
    auto *list = new DefPluginListParam(name);
    for (PluginBase *n : nodes) list->addPlugin(n);
    set(list);
  }
  // The receiver's colour texture is the dirt.
  // The dirt's alpha (1 - occlusion) blends it over the BRDF's own colour,
  // black here, so the pixel is the dirt's colour.
  void shadeReceiverWithDirt() {
    lit.set(lit.diffuse, new DefPluginParam("color_tex", dirt));
    lit.set(lit.diffuse, new DefColorParam("color", Color(0.0f)));
  }
};

// Shades the point of the receiver straight below `from` (looking down −z)
// between begin and end of the scene's frame, on the given DMC sampler.
class DirtProbe {
public:
  DirtProbe(DirtScene &scene, DMCSampler *dmc) : scene(scene) {
    sd.dmcSampler = dmc;
    sd.threadCount = 1;
    started = scene.lit.s.begin() == 1;
    EXPECT_TRUE(started);
  }
  ~DirtProbe() {
    if (started) scene.lit.s.end();
  }
  // The hit on the first surface below `from`; false on a miss.
  bool aim(const Vector &from, const Vector &dir = Vector(0.0f, 0.0f, -1.0f)) {
    rc = LumoContext();
    rc.renderer = &scene.lit.s.renderer;
    rc.sequenceData = &sd;
    rc.threadData = &thread;
    RayHit ray;
    ray.init(from, dir, 0.0, 1e18, 0.0f, 0);
    return findIntersection(rc, ray, ~uint64_t(0)) == 1;
  }
  AColor color() { return scene.texture->getTexColor(rc); }

  DirtScene &scene;
  LumoSequenceData sd;
  DirtProbeThread thread;
  LumoContext rc;
  bool started = false;
};

} // namespace dirtscene
