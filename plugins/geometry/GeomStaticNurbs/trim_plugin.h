// TrimPlugin: the base of the curve and region plug-ins, which the surface's
// reader recognises by a private interface id and which read their own
// parameters at every frame begin.
#pragma once

#include "lumo/lumo_plugin.h"

namespace LUtils {

// The frame time of a renderer, 0 without one.
double frameTimeOf(LumoRenderer *renderer);

// PrivateId and EXT_LUMO_PLUGIN both give the EXT_LUMO_PLUGIN part, which
// reports PrivateId (its name stays "EXT_LUMO_PLUGIN"). frameBegin reads the
// parameters at the frame time and does not call the core's caching:
// nothing is bound to it.
template <uint64_t PrivateId> class TrimPlugin : public LumoPlugin {
public:
  explicit TrimPlugin(LumoPluginDesc *desc) : LumoPlugin(desc) {}

  PluginInterface *newInterface(uint64_t id) override {
    if (id == PrivateId || id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
    return PluginBase::newInterface(id);
  }
  uint64_t getInterfaceID() override { return PrivateId; }
  PluginBase *getPlugin() override { return this; }
  void frameBegin(LumoRenderer *renderer) override { readParams(frameTimeOf(renderer)); }
  // Single settings at time 0, lists at time.
  virtual void readParams(double time) = 0;
};

// The T that obj is (it answers T's private id), or null. Only this
// library's plug-ins answer the private ids, with their EXT_LUMO_PLUGIN part.
template <class T, uint64_t PrivateId> T *asTrimPlugin(PluginBase *obj) {
  PluginInterface *iface = obj ? obj->newInterface(PrivateId) : nullptr;
  return iface ? static_cast<T *>(static_cast<LumoPluginInterface *>(iface)) : nullptr;
}

} // namespace LUtils
