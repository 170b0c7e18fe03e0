// RecordingRaycaster: a DynamicRaycaster for expanding on-demand primitives by
// hand in tests, which hands out ids from a start of the test's choice and
// records what is registered and reserved.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

#include "lumo/geometry/dynamic_raycaster.h"
#include "lumo/geometry/generic_primitive.h"

namespace LumoTest {

// Safe to call from several threads at once, as the core's raycaster is.
// `live` counts what is registered and not yet removed; takeIndices(0) only
// peeks, as the core's does.
class RecordingRaycaster : public LUtils::DynamicRaycaster {
public:
  explicit RecordingRaycaster(int firstId) : next(firstId) {}
  void notifyCollapse(int, LUtils::GenericPrimitive *) override {}
  int addPrimitive(int, LUtils::GenericPrimitive *p, LUtils::GeometryGenerator *, int id) override {
    std::lock_guard<std::mutex> g(lock);
    prims.push_back(p);
    ids.push_back(id);
    live++;
    return 1;
  }
  int removePrimitive(int, LUtils::GenericPrimitive *) override {
    std::lock_guard<std::mutex> g(lock);
    live--;
    return 1;
  }
  int takeIndex() override {
    std::lock_guard<std::mutex> g(lock);
    return next++;
  }
  int takeIndices(int n) override {
    std::lock_guard<std::mutex> g(lock);
    reserved.push_back(n);
    const int first = next;
    next += std::max(n, 0);
    return first;
  }
  void forget() {
    prims.clear();
    ids.clear();
  }

  int next, live = 0;
  std::vector<LUtils::GenericPrimitive *> prims;
  std::vector<int> ids, reserved;

private:
  std::mutex lock;
};

} // namespace LumoTest
