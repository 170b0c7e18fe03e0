// PrimitiveNode: a scene node for render tests that registers primitives of
// its own with the core's ray server at each compile, and the descriptor that
// makes it under a test's type name.
#pragma once

#include <cstdint>

#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/geometry/render_services.h"
#include "lumo/lumo_plugin.h"

namespace LumoTest {

// Subclasses register their primitives in compileGeometry.
class PrimitiveNode : public LUtils::LumoPlugin, public LUtils::GeomGenInterface {
public:
  explicit PrimitiveNode(LUtils::LumoPluginDesc *d) : LUtils::LumoPlugin(d) {}
  LUtils::PluginBase *getPlugin() override { return static_cast<LUtils::LumoPlugin *>(this); }
  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_GEOM_GEN) return static_cast<LUtils::GeomGenInterface *>(this);
    return LUtils::LumoPlugin::newInterface(id);
  }
  void clearGeometry(LUtils::LumoRenderer *) override {}
  int getRenderID(const LUtils::LumoContext *) override { return 0; }
  int queryMaterialInt(int) override { return 0; }
};

// Makes a NodeType (a PrimitiveNode) under `name`; outlives every node it made.
template <class NodeType> class PrimitiveNodeDesc : public LUtils::LumoPluginDesc {
public:
  PrimitiveNodeDesc(uint64_t id, const char *name) : id(id), name(name) {}
  uint64_t getPluginID() override { return id; }
  LUtils::Plugin *newPlugin(LUtils::PluginHost *) override { return new NodeType(this); }
  void deletePlugin(LUtils::Plugin *p) override { delete p; }
  int supportsInterface(uint64_t i) override { return i == LUtils::EXT_LUMO_PLUGIN || i == LUtils::EXT_GEOM_GEN; }
  const char *getName() override { return name; }

private:
  uint64_t id;
  const char *name;
};

} // namespace LumoTest
