// Geometry through the renderer: a geometry-generating plug-in registers a
// cube each frame, the camera sees it in the ZDepth channel, the intersection
// shader gets the hit on the face, and the frame's geometry is released.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/src/raytrace/core_ray_server.h"
#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/geometry/geometry_generator.h"
#include "lumo/geometry/render_services.h"
#include "lumo/render_channel.h"
#include "lumo/shading/shadeable.h"
#include "tests/support/render_fixtures.h"

using namespace render_fixtures;

namespace {

// Fills the shade-data word of hits on its triangles with itself, and
// shades them black and opaque where no shader of the test does.
struct CubeOwner : GeometryGenerator, Shadeable {
  int fillHit(const RayHit &, IntersectionData &hit) override {
    hit.shadeData = static_cast<Shadeable *>(this);
    return 1;
  }
  void shade(LumoContext &rc) override {
    rc.shadeResult.color = Color(0.0f);
    rc.shadeResult.transparency = Color(0.0f);
  }
};

// A unit cube centred at `centre`, as twelve triangles registered with the
// renderer's ray server, each under a tag of its own.
class CubePlugin : public LumoPlugin, public GeomGenInterface {
public:
  CubePlugin(LumoPluginDesc *d, HookLog *log, Vector centre) : LumoPlugin(d), log_(log), centre_(centre) {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_GEOM_GEN) return static_cast<GeomGenInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  void frameBegin(LumoRenderer *r) override {
    LumoPluginInterface::frameBegin(r);
    log_->add("frameBegin");
  }
  void frameEnd(LumoRenderer *) override { log_->add("frameEnd"); }
  void compileGeometry(LumoRenderer *renderer) override {
    log_->add("compileGeometry");
    RayServerInterface *rs = getRayServer(renderer);
    ASSERT_NE(rs, nullptr);
    tags.clear();
    corners.clear();
    for (int axis = 0; axis < 3; ++axis)
      for (float side : {-0.5f, 0.5f}) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        Vector q[4];
        const float uu[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, vv[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        for (int k = 0; k < 4; ++k) {
          q[k] = centre_;
          q[k][axis] += side;
          q[k][u] += uu[k];
          q[k][v] += vv[k];
        }
        // Wound so that every face's normal points out of the cube.
        if (side > 0.0f) {
          addTriangle(rs, q[0], q[1], q[2]);
          addTriangle(rs, q[0], q[2], q[3]);
        } else {
          addTriangle(rs, q[0], q[2], q[1]);
          addTriangle(rs, q[0], q[3], q[2]);
        }
      }
  }
  void clearGeometry(LumoRenderer *) override { log_->add("clearGeometry"); }
  int getRenderID(const LumoContext *) override { return 0; }
  int queryMaterialInt(int) override { return 0; }

  CubeOwner owner;
  std::vector<int> tags;
  std::vector<std::array<Vector, 3>> corners;

private:
  void addTriangle(RayServerInterface *rs, const Vector &a, const Vector &b, const Vector &c) {
    const float f[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    const int tag = rs->nextTag();
    rs->addTriangle(&owner, tag, f);
    tags.push_back(tag);
    corners.push_back({a, b, c});
  }
  HookLog *log_;
  Vector centre_;
};

class CubeDesc : public LumoPluginDesc {
public:
  CubeDesc(HookLog *log, Vector centre) : LumoPluginDesc(nullptr), log_(log), centre_(centre) {}
  uint64_t getPluginID() override { return 0x77F29001; }
  Plugin *newPlugin(PluginHost *) override { return last = new CubePlugin(this, log_, centre_); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_GEOM_GEN; }
  const char *getName() override { return "TestCube"; }
  CubePlugin *last = nullptr;

private:
  HookLog *log_;
  Vector centre_;
};

// Keeps what the centre pixel's camera ray saw, and checks the thread's
// shade contexts there.
struct CentreShader : LumoIntersectionShader {
  int cx = 0, cy = 0;
  bool seen = false;
  LumoContext hit;
  bool sourceOk = false;
  void shade(LumoContext &rc) override {
    if (int(rc.imageX) != cx || int(rc.imageY) != cy || rc.rayLevel != 0) return;
    seen = true;
    hit = rc;
    LumoThreadContextSource *src = getThreadContextSource(rc.renderer, rc.getRenderThreadIndex());
    if (!src) return;
    LumoContext *a = src->newShadeContext();
    LumoContext *b = src->newShadeContext();
    const bool fresh = a && b && a != b && a != &rc && a->renderer == rc.renderer &&
                       a->getRenderThreadIndex() == rc.getRenderThreadIndex() && a->hitType == 0;
    src->releaseShadeContext(a);
    LumoContext *again = src->newShadeContext();
    sourceOk = fresh && again == a;
    src->releaseShadeContext(again);
    // A probe along the camera ray that skips the face just hit meets the
    // back of the cube.
    RayHit probe;
    probe.init(rc.rayOrigin, rc.rawDirection, 0.0, 1e18, 0.0f, rc.getRenderThreadIndex());
    probeFound = findIntersection(*b, probe, rc.hit.hitTag);
    probeDistance = b->hitDistance;
    probeBackSide = b->backSide;
    src->releaseShadeContext(b);
  }
  int probeFound = 0, probeBackSide = 0;
  double probeDistance = 0.0;
};

TEST(GeometryRender, CubeAtDistanceGivesItsFrontFaceDepthAndTheHitOnTheFace) {
  // Odd sizes put the centre pixel's sample on the camera axis; the cube is
  // moved off the axis a little so that the ray meets no edge.
  for (float d : {2.0f, 5.5f, 40.0f}) {
    HookLog log;
    CubeDesc desc(&log, Vector(0.1f, 0.07f, -d));
    RenderSetup s(33, 25, 8, 3);
    CentreShader shader;
    shader.cx = 16;
    shader.cy = 12;
    s.sdata.intersectionShader = &shader;
    s.fdata.fov = 0.7853982f;
    s.manager->registerPluginDesc(&desc, nullptr);
    ASSERT_TRUE(s.manager->newPlugin("TestCube", nullptr, 0));
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"frameBegin", "compileGeometry", "frameEnd", "clearGeometry"}));

