// The scene of the NURBS render tests: the mesh fixture's core renderer with
// an in-process GeomStaticNURBS placed by a test node, a camera on +z looking
// down, the exact rational sphere, cone and plane nets, and pixel renders
// traced from any thread index (rays along -z from z = 10, the flatness
// camera nearer).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "plugins/geometry/GeomStaticNurbs/geom_static_nurbs.h"
#include "plugins/geometry/GeomStaticNurbs/nurbs_ids.h"
#include "plugins/geometry/GeomStaticNurbs/static_nurbs_instance.h"
#include "plugins/sdk/lib_desc.h"
#include "tests/plugins/geometry/GeomStaticNurbs/nurbs_test_params.h"
#include "tests/support/mesh_render_fixture.h"

namespace nurbs_scene {

using namespace LUtils;
using geom_static_nurbs_test::Item;
using geom_static_nurbs_test::list;
using geom_static_nurbs_test::num;
using geom_static_nurbs_test::TreeParam;
using geom_static_nurbs_test::vec;

// A control net: points (not yet times their weights) and weights, rows
// along u.
struct Net {
  std::vector<std::vector<Vector>> points;
  std::vector<std::vector<float>> weights;
  std::vector<float> uKnots, vKnots;
  int uDegree = 2, vDegree = 2;
};

// The full circle of radius 1 as nine degree-2 points (x, y, weight).
inline std::vector<Vector> unitCircle() {
  const float h = std::sqrt(0.5f);
  return {Vector(1, 0, 1),  Vector(1, 1, h),   Vector(0, 1, 1),  Vector(-1, 1, h), Vector(-1, 0, 1),
          Vector(-1, -1, h), Vector(0, -1, 1), Vector(1, -1, h), Vector(1, 0, 1)};
}

// The unit sphere about the origin: u around the z axis (9 points), v from
// the south to the north pole (5 points), both rational of degree 2;
// dP/du x dP/dv points outward.
inline Net sphereNet() {
  const float h = std::sqrt(0.5f);
  const Vector meridian[5] = {Vector(0, -1, 1), Vector(1, -1, h), Vector(1, 0, 1), Vector(1, 1, h), Vector(0, 1, 1)};
  Net n;
  for (const Vector &c : unitCircle()) {
    std::vector<Vector> row;
    std::vector<float> w;
    for (const Vector &m : meridian) {
      row.push_back(Vector(c.x * m.x, c.y * m.x, m.y));
      w.push_back(c.z * m.z);
    }
    n.points.push_back(row);
    n.weights.push_back(w);
  }
  n.uKnots = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  n.vKnots = {0, 0, 0, 1, 1, 2, 2, 2};
  return n;
}

// A cone of base radius 1 at z = 0 with its apex at (0, 0, 1): u around,
// v (degree 1) from the base to the apex, where every row meets.
inline Net coneNet() {
  Net n;
  for (const Vector &c : unitCircle()) {
    n.points.push_back({Vector(c.x, c.y, 0), Vector(0, 0, 1)});
    n.weights.push_back({c.z, c.z});
  }
  n.uKnots = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  n.vDegree = 1;
  return n;
}

// The unit square of the z = 0 plane, x = u and y = v.
inline Net squareNet() {
  Net n;
  n.points = {{Vector(0, 0, 0), Vector(0, 1, 0)}, {Vector(1, 0, 0), Vector(1, 1, 0)}};
  n.weights = {{1, 1}, {1, 1}};
  n.uDegree = n.vDegree = 1;
  return n;
}

// The compile forms, by the index setMode takes.
inline const char *const kModeNames[3] = {"on demand", "static", "regular grid"};

// What a pixel's ray met: `face` within its cell or instance, `id` the
// triangle's index in the ray server's space.
struct Pixel {
  int hit = 0;
  double distance = 0.0;
  int face = -1;
  int id = -1;
  Vector point{0, 0, 0}, normal{0, 0, 0}, gnormal{0, 0, 0};
  bool operator==(const Pixel &o) const {
    return hit == o.hit && distance == o.distance && face == o.face && id == o.id && point == o.point &&
           normal == o.normal && gnormal == o.gnormal;
  }
};

// Pixel i of a side x side view of [-1.2, 1.2]^2 seen along -z from z = 10.
constexpr int kSide = 48;
constexpr float kHalfWidth = 1.2f;
constexpr float kPixel = 2.0f * kHalfWidth / float(kSide);
inline float pixelX(int i) { return -kHalfWidth + kPixel * (float(i % kSide) + 0.5f); }
inline float pixelY(int i) { return -kHalfWidth + kPixel * (float(i / kSide) + 0.5f); }

const std::initializer_list<uint64_t> kSurfaceInterfaces = {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN};

// An in-process GeomStaticNURBS holding a net and the parameters given it;
// whoever places it outlives neither.
struct NurbsSurface {
  LumoSDK::TableOf<GeomStaticNURBS> surfaceTable;
  LumoSDK::UserPluginDesc<GeomStaticNURBS> surfaceDesc{"GeomStaticNURBS", GEOM_STATIC_NURBS_ID, &surfaceTable,
                                                       kSurfaceInterfaces};
  std::vector<std::unique_ptr<TreeParam>> params;
  std::unique_ptr<Plugin> surfacePlugin;
  GeomStaticNURBS *surface = nullptr;

