// The real-time engine's triangle tree (SDTree) against Embree 3 on the same
// meshes (a field of tessellated spheres, a random soup) and the same rays
// (coherent: a pinhole camera's 8 x 8 pixel blocks; incoherent: random
// origins and directions), ours in 64-ray packets, Embree one ray at a time.
// What it is about is the ratio of rays per second (and of build times),
// ours / Embree, single-threaded; before any timing both must find the same
// nearest hits, and the rays whose answers differ are counted and printed.
//
// rttree_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "plugins/rtengine/RTEngine/packets/ray_packet.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree.h"

namespace {

using LUtils::RayPacket;
using LUtils::SDFaceRecord;
using LUtils::SDTree;

int rounds = 3;

struct Mesh {
  std::string name;
  std::vector<float> corners; // nine floats per face
  size_t faces() const { return corners.size() / 9; }
};

// The surface is a grid of rings by segments quads, ring 0 at the top pole and ring `rings` at the
// bottom one. Quads touching a pole give one triangle and the others two, so a sphere has 2 *
// segments * (rings - 1) faces: 1104 for 24 and 24, and 565 248 for 512 such spheres. Faces are
// appended, so one mesh can gather many spheres.
void addSphere(Mesh &m, float cx, float cy, float cz, float r, int rings, int segments) {
  auto point = [&](int i, int j, float *out) {
    const double th = M_PI * i / rings, ph = 2 * M_PI * j / segments;
    out[0] = cx + r * float(std::sin(th) * std::cos(ph));
    out[1] = cy + r * float(std::sin(th) * std::sin(ph));
    out[2] = cz + r * float(std::cos(th));
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      float a[3], b[3], c[3], d[3];
      point(i, j, a);
      point(i, j + 1, b);
      point(i + 1, j, c);
      point(i + 1, j + 1, d);
      // In the first ring a and b both lie on the top pole, so this triangle would have no area.
      // In the last ring c and d meet at the bottom pole, which is why the other triangle is left
      // out there.
      if (i > 0) m.corners.insert(m.corners.end(), {a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]});
      if (i < rings - 1) m.corners.insert(m.corners.end(), {a[0], a[1], a[2], d[0], d[1], d[2], c[0], c[1], c[2]});
    }
}

// 8 x 8 x 8 spheres of 2 * 24 * 47 faces each in [-1, 1]^3: about 570k faces.
Mesh sphereField() {
  Mesh m;
  m.name = "spheres";
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 8; ++k)
        addSphere(m, -0.875f + 0.25f * i, -0.875f + 0.25f * j, -0.875f + 0.25f * k, 0.1f, 24, 24);
  return m;
}

// The seed is fixed, so a given n yields the same soup on every run. n must be above zero, since
// it divides the size below.
Mesh randomSoup(int n) {
  Mesh m;
  m.name = "soup";
  std::mt19937 g(42);
  // Offsets shrink with the square root of n, so the total triangle area stays about the same
  // however many there are. For n = 500 000 the factor is sqrt(0.2) = 0.447 and the size about
  // 0.0089.
  const float size = 0.02f * float(std::sqrt(1e5 / double(n)));
  std::uniform_real_distribution<float> pos(-1, 1), off(-size, size);
  for (int f = 0; f < n; ++f) {
    const float c[3] = {pos(g), pos(g), pos(g)};
    for (int k = 0; k < 9; ++k) m.corners.push_back(c[k % 3] + off(g));
  }
  return m;
}

struct Ray {
  float o[3], d[3];
};

