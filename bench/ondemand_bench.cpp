// Object pool against the C++ runtime's heap: the time of an allocate/free
// pair of a leaf-triangle-sized object, with a window of live objects per
// thread, on one thread and on eight. The ratio pool / heap is what it is
// about; below 1 the pool pays its way.
#include <benchmark/benchmark.h>

#include <new>

#include "plugins/geometry/base/ondemand/object_pool.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"

namespace {

constexpr int benchWindow = 64;

LUtils::ObjectPool &benchPool() {
  static LUtils::ObjectPool pool(sizeof(LUtils::StaticTriangle));
  return pool;
}

void PoolPairs(benchmark::State &state) {
  void *live[benchWindow] = {};
  int i = 0;
  for (auto _ : state) {
    void *&slot = live[i++ % benchWindow];
    LUtils::ObjectPool::free(slot);
    slot = benchPool().allocate();
    benchmark::DoNotOptimize(slot);
  }
  for (void *p : live) LUtils::ObjectPool::free(p);
}

void HeapPairs(benchmark::State &state) {
  void *live[benchWindow] = {};
  int i = 0;
  for (auto _ : state) {
    void *&slot = live[i++ % benchWindow];
    ::operator delete(slot);
    slot = ::operator new(sizeof(LUtils::StaticTriangle));
    benchmark::DoNotOptimize(slot);
  }
  for (void *p : live) ::operator delete(p);
}

} // namespace

BENCHMARK(PoolPairs)->Threads(1)->Threads(8);
BENCHMARK(HeapPairs)->Threads(1)->Threads(8);
BENCHMARK_MAIN();
