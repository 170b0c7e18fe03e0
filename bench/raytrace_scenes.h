// The meshes and rays raytrace_bench and ray_cost give the core's ray server
// and Embree 3: a UV sphere and a random soup of triangles, a pinhole
// camera's coherent rays and random rays from a sphere around the mesh, and
// each engine's own record of a ray and scene.
#pragma once

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "core/src/raytrace/core_ray_server.h"
#include "utils/threads/processors.h"
#include "utils/threads/thread_manager.h"

namespace bench_rays {

using LUtils::CoreRayServer;
using LUtils::RayHit;
using LUtils::Vector;

// A build on "all the machine's" threads takes one a processor this process
// may run on (its affinity mask), as the renderer's pools and Embree's own
// do: the machine's whole count oversubscribes a masked run.
inline const int buildThreads = LUtils::getNumProcessors();

struct Mesh {
  std::string name;
  std::vector<float> vertices;     // x, y, z per vertex
  std::vector<uint32_t> triangles; // three vertex indices per face
  std::vector<float> corners;      // nine floats per face, as the ray server takes them
  size_t faces() const { return triangles.size() / 3; }
  void makeCorners() {
    corners.resize(faces() * 9);
    for (size_t f = 0; f < faces(); f++)
      for (int k = 0; k < 3; k++)
        for (int a = 0; a < 3; a++) corners[9 * f + 3 * k + a] = vertices[3 * triangles[3 * f + k] + a];
  }
};

// A UV sphere of radius 1: 2 * segments * (rings - 1) faces.
inline Mesh sphereMesh(const char *name, int rings, int segments) {
  Mesh m;
  m.name = name;
  for (int i = 0; i <= rings; i++) {
    double th = M_PI * i / rings;
    for (int j = 0; j < segments; j++) {
      double ph = 2 * M_PI * j / segments;
      m.vertices.insert(m.vertices.end(),
                        {float(std::sin(th) * std::cos(ph)), float(std::sin(th) * std::sin(ph)), float(std::cos(th))});
    }
  }
  for (int i = 0; i < rings; i++)
    for (int j = 0; j < segments; j++) {
      uint32_t a = i * segments + j, b = i * segments + (j + 1) % segments;
      uint32_t c = a + segments, d = b + segments;
      if (i > 0) m.triangles.insert(m.triangles.end(), {a, b, d});
      if (i < rings - 1) m.triangles.insert(m.triangles.end(), {a, d, c});
    }
  m.makeCorners();
  return m;
}

// `n` small random triangles in a cube of side 2; their size shrinks with
// their number so that a ray meets about as many of them.
inline Mesh soupMesh(const char *name, uint32_t n) {
  Mesh m;
  m.name = name;
  std::mt19937 g(42);
  const float size = 0.02f * float(std::sqrt(1e5 / double(n)));
  std::uniform_real_distribution<float> pos(-1, 1), off(-size, size);
  for (uint32_t f = 0; f < n; f++) {
    float cx = pos(g), cy = pos(g), cz = pos(g);
    for (int k = 0; k < 3; k++) {
      m.vertices.insert(m.vertices.end(), {cx + off(g), cy + off(g), cz + off(g)});
      m.triangles.push_back(3 * f + k);
    }
  }
  m.makeCorners();
  return m;
}

// The benchmark's meshes by their index in its table: 0 the 100k sphere, 1
// the 100k soup, 2 the 4M sphere, 3 the 4M soup.
inline Mesh meshNumbered(int mesh) {
  switch (mesh) {
  case 0: return sphereMesh("sphere 100k", 158, 320);
  case 1: return soupMesh("soup 100k", 100000);
  case 2: return sphereMesh("sphere 4M", 1414, 1414);
  default: return soupMesh("soup 4M", 4000000);
  }
}

// A ray as both engines start from it: origin and direction.
struct SourceRay {
  float o[3], d[3];
};

// Coherent: a 512 x 512 pinhole camera looking at the origin. Random:
// origins on a sphere of radius 3 aimed at random points of the mesh's cube.
struct RaySet {
  std::string name;
  std::vector<SourceRay> rays;
};

inline RaySet makeRays(bool coherent) {
  RaySet s;
  s.name = coherent ? "coherent" : "random";
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1, 1);
  const int side = 512;
  for (int i = 0; i < side * side; i++) {
    Vector o, d;
    if (coherent) {
      float x = (float(i % side) + 0.5f) / side * 2 - 1, y = (float(i / side) + 0.5f) / side * 2 - 1;
      o = Vector(0, 0, 4);
      d = Vector(x * 0.35f, y * 0.35f, -1);
    } else {
      Vector t(u(g), u(g), u(g));
      o = Vector(u(g), u(g), u(g));
      float len = o.length();
      o = o * (3.0f / (len > 0 ? len : 1.0f));
      d = t - o;
    }
    s.rays.push_back({{o.x, o.y, o.z}, {d.x, d.y, d.z}});
  }
  return s;
}

// Each engine's record of a source ray, searched from 0 to infinity.
inline RayHit ourRay(const SourceRay &s, int thread) {
  RayHit r;
  r.init(Vector(s.o[0], s.o[1], s.o[2]), Vector(s.d[0], s.d[1], s.d[2]), 0, INFINITY, 0.0f, thread);
  return r;
}

