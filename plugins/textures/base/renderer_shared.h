// An object shared by the textures of one render, kept in the renderer's
// interface list under its own id with a count of its users.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_base.h"

namespace LumoTextures {

// The renderer's object of T (with a refCount and getInterfaceID), created
// and added on first use, else counted in. Called from renderBegin only.
template <class T> T *acquireRendererShared(LUtils::PluginBase *renderer, uint64_t id) {
  if (!renderer) return nullptr;
  // Nothing else registers under the id, so the answer is a T.
  auto *found = static_cast<T *>(renderer->newInterface(id));
  if (found) {
    found->refCount++;
    return found;
  }
  auto *fresh = new T;
  fresh->refCount = 1;
  renderer->addInterface(fresh, 0);
  return fresh;
}

// Drops one use; at 0 the object leaves the renderer's list and destroy(p)
// frees it.
template <class T, class Destroy> void releaseRendererShared(LUtils::PluginBase *renderer, T *p, Destroy destroy) {
  if (!p) return;
  if (--p->refCount > 0) return;
  if (renderer) renderer->removeInterface(p);
  destroy(p);
}

} // namespace LumoTextures