    Color z;
    ASSERT_TRUE(s.vfb->getPixel(117, 16, 12, z));
    EXPECT_NEAR(z.r, -(d - 0.5f), 1e-4) << d;
    Color corner;
    ASSERT_TRUE(s.vfb->getPixel(117, 0, 0, corner));
    EXPECT_EQ(corner.r, 0.0f) << "nothing is hit at the image corner";

    ASSERT_TRUE(shader.seen) << d;
    const LumoContext &h = shader.hit;
    CubePlugin *cube = desc.last;
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(h.hit.shadeData, static_cast<Shadeable *>(&cube->owner)) << "the owner filled the record";
    size_t i = 0;
    while (i < cube->tags.size() && cube->tags[i] != h.hit.primitiveIndex) ++i;
    ASSERT_LT(i, cube->tags.size());
    const auto &c = cube->corners[i];
    const float *w = h.hit.weights;
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
    const Vector p = c[0] * w[0] + c[1] * w[1] + c[2] * w[2];
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(h.hitPoint[k], p[k], 1e-5f) << d;
      EXPECT_NEAR(h.hit.corner(0)[k], c[0][k], 1e-5f);
      EXPECT_NEAR(h.hit.corner(2)[k], c[2][k], 1e-5f);
    }
    EXPECT_NEAR(h.hitPoint.z, -(d - 0.5f), 1e-5f);
    EXPECT_EQ(h.hit.hitTag, makeFaceTag(cube->tags[i], 0));
    EXPECT_NEAR(h.gnormal.z, 1.0f, 1e-6f) << "front face, unit length";
    EXPECT_EQ(h.backSide, 0);
    EXPECT_EQ(h.hitType, 1);
    EXPECT_TRUE(shader.sourceOk);
    EXPECT_EQ(shader.probeFound, 1);
    EXPECT_NEAR(shader.probeDistance, d + 0.5, 1e-4) << d;
    EXPECT_EQ(shader.probeBackSide, 1) << "the back face's normal points along the ray";

    // The frame's geometry is gone and the counter starts again.
    RayServerInterface *rs = s.renderer.getRayServer();
    EXPECT_EQ(rs->reserveTags(0), 1);
    s.manager->deleteAll();
    s.manager->unregisterAllDescs(nullptr);
  }
}