  explicit NurbsSurface(const Net &net) {
    surfacePlugin.reset(surfaceDesc.newPlugin(nullptr));
    surface = static_cast<GeomStaticNURBS *>(surfacePlugin.get());
    setNet(net);
  }

  void set(const char *name, std::vector<Item> items, bool one = false) {
    params.push_back(std::make_unique<TreeParam>(name, std::move(items), one));
    ASSERT_EQ(surface->getParameterList()->setParameter(params.back().get()), 1) << name;
  }
  void setOne(const char *name, float value) { set(name, {num(value)}, true); }
  void setNet(const Net &net) {
    std::vector<Item> cvs, weights;
    for (size_t i = 0; i < net.points.size(); ++i) {
      std::vector<Item> row, w;
      for (size_t j = 0; j < net.points[i].size(); ++j) {
        const Vector &p = net.points[i][j];
        const float wt = net.weights[i][j];
        row.push_back(vec(p.x * wt, p.y * wt, p.z * wt));
        w.push_back(num(wt));
      }
      cvs.push_back(list(row));
      weights.push_back(list(w));
    }
    set("cvs", cvs);
    set("weights", weights);
    std::vector<Item> uk, vk;
    for (float k : net.uKnots) uk.push_back(num(k));
    for (float k : net.vKnots) vk.push_back(num(k));
    set("uKnots", uk);
    set("vKnots", vk);
    setOne("uDegree", float(net.uDegree));
    setOne("vDegree", float(net.vDegree));
  }
  // 0 adaptive on demand, 1 adaptive static, 2 regular grid.
  void setMode(int mode) {
    setOne("generateStatic", mode == 1 ? 1.0f : 0.0f);
    setOne("regularSubdiv", mode == 2 ? 1.0f : 0.0f);
  }
  // The sphere's fine settings: flat within a few thousandths of a pixel as
  // far as depth 16 allows; a grid fine enough for the same. mode as setMode.
  void fine(int mode = 0) {
    setMode(mode);
    setOne("maxSubdivDepth", 16);
    setOne("flatnessCoef", 0.002f);
    setOne("regularUSteps", 128);
    setOne("regularVSteps", 64);
  }
  // Caches the parameters: the plug-in is not a manager's, so no render
  // begin reaches it.
  void cacheParams() { surface->frameBegin(nullptr); }
};

// The surface placed by a test node of the mesh fixture's scene, which the
// surface's members outlive.
struct NurbsScene : NurbsSurface {
  meshrender::MeshScene s;
  meshrender::TestNode *node = nullptr;

  explicit NurbsScene(const Net &net = sphereNet(), bool place = true) : NurbsSurface(net) {
    if (place) node = s.addNode(static_cast<PluginBase *>(surface));
    // Near, so that the flatness measure (an angle in single precision)
    // still tells deviations of a thousandth apart.
    s.fdata.camToWorld = Transform(Matrix(1), Vector(0, 0, 2.5f));
    s.fdata.fov = 0.3f;
    s.fdata.img_width = kSide;
    s.fdata.img_height = kSide;
  }

  // Caches the parameters and begins the frame.
  int begin() {
    cacheParams();
    return s.begin();
  }
  StaticNurbsInstance *instance() { return node ? static_cast<StaticNurbsInstance *>(node->instance) : nullptr; }

  meshrender::Trace trace(const Vector &origin, const Vector &dir, int thread = 0) {
    meshrender::Trace t;
    t.rc.renderer = &s.renderer;
    RayHit ray;
    ray.init(origin, dir, 0.0, 1e18, 0.0f, thread);
    t.hit = findIntersection(t.rc, ray, ~uint64_t(0));
    t.distance = t.rc.hitDistance;
    t.record = t.rc.hit;
    return t;
  }
  Pixel pixel(int i, int thread = 0) {
    const meshrender::Trace t = trace(Vector(pixelX(i), pixelY(i), 10.0f), Vector(0, 0, -1), thread);
    Pixel p;
    p.hit = t.hit;
    if (!t.hit) return p;
    p.distance = t.distance;
    p.face = t.record.faceIndex;
    p.id = t.record.primitiveIndex;
    p.point = t.record.point;
    p.normal = t.record.normal;
    p.gnormal = t.record.gnormal;
    return p;
  }
  std::vector<Pixel> render() {
    std::vector<Pixel> out;
    for (int i = 0; i < kSide * kSide; ++i) out.push_back(pixel(i));
    return out;
  }
};

} // namespace nurbs_scene