// 256 x 256 rays; the coherent ones ordered in 8 x 8 pixel blocks, so that a
// packet is one block.
std::vector<Ray> makeRays(bool coherent) {
  std::vector<Ray> rays;
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1, 1);
  const int side = 256;
  for (int block = 0; block < side * side / 64; ++block)
    for (int k = 0; k < 64; ++k) {
      Ray r;
      if (coherent) {
        // Blocks run in rows of 32. Block 33 is bx = 1, by = 1, and its ray k = 9 is pixel (9, 9),
        // whose centre gives x = 9.5 / 256 * 2 - 1 = -0.926.
        const int bx = block % (side / 8), by = block / (side / 8);
        const float x = (float(bx * 8 + k % 8) + 0.5f) / side * 2 - 1, y = (float(by * 8 + k / 8) + 0.5f) / side * 2 - 1;
        r = Ray{{0, 0, 4}, {x * 0.35f, y * 0.35f, -1}};
      } else {
        // The ray aims at a random point t of the cube from an origin pushed out to a distance of
        // 3, beyond the cube's corners at 1.73, so it starts outside the mesh. The direction is
        // left unnormalised: distance 1 along it is the point t.
        const float t[3] = {u(g), u(g), u(g)};
        float o[3] = {u(g), u(g), u(g)};
        const float len = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        for (float &c : o) c *= 3.0f / (len > 0 ? len : 1.0f);
        r = Ray{{o[0], o[1], o[2]}, {t[0] - o[0], t[1] - o[1], t[2] - o[2]}};
      }
      rays.push_back(r);
    }
  return rays;
}

// Both trees are built from the same corners in the same order, which is what lets their face
// numbers be compared.
std::unique_ptr<SDTree> buildOurs(const Mesh &m) {
  auto tree = std::make_unique<SDTree>();
  tree->leafFactor = 1.0f;
  for (size_t f = 0; f < m.faces(); ++f) {
    SDFaceRecord r;
    // Tags start at 1, so sharedCase takes 1 off again to get the face's index, the number Embree
    // reports.
    r.tag = int(f) + 1;
    std::memcpy(r.vertices, &m.corners[9 * f], sizeof r.vertices);
    tree->addFace(r);
  }
  tree->buildTree(nullptr, nullptr, 1);
  return tree;
}

struct Embree {
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene scene = nullptr;
  explicit Embree(const Mesh &m) {
    scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_MEDIUM);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto *v = static_cast<float *>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * m.faces()));
    std::memcpy(v, m.corners.data(), m.corners.size() * sizeof(float));
    auto *idx = static_cast<uint32_t *>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), m.faces()));
    // Faces share no vertices, so the index buffer simply counts up and Embree's primID is the
    // face's position in the mesh.
    for (uint32_t i = 0; i < 3 * m.faces(); ++i) idx[i] = i;
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene, geom);
    // The scene holds its own reference once the geometry is attached, so this one can be dropped.
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
  }
  ~Embree() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
  // The face id hit (-1 none) and its distance.
  int trace(const Ray &r, float &t) const {
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    RTCRayHit h;
    std::memset(&h, 0, sizeof h);
    h.ray.org_x = r.o[0], h.ray.org_y = r.o[1], h.ray.org_z = r.o[2];
    h.ray.dir_x = r.d[0], h.ray.dir_y = r.d[1], h.ray.dir_z = r.d[2];
    h.ray.tfar = INFINITY;
    h.ray.mask = 0xFFFFFFFFu;
    // A miss is recognised by this value staying in place. The zero left by memset would be a
    // valid geometry id and read as a hit.
    h.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &ctx, &h);
    // Embree shortens tfar to the hit's distance, in multiples of the direction's length. After a
    // miss it is still infinite.
    t = h.ray.tfar;
    return h.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : int(h.hit.primID);
  }
};

// Reads exactly 64 rays, so callers step through a ray count that is a multiple of 64 (65 536
// here). copyRay comes last for each ray, after its fields are set.
void loadPacket(RayPacket &p, const Ray *rays) {
  p.count = 64;
  p.ownOrigins = 1;
  for (int j = 0; j < 64; ++j) {
    LUtils::RTRay &c = p.rays[j];
    c.rayOrigin = LUtils::Vector(rays[j].o[0], rays[j].o[1], rays[j].o[2]);
    c.rawDirection = LUtils::Vector(rays[j].d[0], rays[j].d[1], rays[j].d[2]);
    c.nearT = 0.0;
    c.farT = 1e18;
    p.copyRay(j);
  }
}

struct Case {
  Mesh mesh;
  std::unique_ptr<SDTree> ours;
  std::unique_ptr<Embree> theirs;
  // Index 0 holds the incoherent rays and 1 the coherent ones, matching the benchmarks' second
  // argument.
  std::vector<Ray> rays[2];
};

