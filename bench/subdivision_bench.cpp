// The subdivision engine against a reference Loop subdivision library on the
// same closed mesh (an icosahedron, every edge at level 4): the engine draws
// each face's patch on its own from its corner rings, as the smoothed mesh
// does on demand, where the reference refines the whole mesh once and takes
// its vertices to the limit. The ratio engine / reference is what it is about:
// the price of refining patch by patch (shared vertices are computed once per
// patch that has them). A third case draws one leaf of a patch, what a shading
// normal costs, against the whole patch.
#include <benchmark/benchmark.h>

#include "tests/plugins/geometry/base/subdivision/reference_loop.h"

namespace {

using namespace subdivtest;

constexpr int kBenchLevel = 4;

// Counts leaves without keeping them.
class CountingCallback : public DrawCallback {
public:
  long leaves = 0;
  void drawTriangle(const VertexPair *, const VertexPair *, const Vector *, uint32_t) override { leaves++; }
  void getDisplacement(int, const VertexPair *, const VertexPair *, const Vector *, float *) override {}
};

void EngineDrawAllPatches(benchmark::State &state) {
  SmoothedBaseMesh mesh = buildMesh(icosahedron());
  std::vector<CornerRing> rings(size_t(3 * mesh.numFaces));
  std::vector<int> gaps(size_t(3 * mesh.numFaces));
  for (int f = 0; f < mesh.numFaces; f++) gatherCornerRings(mesh, f, &rings[size_t(3 * f)], &gaps[size_t(3 * f)]);
  const int levels[3] = {kBenchLevel, kBenchLevel, kBenchLevel};
  for (auto _ : state) {
    CountingCallback cb;
    for (int f = 0; f < mesh.numFaces; f++)
      drawTriPatch(mesh, levels, &cb, &rings[size_t(3 * f)], &gaps[size_t(3 * f)], nullptr, kAllSubTriangles);
    benchmark::DoNotOptimize(cb.leaves);
  }
}

void ReferenceRefineAndLimit(benchmark::State &state) {
  MeshSource src = icosahedron();
  for (auto _ : state) benchmark::DoNotOptimize(referenceLimit(src, kBenchLevel).pos.data());
}

void EngineDrawOneLeaf(benchmark::State &state) {
  SmoothedBaseMesh mesh = buildMesh(icosahedron());
  CornerRing rings[3];
  int gaps[3];
  gatherCornerRings(mesh, 0, rings, gaps);
  const int levels[3] = {kBenchLevel, kBenchLevel, kBenchLevel};
  for (auto _ : state) {
    CountingCallback cb;
    drawTriPatch(mesh, levels, &cb, rings, gaps, nullptr, 0x5Au);
    benchmark::DoNotOptimize(cb.leaves);
  }
}

} // namespace

BENCHMARK(EngineDrawAllPatches);
BENCHMARK(ReferenceRefineAndLimit);
BENCHMARK(EngineDrawOneLeaf);
BENCHMARK_MAIN();
