// Fixtures of the UVW-generator tests: the generator libraries loaded into
// the mesh scene's plug-in manager, instances driven by the core's renderer
// through a render and frame, and shading contexts bound to that renderer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/mesh_render_fixture.h"
#include "utils/params/def_params.h"
#include "utils/params/texture_interfaces.h"

namespace uvwgen_fixtures {

using namespace LUtils;

struct GenScene : meshrender::MeshScene {
  GenScene() {
    fdata.img_width = 100;
    fdata.img_height = 100;
  }
  ~GenScene() {
    if (begun) end();
  }
  void load(const char *library) {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + library + ".so";
    ASSERT_NE(manager->loadLibrary(path.c_str(), &host, nullptr), nullptr) << path;
  }
  Plugin *create(const char *type) {
    Plugin *p = manager->newPlugin(type, &host, 0);
    EXPECT_NE(p, nullptr) << type;
    return p;
  }
  static LumoPluginInterface *hooks(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  // Sets p on plugin (kept with the scene); its answer.
  int set(Plugin *plugin, LumoPluginParameter *p) {
    owned.emplace_back(p);
    return hooks(plugin)->setParameter(p);
  }
  static UVWGenInterface *gen(Plugin *p) { return asUVWGen(p->newInterface(EXT_UVWGEN)); }
  // Render and frame begin through the core, as a render does.
  void start() {
    ASSERT_EQ(begin(), 1);
    begun = true;
  }
  void stop() {
    end();
    begun = false;
  }
  // A context of this renderer at a surface hit.
  LumoContext context(const Vector &hitPoint = Vector(0.0f, 0.0f, 0.0f)) {
    LumoContext rc;
    rc.renderer = &renderer;
    rc.sequenceData = sdata;
    rc.hitType = 1;
    rc.hitPoint = rc.hit.point = hitPoint;
    stamp(rc);
    return rc;
  }
  // A shade stamp new to this scene, so that no cached answer is reused.
  void stamp(LumoContext &rc) { rc.shadeStamp = ++stamps; }
  bool begun = false;
  uint32_t stamps = 0;
};

} // namespace uvwgen_fixtures