TEST(GeometryRender, EveryFrameCompilesAfresh) {
  HookLog log;
  CubeDesc desc(&log, Vector(0.1f, 0.07f, -3.0f));
  RenderSetup s(9, 9, 9, 2);
  s.fdata.fov = 0.7853982f;
  s.manager->registerPluginDesc(&desc, nullptr);
  ASSERT_TRUE(s.manager->newPlugin("TestCube", nullptr, 0));
  ASSERT_EQ(s.renderer.beginSequence(&s.sdata), 1);
  LumoImageData image;
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(s.renderer.beginFrame(&s.fdata), 1);
    EXPECT_EQ(desc.last->tags.front(), 1) << "tags restart each frame";
    ASSERT_EQ(s.renderer.renderImage(&image), 1);
    Color z;
    ASSERT_TRUE(s.vfb->getPixel(117, 4, 4, z));
    EXPECT_NEAR(z.r, -2.5f, 1e-4) << frame;
    ASSERT_EQ(s.renderer.endFrame(), 1);
  }
  EXPECT_EQ(s.renderer.endSequence(), 1);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "compileGeometry"), 2);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "clearGeometry"), 2);
  s.manager->deleteAll();
  s.manager->unregisterAllDescs(nullptr);
}

TEST(GeometryRender, RayServerHalvesOnDemandDropAndRecompileTheGeometry) {
  HookLog log;
  CubeDesc desc(&log, Vector(0.1f, 0.07f, -3.0f));
  RenderSetup s(9, 9, 9, 2);
  s.fdata.fov = 0.7853982f;
  s.manager->registerPluginDesc(&desc, nullptr);
  ASSERT_TRUE(s.manager->newPlugin("TestCube", nullptr, 0));
  ASSERT_EQ(s.renderer.beginSequence(&s.sdata), 1);
  ASSERT_EQ(s.renderer.beginFrame(&s.fdata), 1);
  s.renderer.rayserverEnd();
  EXPECT_EQ(s.renderer.getRayServer()->reserveTags(0), 1) << "the geometry is gone";
  s.renderer.rayserverStart();
  LumoImageData image;
  ASSERT_EQ(s.renderer.renderImage(&image), 1);
  Color z;
  ASSERT_TRUE(s.vfb->getPixel(117, 4, 4, z));
  EXPECT_NEAR(z.r, -2.5f, 1e-4) << "the recompiled cube is hit";
  ASSERT_EQ(s.renderer.endFrame(), 1);
  EXPECT_EQ(s.renderer.endSequence(), 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"frameBegin", "compileGeometry", "clearGeometry", "compileGeometry",
                                                 "frameEnd", "clearGeometry"}));
  s.manager->deleteAll();
  s.manager->unregisterAllDescs(nullptr);
}

// A plane across the whole view at z = `depth`, registered as an unbounded
// primitive: with it the triangles alone no longer answer a ray.
struct BackPlane : InfinitePrimitive {
  float depth = -50.0f;
  int intersect(RayHit &ray) override {
    if (ray.skipID == id || ray.direction.z == 0.0f) return 0;
    const double t = (depth - ray.origin.z) / double(ray.direction.z);
    const double lo = std::min(ray.minDist, ray.maxDist), hi = std::max(ray.minDist, ray.maxDist);
    if (!(t > lo && t < hi && t < ray.hitDist)) return 0;
    ray.hitDist = t;
    ray.hitPrim = this;
    ray.hitID = id;
    ray.w0 = ray.w1 = ray.w2 = 0.0f;
    return 1;
  }
};

// The cube, and with `plane` the plane behind it.
class CubeAndPlane : public CubePlugin {
public:
  CubeAndPlane(LumoPluginDesc *d, HookLog *log, Vector centre, bool plane)
      : CubePlugin(d, log, centre), plane_(plane) {}
  void compileGeometry(LumoRenderer *renderer) override {
    CubePlugin::compileGeometry(renderer);
    RayServerInterface *rs = getRayServer(renderer);
    if (plane_ && rs) rs->addInfinitePrimitive(&back_, &owner, rs->nextTag());
  }

private:
  bool plane_;
  BackPlane back_;
};

class CubeAndPlaneDesc : public CubeDesc {
public:
  CubeAndPlaneDesc(HookLog *log, Vector centre, bool plane)
      : CubeDesc(log, centre), log_(log), centre_(centre), plane_(plane) {}
  Plugin *newPlugin(PluginHost *) override { return new CubeAndPlane(this, log_, centre_, plane_); }

private:
  HookLog *log_;
  Vector centre_;
  bool plane_;
};