inline RTCRayHit embreeRay(const SourceRay &s) {
  RTCRayHit e;
  e.ray.org_x = s.o[0], e.ray.org_y = s.o[1], e.ray.org_z = s.o[2];
  e.ray.dir_x = s.d[0], e.ray.dir_y = s.d[1], e.ray.dir_z = s.d[2];
  e.ray.tnear = 0.0f;
  e.ray.tfar = INFINITY;
  e.ray.time = 0.0f;
  e.ray.mask = 0xFFFFFFFFu;
  e.ray.id = 0;
  e.ray.flags = 0;
  e.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  e.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  return e;
}

struct LumoScene {
  std::unique_ptr<CoreRayServer> server{new CoreRayServer};
  LumoScene(const Mesh &m, LUtils::ThreadManager *tm, int threads = buildThreads) {
    server->addTriangles(nullptr, 1, int(m.faces()), m.corners.data());
    server->build(threads, 0, nullptr, tm);
  }
  double bytesPerTriangle(const Mesh &m) const { return double(server->memoryInUse()) / double(m.faces()); }
};

// What Embree's memory monitor has counted (install countEmbreeBytes on the device).
inline std::atomic<long> embreeBytes{0};
inline bool countEmbreeBytes(void *, ssize_t bytes, bool) {
  embreeBytes += long(bytes);
  return true;
}

struct EmbreeScene {
  RTCScene scene;
  long bytes = 0;       // everything the scene holds
  long bufferBytes = 0; // of which the vertex and index buffers
  EmbreeScene(RTCDevice device, const Mesh &m) {
    long before = embreeBytes.load();
    scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_MEDIUM);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float *v = static_cast<float *>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                            3 * sizeof(float), m.vertices.size() / 3));
    std::copy(m.vertices.begin(), m.vertices.end(), v);
    uint32_t *t = static_cast<uint32_t *>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), m.faces()));
    std::copy(m.triangles.begin(), m.triangles.end(), t);
    bufferBytes = embreeBytes.load() - before;
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene, geom);
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
    bytes = embreeBytes.load() - before;
  }
  ~EmbreeScene() { rtcReleaseScene(scene); }
  EmbreeScene(const EmbreeScene &) = delete;
  EmbreeScene &operator=(const EmbreeScene &) = delete;
};

// The coherent rays as bundles of 4 x 4 neighbouring pixels of the camera.
constexpr int tileSide = 4, bundleRays = tileSide * tileSide;
inline size_t tileRay(size_t tile, int k) {
  const size_t side = 512, tiles = side / tileSide;
  const size_t x = (tile % tiles) * tileSide + size_t(k % tileSide), y = (tile / tiles) * tileSide + size_t(k / tileSide);
  return y * side + x;
}

// Our bundle record: the parallel arrays a RayBundle points at.
struct OurBundle {
  LUtils::RayBundleArrays<bundleRays> arrays;
  LUtils::RayBundle rays;
  OurBundle(const RaySet &s, size_t tile, int thread) : rays(arrays.bundle(bundleRays, thread)) {
    for (int k = 0; k < bundleRays; k++) arrays.set(k, ourRay(s.rays[tileRay(tile, k)], thread));
  }
};

inline int traceOurBundle(CoreRayServer &s, const RaySet &set, size_t tile, int thread) {
  OurBundle b(set, tile, thread);
  s.traceBundle(b.rays);
  int hits = 0;
  for (int k = 0; k < bundleRays; k++) hits += b.arrays.hitPrim[k] != nullptr;
  return hits;
}

// Embree's 16-ray packet of the same tile; each ray's hit face + 1 (0: a
// miss) into `hit`.
inline int traceEmbreePacket(RTCScene scene, const RaySet &set, size_t tile, long *hit = nullptr) {
  alignas(64) RTCRayHit16 p;
  alignas(64) int valid[bundleRays];
  for (int k = 0; k < bundleRays; k++) {
    const RTCRayHit e = embreeRay(set.rays[tileRay(tile, k)]);
    valid[k] = -1;
    p.ray.org_x[k] = e.ray.org_x, p.ray.org_y[k] = e.ray.org_y, p.ray.org_z[k] = e.ray.org_z;
    p.ray.dir_x[k] = e.ray.dir_x, p.ray.dir_y[k] = e.ray.dir_y, p.ray.dir_z[k] = e.ray.dir_z;
    p.ray.tnear[k] = e.ray.tnear;
    p.ray.tfar[k] = e.ray.tfar;
    p.ray.time[k] = e.ray.time;
    p.ray.mask[k] = e.ray.mask;
    p.ray.id[k] = 0;
    p.ray.flags[k] = 0;
    p.hit.geomID[k] = RTC_INVALID_GEOMETRY_ID;
    p.hit.instID[0][k] = RTC_INVALID_GEOMETRY_ID;
  }
  RTCIntersectContext ctx;
  rtcInitIntersectContext(&ctx);
  ctx.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  rtcIntersect16(valid, scene, &ctx, &p);
  int hits = 0;
  for (int k = 0; k < bundleRays; k++) {
    const bool h = p.hit.geomID[k] != RTC_INVALID_GEOMETRY_ID;
    if (hit) hit[k] = h ? long(p.hit.primID[k]) + 1 : 0;
    hits += h ? 1 : 0;
  }
  return hits;
}

} // namespace bench_rays
