// A scene for the mesh render tests: the geometry libraries loaded into a plug-in
// manager, the core's renderer over the front end's sequence data (with its
// scene access, or the core's plain one without), and a scene node that
// places a geometry plug-in with given transform samples.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/render_services.h"
#include "lumo/geometry/static_geom_source.h"
#include "lumo/lumo_scene.h"
#include "lumo/plugin_host.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/list_params.h"

namespace meshrender {

using namespace LUtils;

// Places `geometry` once per render with the node's samples; the instance is
// made at the first compile (after every render begin) and deleted at render end.
class TestNode : public LumoPlugin, public GeomGenInterface {
public:
  explicit TestNode(LumoPluginDesc *d) : LumoPlugin(d) {}
  ~TestNode() override { dropInstance(); }
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_GEOM_GEN) return static_cast<GeomGenInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  void renderEnd(LumoRenderer *) override { dropInstance(); }
  void compileGeometry(LumoRenderer *r) override {
    if (!geometry) return;
    if (!instance) {
      source = static_cast<StaticGeomSourceInterface *>(geometry->newInterface(EXT_STATIC_GEOM_SOURCE));
      const Transform base(1);
      instance = source ? source->newInstance(nullptr, nullptr, 0, nullptr, nullptr, &base, 0) : nullptr;
    }
    compiles++;
    if (instance) instance->compileGeometry(r, transforms.data(), times.data(), int(times.size()));
  }
  void clearGeometry(LumoRenderer *r) override {
    if (instance) instance->clearGeometry(r);
  }
  int getRenderID(const LumoContext *) override { return 0; }
  int queryMaterialInt(int) override { return 0; }
  void dropInstance() {
    if (instance && source) source->deleteInstance(instance);
    instance = nullptr;
    source = nullptr;
  }

  PluginBase *geometry = nullptr;
  std::vector<Transform> transforms{Transform(1)};
  std::vector<double> times{0.0};
  StaticGeomSourceInterface *source = nullptr;
  LumoStaticGeometry *instance = nullptr;
  int compiles = 0;
};

class TestNodeDesc : public LumoPluginDesc {
public:
  uint64_t getPluginID() override { return 0x77F29A01; }
  Plugin *newPlugin(PluginHost *) override { return new TestNode(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_GEOM_GEN; }
  const char *getName() override { return "TestMeshNode"; }
};

// The core's renderer; with serveContexts it also hands out shading contexts
// for thread 0 outside a render (a traced ray that expands on-demand geometry
// evaluating textures needs one), one per open request.
class ContextServingRenderer : public LumoPluginRenderer, public LumoThreadContextSource {
public:
  LumoThreadContextSource *getThreadContextSource(int thread) override {
    if (LumoThreadContextSource *s = LumoPluginRenderer::getThreadContextSource(thread)) return s;
    return serveContexts && thread == 0 ? this : nullptr;
  }
  LumoContext *newShadeContext() override {
    if (open == contexts.size()) contexts.push_back(std::make_unique<LumoContext>());
    LumoContext *c = contexts[open++].get();
    c->renderer = this;
    return c;
  }
  void releaseShadeContext(LumoContext *) override { open--; }
  // Sees every sample bundle a plug-in hands the core, before the core
  // sends it on.
  int setRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) override {
    if (onRenderData) onRenderData(items, bytes);
    return LumoPluginRenderer::setRenderData(taskId, count, restart, epoch, items, bytes);
  }
  bool serveContexts = false;
  std::function<void(const void *items, int bytes)> onRenderData;

private:
  std::vector<std::unique_ptr<LumoContext>> contexts;
  size_t open = 0;
};

// What a traced ray met.
struct Trace {
  int hit = 0;
  double distance = 0.0;
  IntersectionData record;
  LumoContext rc;
  RayHit ray; // as the trace left it: the hit's own fields
};

struct MeshScene {
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  ContextServingRenderer renderer;
  LumoScene scene{manager, nullptr};
  TmkLumoCore::SequenceData frontSequence{&scene};
  LumoSequenceData plainSequence;
  LumoSequenceData *sdata = &frontSequence;
  LumoFrameData fdata;
  render_fixtures::RecordingProgress progress;
  TestNodeDesc nodeDesc;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
  static constexpr int numLibs = 5;
  // GeomStaticMesh, GeomPlane, GeomSphere, GeomInfinitePlane, GeomParticleSystem.
  PluginLibDesc *libs[numLibs] = {};