// A colour made of everything a hit's record holds, so that an image differs
// wherever a single hit does.
struct HitColourShader : LumoIntersectionShader {
  void shade(LumoContext &rc) override {
    const float *w = rc.hit.weights;
    rc.shadeResult.color = Color(w[0] + 0.001f * float(rc.hit.primitiveIndex), w[1], float(rc.hit.distance));
    rc.shadeResult.transparency = Color(0.0f);
  }
};

// The image loop traces its camera rays ahead by packets: every sampler's
// image is the same, bit for bit, as with each ray traced when its sample
// comes, with the triangles alone and beside an unbounded primitive, and
// every camera ray of the pinhole takes the answer traced ahead.
TEST(GeometryRender, CameraRaysTracedAheadGiveTheImageOfRaysTracedAlone) {
  if (bestSimdPath() != SimdPath::avx2) GTEST_SKIP() << "packets need AVX2";
  struct Case {
    int type, subdivs;
    bool plane;
  };
  const Case cases[] = {{0, 2, false}, {1, 2, false}, {2, 1, false}, {0, 1, true}, {1, 2, true}};
  const int w = 37, h = 29;
  for (const Case &c : cases) {
    std::vector<float> images[2];
    uint64_t ahead[2] = {}, traced[2] = {};
    for (int on = 0; on < 2; ++on) {
      HookLog log;
      CubeAndPlaneDesc desc(&log, Vector(0.1f, 0.07f, -2.5f), c.plane);
      RenderSetup s(w, h, 8, 3);
      HitColourShader shader;
      s.sdata.intersectionShader = &shader;
      s.sdata.params.image_sampler.type = c.type;
      s.sdata.params.image_sampler.fixed_subdivs = c.subdivs;
      s.sdata.params.image_sampler.dmc_minSubdivs = 1;
      s.sdata.params.image_sampler.dmc_maxSubdivs = c.subdivs;
      s.sdata.params.image_sampler.dmc_threshold = 0.001f;
      s.sdata.params.image_sampler.subdivision_minRate = 0;
      s.sdata.params.image_sampler.subdivision_maxRate = 2;
      s.fdata.fov = 0.7853982f;
      s.renderer.setCameraRaysAhead(on != 0);
      s.manager->registerPluginDesc(&desc, nullptr);
      ASSERT_TRUE(s.manager->newPlugin("TestCube", nullptr, 0));
      ASSERT_EQ(s.renderer.beginSequence(&s.sdata), 1);
      ASSERT_EQ(s.renderer.beginFrame(&s.fdata), 1);
      CoreRayServer *server = s.renderer.getCoreRayServer();
      const uint64_t rays0 = server->raysTraced(), ahead0 = server->raysTracedAhead();
      LumoImageData image;
      ASSERT_EQ(s.renderer.renderImage(&image), 1);
      traced[on] = server->raysTraced() - rays0;
      ahead[on] = server->raysTracedAhead() - ahead0;
      for (int alias : {int(aliasRGBColor), int(aliasZDepth)})
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            Color v;
            ASSERT_TRUE(s.vfb->getPixel(alias, x, y, v));
            images[on].insert(images[on].end(), {v.r, v.g, v.b});
          }
      ASSERT_EQ(s.renderer.endFrame(), 1);
      ASSERT_EQ(s.renderer.endSequence(), 1);
      s.manager->deleteAll();
      s.manager->unregisterAllDescs(nullptr);
    }
    const std::string name = "sampler " + std::to_string(c.type) + (c.plane ? " with the plane" : "");
    ASSERT_EQ(images[0].size(), images[1].size());
    EXPECT_EQ(std::memcmp(images[0].data(), images[1].data(), images[0].size() * sizeof(float)), 0) << name;
    EXPECT_EQ(ahead[0], 0u) << name;
    EXPECT_EQ(traced[0], traced[1]) << name;
    EXPECT_EQ(ahead[1], traced[1]) << name << ": every ray is a camera ray here";
    if (c.type == 0) EXPECT_EQ(ahead[1], uint64_t(w * h * c.subdivs * c.subdivs)) << name;
  }
}

} // namespace
