// The per-thread shade caches of the Maya contrast texture and 2D placement
// generator: a repeated request at one shading step (served from the cache)
// against a request the cache may not serve (the no-caching ray flag, or a
// new shade stamp each time). The ratio cached / uncached is what it is
// about; below 1 the cache pays its way.
#include <benchmark/benchmark.h>

#include <memory>

#include "lumo/lumo_context.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexMaya/tex_maya_contrast.h"
#include "plugins/textures/TexMaya/uvwgen_maya_place2d.h"
#include "utils/params/def_params.h"

namespace {

using LUtils::LumoContext;

// One instance of T over its own table, started without a renderer (one
// render thread, no noise).
template <class T> struct BenchInstance {
  LumoSDK::TableOf<T> table;
  LumoSDK::UserPluginDesc<T> desc{"MayaCacheBench", 0x77F1FFE4, &table, {LUtils::EXT_LUMO_PLUGIN}};
  std::unique_ptr<T> instance{static_cast<T *>(desc.newPlugin(nullptr))};
  BenchInstance() {
    instance->renderBegin(nullptr);
    instance->frameBegin(nullptr);
  }
  ~BenchInstance() { instance->renderEnd(nullptr); }
};

void ContrastRequests(benchmark::State &state) {
  BenchInstance<LumoTextures::TexMayaContrast> tex;
  LUtils::DefAColorParam value("value", LUtils::AColor(0.75f, 0.25f, 0.5f, 1.0f));
  tex.instance->setParameter(&value);
  tex.instance->frameBegin(nullptr);
  LumoContext rc;
  rc.shadeStamp = 1;
  if (state.range(0) == 0) rc.rayFlags |= LumoContext::flagNoCaching;
  for (auto _ : state) benchmark::DoNotOptimize(tex.instance->getTexColor(rc));
}

void PlacementRequests(benchmark::State &state) {
  BenchInstance<LumoTextures::UVWGenMayaPlace2dTexture> gen;
  LUtils::DefRealParam rotate("rotate_uv", 0.3), coverage("coverage_u", 0.5);
  gen.instance->setParameter(&rotate);
  gen.instance->setParameter(&coverage);
  gen.instance->frameBegin(nullptr);
  LumoContext rc;
  rc.shadeStamp = 1;
  bool valid = true;
  for (auto _ : state) {
    if (state.range(0) == 0) rc.nextStamp();
    benchmark::DoNotOptimize(gen.instance->getUVW(rc, valid));
  }
}

} // namespace

// Argument 1: served from the cache; 0: evaluated every time.
BENCHMARK(ContrastRequests)->Arg(1)->Arg(0);
BENCHMARK(PlacementRequests)->Arg(1)->Arg(0);
BENCHMARK_MAIN();
