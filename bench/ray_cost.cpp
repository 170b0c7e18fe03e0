// The work of one engine's single rays, for an instruction counter: builds
// one of raytrace_bench's meshes in the core's ray server or in Embree 3
// (medium build), then traces one of its ray sets once on this thread,
// nearest or any hit, in traceRays alone, so that a run under
//   valgrind --tool=callgrind --toggle-collect=traceRays build/bin/ray_cost ...
// counts the traversal and nothing of the set-up; the instructions a ray are
// the count over the rays printed. --bundles traces the coherent rays as
// raytrace_bench's bundles of 4 x 4 pixels instead (ours through
// traceBundle, Embree's as 16-ray packets). With --passes=N it traces them N times
// more and prints the median rays per second of the passes, by this thread's
// processor time: two builds run in turn then compare under a shared load.
//
// ray_cost [--engine=ours|embree] [--mesh=sphere|soup|sphere4m|soup4m] [--rays=coherent|random] [--any] [--bundles]
//          [--passes=N]
// (sphere and soup: the 100k meshes; sphere4m and soup4m the 4M ones, whose
// trees outgrow the caches.)
#include <embree3/rtcore.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/raytrace_scenes.h"

using namespace bench_rays;

namespace {

// Kept out of line: the counter's toggle names it.
__attribute__((noinline)) long traceRays(const RaySet &set, CoreRayServer *ours, RTCScene embree, bool any,
                                         bool bundles) {
  long hits = 0;
  if (bundles) {
    for (size_t t = 0; t < set.rays.size() / bundleRays; t++)
      hits += ours ? traceOurBundle(*ours, set, t, 0) : traceEmbreePacket(embree, set, t);
    return hits;
  }
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  for (const SourceRay &s : set.rays) {
    if (ours) {
      RayHit r = ourRay(s, 0);
      hits += any ? ours->traceAnyHit(r) : ours->traceRay(r);
    } else if (any) {
      RTCRayHit e = embreeRay(s);
      rtcOccluded1(embree, &context, &e.ray);
      hits += e.ray.tfar < 0.0f;
    } else {
      RTCRayHit e = embreeRay(s);
      rtcIntersect1(embree, &context, &e);
      hits += e.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
  }
  return hits;
}

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The median million rays per second of `passes` passes.
double timedPasses(int passes, const RaySet &set, CoreRayServer *ours, RTCScene embree, bool any, bool bundles) {
  std::vector<double> rates;
  for (int p = 0; p < passes; p++) {
    const double start = threadSeconds();
    traceRays(set, ours, embree, any, bundles);
    rates.push_back(1e-6 * double(set.rays.size()) / (threadSeconds() - start));
  }
  return median(rates);
}

} // namespace

int main(int argc, char **argv) {
  std::string engine = "ours", mesh = "sphere", rays = "coherent";
  bool any = false, bundles = false;
  int passes = 0;
  for (int i = 1; i < argc; i++) {
    const char *v;
    if (flagValue(argv[i], "--engine=", v)) engine = v;
    else if (flagValue(argv[i], "--mesh=", v)) mesh = v;
    else if (flagValue(argv[i], "--rays=", v)) rays = v;
    else if (std::strcmp(argv[i], "--any") == 0) any = true;
    else if (std::strcmp(argv[i], "--bundles") == 0) bundles = true;
    else if (flagValue(argv[i], "--passes=", v)) passes = std::max(0, std::atoi(v));
    else {
      std::fprintf(stderr, "ray_cost: unknown flag %s\n", argv[i]);
      return 2;
    }
  }
  const bool knownMesh = mesh == "sphere" || mesh == "soup" || mesh == "sphere4m" || mesh == "soup4m";
  if ((engine != "ours" && engine != "embree") || !knownMesh || (rays != "coherent" && rays != "random")) {
    std::fprintf(stderr,
                 "ray_cost: --engine=ours|embree --mesh=sphere|soup|sphere4m|soup4m --rays=coherent|random [--any | "
                 "--bundles]\n");
    return 2;
  }
  if (bundles && (any || rays != "coherent")) {
    std::fprintf(stderr, "ray_cost: --bundles traces the coherent rays' nearest hits (no --any, no --rays=random)\n");
    return 2;
  }
  const Mesh m = meshNumbered(mesh == "sphere" ? 0 : mesh == "soup" ? 1 : mesh == "sphere4m" ? 2 : 3);
  const RaySet set = makeRays(rays == "coherent");
  long hits = 0;
  double rate = 0.0;
  if (engine == "ours") {
    LumoScene scene(m, nullptr, 1);
    hits = traceRays(set, scene.server.get(), nullptr, any, bundles);
    if (passes) rate = timedPasses(passes, set, scene.server.get(), nullptr, any, bundles);
  } else {
    RTCDevice device = rtcNewDevice("threads=1");
    {
      EmbreeScene scene(device, m);
      hits = traceRays(set, nullptr, scene.scene, any, bundles);
      if (passes) rate = timedPasses(passes, set, nullptr, scene.scene, any, bundles);
    }
    rtcReleaseDevice(device);
  }
  std::printf("%s %s %s %s: %zu rays, %ld hits", engine.c_str(), mesh.c_str(), rays.c_str(),
              bundles ? "bundles"
              : any   ? "any"
                      : "nearest",
              set.rays.size(), hits);
  if (passes) std::printf(", %.3f million rays a second (median of %d passes)", rate, passes);
  std::printf("\n");
  return 0;
}
