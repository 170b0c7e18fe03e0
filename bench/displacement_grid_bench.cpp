// A displacement grid's triangles against leaf triangles that hold their own
// corners: expand and collapse of a 16 x 16 grid (vertices geomorphed, n^2
// pooled triangles registered) against building and freeing the same n^2
// StaticTriangles, and the ray test of one triangle of each kind (the grid's
// reads its corners through the grid). The ratios grid / leaf are what it is
// about: the grid pays for its crack-free vertices and shared vertex data.
// Also a displaced sub-triangle's presampling of its box against the expand
// and collapse of its grid (presample / expand): what the tight box costs
// once against what it lets the core skip for every ray that misses it.
#include <benchmark/benchmark.h>

#include "plugins/geometry/base/ondemand/leaf_triangle_math.h"
#include "plugins/geometry/base/ondemand/static_displaced_triangle.h"
#include "plugins/geometry/base/ondemand/static_grid.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"

namespace {

using namespace LUtils;

class BenchRaycaster : public DynamicRaycaster {
public:
  void notifyCollapse(int, GenericPrimitive *) override {}
  int addPrimitive(int, GenericPrimitive *, GeometryGenerator *, int) override { return 1; }
  int removePrimitive(int, GenericPrimitive *) override { return 1; }
  int takeIndex() override { return next++; }
  int takeIndices(int n) override { return (next += n) - n; }
  int next = 1;
};

// A gentle slope in the face weights.
class BenchSlope : public StaticDisplacementFunc {
public:
  Vector getDisplacement(int, int, float u, float v, void *) override { return Vector(0, 0, 0.1f * u + 0.2f * v); }
  Vector getNormal(int, int, float, float) override { return Vector(0, 0, 1); }
  float getWaterLevel(int) override { return -1e30f; }
  float getEdgeSubdivs(const Vector &, const Vector &) override { return 1.0f; }
  int checkAbort() override { return 0; }
  void beginProgress(const char *) override {}
  void endProgress() override {}
  int needsPresampling() override { return 1; }
  Vector getMinBound() override { return Vector(0, 0, 0); }
  Vector getMaxBound() override { return Vector(0, 0, 0); }
  int reservedTrue() override { return 1; }
};

const Vector kBenchFace[3] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
const Vector kBenchUp[3] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
const float kBenchEdges[3] = {16, 16, 16};

void GridExpandCollapse(benchmark::State &state) {
  BenchSlope slope;
  BenchRaycaster rc;
  StaticGrid grid;
  for (auto _ : state) {
    unsigned b = grid.buildVertices(slope, 0, 0, kBenchFace, kBenchUp, kBenchFace, kBenchEdges);
    b += grid.expand(&rc, 0);
    b += grid.collapse(&rc, 0) + grid.freeVertices();
    benchmark::DoNotOptimize(b);
  }
}

void LeafBuildFree(benchmark::State &state) {
  ChildList<StaticTriangle> list;
  for (auto _ : state) {
    for (int t = 0; t < 256; t++) {
      StaticTriangle *tri = addChild(list, nullptr, t);
      for (int k = 0; k < 3; k++) tri->v[k] = kBenchFace[k] * (1.0f / 16.0f);
    }
    benchmark::DoNotOptimize(freeChildren(list));
  }
}

void GridTriangleRayTest(benchmark::State &state) {
  BenchSlope slope;
  BenchRaycaster rc;
  StaticGrid grid;
  grid.buildVertices(slope, 0, 0, kBenchFace, kBenchUp, kBenchFace, kBenchEdges);
  grid.expand(&rc, 0);
  StaticGridTriangle *t = grid.children.tail;
  for (auto _ : state) {
    RayHit ray;
    ray.init(Vector(0.01f, 0.01f, 1.0f), Vector(0, 0, -1), 0.0, 1e18);
    benchmark::DoNotOptimize(t->intersect(ray));
  }
  grid.collapse(&rc, 0);
}

void LeafTriangleRayTest(benchmark::State &state) {
  ChildList<StaticTriangle> list;
  StaticTriangle *t = addChild(list, nullptr, 1);
  for (int k = 0; k < 3; k++) t->v[k] = kBenchFace[k] * (1.0f / 16.0f);
  for (auto _ : state) {
    RayHit ray;
    ray.init(Vector(0.01f, 0.01f, 1.0f), Vector(0, 0, -1), 0.0, 1e18);
    benchmark::DoNotOptimize(t->intersect(ray));
  }
  freeChildren(list);
}

// The mesh primitive a face triangle belongs to.
struct BenchFaceOwner : GeometryGenerator {
  int getChildIndex(GeometryGenerator *) override { return 0; }
};

// A face triangle with one sub-triangle over the whole face.
struct BenchSubTriangle {
  BenchSlope slope;
  BenchFaceOwner owner;
  StaticDisplacedTriangle face;
  StaticDisplacedSubTriangle *sub;
  BenchSubTriangle() {
    face.initFace(&slope, kBenchFace, kBenchUp, &owner, 1);
    sub = addChild(face.subTriangles, &face, 2);
  }
  void presample() { sub->init(&slope, kBenchEdges, kBenchFace, kBenchUp, face.corners, 0); }
};

void SubTrianglePresample(benchmark::State &state) {
  BenchSubTriangle b;
  for (auto _ : state) {
    b.presample();
    benchmark::DoNotOptimize(b.sub->box);
  }
}

void SubTriangleExpandCollapse(benchmark::State &state) {
  BenchSubTriangle b;
  BenchRaycaster rc;
  b.presample();
  for (auto _ : state) benchmark::DoNotOptimize(b.sub->expand(&rc, 0) + b.sub->collapse(&rc, 0));
}

} // namespace

BENCHMARK(SubTrianglePresample);
BENCHMARK(SubTriangleExpandCollapse);
BENCHMARK(GridExpandCollapse);
BENCHMARK(LeafBuildFree);
BENCHMARK(GridTriangleRayTest);
BENCHMARK(LeafTriangleRayTest);
BENCHMARK_MAIN();