// Builds a mesh's case on first use and keeps it until the program ends, so the returned reference
// stays valid. The benchmarks call it ahead of their timed loops, which keeps this setup out of
// the figures.
Case &sharedCase(int mesh) {
  static std::map<int, std::unique_ptr<Case>> cases;
  auto &c = cases[mesh];
  if (c) return *c;
  c = std::make_unique<Case>();
  c->mesh = mesh == 0 ? sphereField() : randomSoup(500000);
  c->ours = buildOurs(c->mesh);
  c->theirs = std::make_unique<Embree>(c->mesh);
  for (int coherent = 0; coherent < 2; ++coherent) {
    c->rays[coherent] = makeRays(coherent != 0);
    // Both must agree before either is timed.
    auto packet = std::make_unique<RayPacket>();
    int differ = 0, hits = 0;
    const std::vector<Ray> &rays = c->rays[coherent];
    for (size_t at = 0; at < rays.size(); at += 64) {
      loadPacket(*packet, &rays[at]);
      c->ours->traceRays(*packet, 0);
      for (int j = 0; j < 64; ++j) {
        float t;
        const int id = c->theirs->trace(rays[at + size_t(j)], t);
        const int mine = packet->hit[j] ? packet->hitTag[j] - 1 : -1;
        hits += mine >= 0;
        // Different faces at nearly the same distance count as agreement, as when a ray meets an
        // edge two triangles share. The tolerance is relative: at t = 4 it is 0.0004. A hit
        // against a miss counts as a difference.
        if (id != mine && !(id >= 0 && mine >= 0 && std::fabs(t - float(packet->hitDistance[j])) < 1e-4f * t)) ++differ;
      }
    }
    std::printf("%s, %s rays: %d of %zu hit, %d answers differ from Embree's\n", c->mesh.name.c_str(),
                coherent ? "coherent" : "incoherent", hits, rays.size(), differ);
  }
  return *c;
}

void BM_BuildOurs(benchmark::State &state) {
  const Mesh &m = sharedCase(int(state.range(0))).mesh;
  // The timing covers filling in the face records and destroying the tree as well as the build
  // itself.
  for (auto _ : state) benchmark::DoNotOptimize(buildOurs(m));
  state.SetLabel(m.name);
}

void BM_BuildEmbree(benchmark::State &state) {
  const Mesh &m = sharedCase(int(state.range(0))).mesh;
  // Device creation, the buffer copies and the release in the destructor are timed along with the
  // commit.
  for (auto _ : state) Embree e(m);
  state.SetLabel(m.name);
}

void BM_TraceOurs(benchmark::State &state) {
  Case &c = sharedCase(int(state.range(0)));
  const std::vector<Ray> &rays = c.rays[state.range(1)];
  auto packet = std::make_unique<RayPacket>();
  for (auto _ : state)
    for (size_t at = 0; at < rays.size(); at += 64) {
      // Packets are reloaded in every pass, so the cost of loading them is part of our rays per
      // second.
      loadPacket(*packet, &rays[at]);
      c.ours->traceRays(*packet, 0);
    }
  // The count is for one iteration and the library scales it by the iterations run: 65 536 rays at
  // 10 ms an iteration give about 6.55 million rays/s.
  state.counters["rays/s"] = benchmark::Counter(double(rays.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(c.mesh.name + (state.range(1) ? " coherent" : " incoherent"));
}

void BM_TraceEmbree(benchmark::State &state) {
  Case &c = sharedCase(int(state.range(0)));
  const std::vector<Ray> &rays = c.rays[state.range(1)];
  for (auto _ : state)
    for (const Ray &r : rays) {
      float t;
      benchmark::DoNotOptimize(c.theirs->trace(r, t));
    }
  state.counters["rays/s"] = benchmark::Counter(double(rays.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(c.mesh.name + (state.range(1) ? " coherent" : " incoherent"));
}

BENCHMARK(BM_BuildOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildEmbree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
// Four runs: the first argument picks the mesh (0 spheres, 1 soup), the second the rays.
BENCHMARK(BM_TraceOurs)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceEmbree)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // This program has no flags of its own, so the handler refuses whatever it is offered, and there
  // is no closing table to print.
  return runBenchmarks(
      argc, argv, rounds, [](const char *) { return false; }, [] {});
}