  explicit MeshScene(bool sceneAccess = true) {
    const char *names[numLibs] = {"GeomStaticMesh", "GeomPlane", "GeomSphere", "GeomInfinitePlane",
                                  "GeomParticleInstance"};
    for (int i = 0; i < numLibs; i++) {
      const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + names[i] + ".so";
      libs[i] = manager->loadLibrary(path.c_str(), &host, nullptr);
      EXPECT_NE(libs[i], nullptr) << path;
    }
    manager->registerPluginDesc(&nodeDesc, nullptr);
    renderer.init(manager);
    if (!sceneAccess) sdata = &plainSequence;
    sdata->progress = &progress;
    sdata->threadCount = 1;
    fdata.img_width = 8;
    fdata.img_height = 8;
  }
  ~MeshScene() {
    // Nodes first: their instances belong to the geometry plug-ins.
    std::vector<Plugin *> nodes = pluginsOfType("TestMeshNode");
    for (Plugin *p : nodes) manager->deletePlugin(p);
    manager->deleteAll();
    manager->unregisterAllDescs(nullptr);
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }

  std::vector<Plugin *> pluginsOfType(const char *type) {
    struct Collect : EnumPluginCallback {
      const char *type;
      std::vector<Plugin *> found;
      int call(Plugin *p) override {
        PluginDesc *d = p->getPluginDesc();
        if (d && std::string(d->getName()) == type) found.push_back(p);
        return 1;
      }
    } c;
    c.type = type;
    manager->enumPlugins(&c);
    return c.found;
  }

  TestNode *addNode(PluginBase *geometry, std::vector<Transform> tms = {Transform(1)},
                    std::vector<double> times = {0.0}) {
    auto *node = static_cast<TestNode *>(manager->newPlugin("TestMeshNode", nullptr, 0));
    node->geometry = geometry;
    node->transforms = std::move(tms);
    node->times = std::move(times);
    return node;
  }

  // A GeomStaticMesh with the given vertices and faces (and uvw channel 1 when given).
  Plugin *addMesh(const std::vector<Vector> &verts, const std::vector<int> &faces) {
    Plugin *mesh = manager->newPlugin("GeomStaticMesh", nullptr, 0);
    auto *lumo = static_cast<LumoPluginInterface *>(mesh->newInterface(EXT_LUMO_PLUGIN));
    auto v = std::make_unique<DefVectorListParam>("vertices");
    v->setCount(int(verts.size()));
    for (size_t i = 0; i < verts.size(); i++) *v->item(int(i)) = verts[i];
    auto f = std::make_unique<DefIntListParam>("faces");
    f->setCount(int(faces.size()));
    for (size_t i = 0; i < faces.size(); i++) *f->item(int(i)) = faces[i];
    lumo->setParameter(v.get());
    lumo->setParameter(f.get());
    owned.push_back(std::move(v));
    owned.push_back(std::move(f));
    return mesh;
  }

  int begin() {
    if (!renderer.beginSequence(sdata)) return 0;
    return renderer.beginFrame(&fdata);
  }
  void end() {
    renderer.endFrame();
    renderer.endSequence();
  }

  // The nearest hit along a ray of the compiled frame.
  Trace trace(const Vector &origin, const Vector &dir, float time = 0.0f) {
    Trace t;
    t.rc.renderer = &renderer;
    RayHit &ray = t.ray;
    ray.init(origin, dir, 0.0, 1e18, time, 0);
    t.hit = findIntersection(t.rc, ray, ~uint64_t(0));
    t.distance = t.rc.hitDistance;
    t.record = t.rc.hit;
    return t;
  }

  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (auto &m : progress.messages)
      if (m.level == MSG_WARNING) out.push_back(m.text);
    return out;
  }
};

// The unit cube around the origin, twelve triangles wound outward.
inline void unitCube(std::vector<Vector> &verts, std::vector<int> &faces) {
  verts.clear();
  for (int i = 0; i < 8; i++) verts.push_back(Vector(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
  faces = {0, 2, 1, 1, 2, 3,  // z = -0.5
           4, 5, 6, 5, 7, 6,  // z = +0.5
           0, 1, 4, 1, 5, 4,  // y = -0.5
           2, 6, 3, 3, 6, 7,  // y = +0.5
           0, 4, 2, 2, 4, 6,  // x = -0.5
           1, 3, 5, 3, 7, 5}; // x = +0.5
}

} // namespace meshrender
