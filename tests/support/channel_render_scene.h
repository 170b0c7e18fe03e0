// A scene for render tests of frame-buffer channels: planes placed by scene
// nodes with a diffuse material, rendered through the core into its frame
// buffer with the front end's sequence data (which has the output-channel
// list), and the render-channel libraries loaded. Header only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/lumo_scene.h"
#include "lumo/lumo_vfb.h"
#include "lumo/plugin_host.h"
#include "lumo/plugin_renderer.h"
#include "lumo/region_done_callback.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace channel_scene {

using namespace LUtils;

// A w x h image of a pinhole camera at the origin looking along -z, whose
// view at depth d is d x 0.6 wide: at depth 15 of a 9 pixel wide image each
// pixel is 1 unit. One sample per pixel, at its centre.
struct ChannelScene {
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  LumoPluginRenderer renderer;
  LumoScene scene{manager, nullptr};
  TmkLumoCore::SequenceData sdata{&scene};
  LumoFrameData fdata;
  render_fixtures::RecordingProgress progress;
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *receiver = vfb->newRegionDoneCallback(1);
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;

  ChannelScene(int w, int h, std::vector<std::string> libraries) {
    libraries.insert(libraries.end(), {"GeomStaticMesh", "GeomPlane", "Node", "BRDFDiffuse"});
    for (const std::string &name : libraries) {
      const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + name + ".so";
      EXPECT_NE(manager->loadLibrary(path.c_str(), &host, nullptr), nullptr) << path;
    }
    renderer.init(manager);
    sdata.progress = &progress;
    sdata.imageOutput = receiver;
    sdata.threadCount = 2;
    sdata.params.regions.xc = 4;
    sdata.params.regions.yc = 4;
    fdata.img_width = w;
    fdata.img_height = h;
    fdata.fov = 2.0f * std::atan(0.3f);
    fdata.background = Color(0.0f);
  }
  ~ChannelScene() {
    manager->deleteAll();
    manager->unloadAll(&host);
    vfb->deleteRegionDoneCallback(receiver);
    deleteDefaultLumoVFB(vfb);
    deleteDefaultPluginManager(manager);
  }

  Plugin *make(const char *type) {
    Plugin *p = manager->newPlugin(type, &host, 0);
    EXPECT_NE(p, nullptr) << type;
    return p;
  }
  void set(Plugin *p, LumoPluginParameter *param) {
    owned.emplace_back(param);
    auto *lumo = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_EQ(lumo->setParameter(param), 1) << param->getName();
  }

  // An a x b plane facing the camera at depth `depth`, centred at x, with
  // its node's object id and a diffuse material of that transparency.
  Plugin *addPlane(float x, float depth, float a, float b, int objectID, float transparency = 0.0f) {
    Plugin *material = make("BRDFDiffuse");
    set(material, new DefColorParam("transparency", Color(transparency)));
    return addNode(plane(a, b), material,
                   new DefTransformParam("transform", Transform(Matrix(1), Vector(x, 0.0f, -depth))), objectID);
  }
  // A 2.8 x 3 quad of GeomStaticMesh facing the camera at depth 15, centred
  // at x, its two faces of one material id, with its node's object id and a
  // grey diffuse material.
  Plugin *addMeshQuad(float x, int materialID, int objectID) {
    Plugin *mesh = make("GeomStaticMesh");
    auto *v = new DefVectorListParam("vertices");
    v->setCount(4);
    const Vector corners[4] = {{-1.4f, -1.5f, 0}, {1.4f, -1.5f, 0}, {1.4f, 1.5f, 0}, {-1.4f, 1.5f, 0}};
    for (int i = 0; i < 4; ++i) *v->item(i) = corners[i];
    auto *f = new DefIntListParam("faces");
    f->setCount(6);
    const int faces[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) *f->item(i) = faces[i];
    auto *ids = new DefIntListParam("face_mtlIDs");
    ids->setCount(2);
    *ids->item(0) = *ids->item(1) = materialID;
    set(mesh, v);
    set(mesh, f);
    set(mesh, ids);
    Plugin *material = make("BRDFDiffuse");
    set(material, new DefColorParam("color", Color(0.5f)));
    set(material, new DefColorParam("transparency", Color(0.0f)));
    return addNode(mesh, material, new DefTransformParam("transform", Transform(Matrix(1), Vector(x, 0.0f, -15.0f))),
                   objectID);
  }
  // An a x b plane in its z = 0 plane, facing +z.
  Plugin *plane(float a, float b) {
    Plugin *p = make("GeomPlane");
    set(p, new DefRealParam("a", a));
    set(p, new DefRealParam("b", b));
    return p;
  }
  // A node placing geometry by its transform parameter (taken over) with a
  // material and an object id.
  Plugin *addNode(Plugin *geometry, Plugin *material, LumoPluginParameter *transform, int objectID) {
    Plugin *node = make("Node");
    set(node, transform);
    set(node, new DefPluginParam("geometry", geometry));
    set(node, new DefPluginParam("material", material));
    set(node, new DefIntParam("objectID", objectID));
    return node;
  }
  // The ray of pixel (x, y)'s centre: the direction the camera sends it along.
  Vector pixelRay(int x, int y) const {
    const float s = 0.6f / float(fdata.img_width);
    return Vector((x + 0.5f - 0.5f * fdata.img_width) * s, (0.5f * fdata.img_height - y - 0.5f) * s, -1.0f);
  }

  // The render-channel settings of the scene, asking for these channels
  // (SettingsRenderChannels must be loaded).
  Plugin *askFor(const std::vector<const char *> &channels) {
    Plugin *settings = make("SettingsRenderChannels");
    auto *names = new DefStringListParam("channel_names");
    for (const char *n : channels) names->addString(n);
    set(settings, names);
    return settings;
  }

  // One sequence of one frame; the results of its five steps.
  std::vector<int> render() {
    std::vector<int> r;
    r.push_back(renderer.beginSequence(&sdata));
    r.push_back(renderer.beginFrame(&fdata));
    LumoImageData image;
    r.push_back(renderer.renderImage(&image));
    r.push_back(renderer.endFrame());
    r.push_back(renderer.endSequence());
    return r;
  }

  Color pixel(int alias, int x, int y) {
    Color c(-1.0f);
    EXPECT_TRUE(vfb->getPixel(alias, x, y, c)) << alias << " " << x << " " << y;
    return c;
  }
};

} // namespace channel_scene
