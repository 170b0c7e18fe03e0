// BudgetNode: a test scene node that places its geometry as TestNode does and
// then sets the core's on-demand memory budget, for renders that must
// collapse on-demand geometry.
#pragma once

#include <cstdint>

#include "core/src/raytrace/core_ray_server.h"
#include "tests/support/mesh_render_fixture.h"

namespace meshrender {

class BudgetNode : public TestNode {
public:
  using TestNode::TestNode;
  void compileGeometry(LumoRenderer *r) override {
    TestNode::compileGeometry(r);
    server = static_cast<CoreRayServer *>(getRayServer(r));
    if (server) server->setDynamicMemoryLimitBytes(budget);
  }
  uint64_t budget = 0; // bytes
  CoreRayServer *server = nullptr;
};

} // namespace meshrender
