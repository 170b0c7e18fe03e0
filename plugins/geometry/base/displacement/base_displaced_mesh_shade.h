// BaseDisplacedMeshShadeInstance<k>: the shade instance of displaced
// primitives, static (k = 0) or moving (k = 1).
#pragma once

#include "plugins/geometry/base/base_mesh_shade.h"
#include "plugins/geometry/base/displacement/base_displaced_mesh_instance.h"

namespace LUtils {

// The base shade instance's transforms, points and normals (a displaced hit
// has no point of the undisplaced mesh to take them from); the moving form's
// velocity is that of the undisplaced mesh point under the hit. Owned and
// read like the mesh shade instance.
template <int k> class BaseDisplacedMeshShadeInstance : public LumoSDK::BaseShadeInstance<k> {
public:
  BaseDisplacedMeshShadeInstance(int sampleIndex, BaseDisplacedMeshInstance *instance)
      : LumoSDK::BaseShadeInstance<k>(sampleIndex, instance), meshInstance(instance) {}

  Vector &getVelocity(Vector &out, const LumoContext &rc) override {
    if (k == 0) return LumoSDK::BaseShadeInstance<k>::getVelocity(out, rc);
    return out = meshHitVelocity<k>(meshInstance, rc);
  }

  BaseDisplacedMeshInstance *meshInstance;
};

} // namespace LUtils
