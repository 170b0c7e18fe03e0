// RecordingRayServer: a ray server for compile tests, installed in a
// sequence's data in place of the core's, which keeps the static triangles
// registered with it and the index blocks asked of it.
#pragma once

#include <cstdint>
#include <vector>

#include "lumo/geometry/ray_server.h"

namespace LumoTest {

// Registers nothing for tracing; indices count from a start of the test's
// choice, reserveTags(0) only peeks as the core's does.
class RecordingRayServer : public LUtils::RayServerInterface {
public:
  struct Tri {
    LUtils::GeometryGenerator *owner;
    int index;
    float c[9];
  };
  explicit RecordingRayServer(int firstIndex = 5) : next(firstIndex) {}
  int addTriangle(LUtils::GeometryGenerator *owner, int index, const float corners[9]) override {
    Tri t{owner, index, {}};
    for (int i = 0; i < 9; ++i) t.c[i] = corners[i];
    tris.push_back(t);
    return 1;
  }
  int addMovingTriangle(LUtils::GeometryGenerator *, int, const float *, const float *, float, float) override {
    return 0;
  }
  int addPrimitive(LUtils::StaticPrimitive *, LUtils::GeometryGenerator *, int) override {
    ++primitives;
    return 1;
  }
  int addMovingPrimitive(LUtils::MovingPrimitive *, LUtils::GeometryGenerator *, int) override { return 0; }
  int addInfinitePrimitive(LUtils::InfinitePrimitive *, LUtils::GeometryGenerator *, int) override { return 0; }
  int build(int, int, LUtils::ProgressCallback *, LUtils::ThreadManager *) override { return 1; }
  float *getBounds(float *box) override { return box; }
  void freeTree() override {}
  uint64_t memoryInUse() override { return 0; }
  uint64_t raysTraced() override { return 0; }
  int nextTag() override { return next++; }
  int reserveTags(int n) override {
    reserved.push_back(n);
    const int first = next;
    next += n;
    return first;
  }
  std::vector<Tri> tris;
  std::vector<int> reserved;
  int primitives = 0;
  int next;
};

} // namespace LumoTest
