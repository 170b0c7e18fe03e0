// MeshShadeData: the shade data that maps a mesh hit into the uvw space of a
// texture channel, passing every other interface request on.
#pragma once

#include <cstdint>

#include "lumo/shading/shade_data.h"
#include "plugins/geometry/base/mesh_info.h"
#include "plugins/sdk/base_instance.h"

namespace LUtils {

// The transform, the mesh data and the forwarding object are borrowed and
// must outlive the shade data. Called from render threads without locks.
class MeshShadeData : public LumoSDK::LumoShadeData, public LumoSDK::MappedSurface {
public:
  MeshShadeData(const Transform *objectToWorld, MeshInfo *mesh, PluginBase *forward = nullptr)
      : objectToWorld(objectToWorld), mesh(mesh), forward(forward) {}

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
    return forward ? forward->newInterface(id) : nullptr;
  }

  // The channel's world-to-uvw derivatives (its object-space derivatives
  // times the inverse of the object-to-world matrix, unguarded for a
  // singular matrix) and the uvw point; identity and zero without the channel.
  Transform &getMapping(Transform &out, const LumoContext &rc, int channel) override {
    Vector uvw;
    const Transform r = mesh->getUVWTransform(uvw, rc, channel, objectToWorld->inverse().m);
    out = Transform(r.m, uvw);
    return out;
  }

  const Transform *objectToWorld;
  MeshInfo *mesh;
  PluginBase *forward;
};

} // namespace LUtils
