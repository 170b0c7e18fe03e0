// DisplacedPrimitiveInstance's operations, compiled by each plug-in's instance
// source with its own primitive classes.
#pragma once

#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "plugins/geometry/base/displacement/displaced_primitive_instance.h"

namespace LUtils {

// The settings source is only stored here and is queried at each compile, so it must outlive the
// last compile.
template <class D, class S, class M>
DisplacedPrimitiveInstance<D, S, M>::DisplacedPrimitiveInstance(PluginBase *meshPlugin, PluginBase *owner,
                                                                DisplacementSettingsSource *settings,
                                                                MaterialInterface *material, BSDFInterface *bsdf,
                                                                int renderID, VolumetricInterface *volume,
                                                                Table<LightInterface *> *lights,
                                                                const Transform &baseTransform, int objectID)
    : BaseDisplacedMeshInstance(meshPlugin, owner, material, bsdf, renderID, volume, lights, baseTransform, objectID),
      settings(settings) {}

// Frees the primitives even if clearGeometry was never called.
template <class D, class S, class M> DisplacedPrimitiveInstance<D, S, M>::~DisplacedPrimitiveInstance() {
  deletePrimitives();
}

// Can be called repeatedly: the pointers and the count are reset, so a second call deletes
// nothing. Compile, clear and the destructor all rely on that.
template <class D, class S, class M> void DisplacedPrimitiveInstance<D, S, M>::deletePrimitives() {
  delete staticPrimitive;
  staticPrimitive = nullptr;
  for (int i = 0; i < movingCount; i++) delete movingPrimitives[i];
  delete[] movingPrimitives;
  movingPrimitives = nullptr;
  movingCount = 0;
}

template <class D, class S, class M>
void DisplacedPrimitiveInstance<D, S, M>::compileGeometry(LumoRenderer *r, const Transform *transforms,
                                                          const double *times, int count) {
  // A compile may follow another without a clear between them; the old primitives would otherwise
  // leak when the pointers are overwritten.
  deletePrimitives();
  if (settings) setDisplacementParams(settings->getDisplacementParams(r));
  BaseDisplacedMeshInstance::compileGeometry(r, transforms, times, count);
  RayServerInterface *server = getRayServer(r);
  if (!server || !sampleMeshes || numSamples < 1) return;
  // Valid only because D is the class that derives from this instantiation; the primitives are
  // constructed with that type.
  D *self = static_cast<D *>(this);
  if (numSamples == 1) {
    staticPrimitive = new S(self);
    // The server receives a plain pointer while this object keeps the one it later deletes.
    server->addPrimitive(staticPrimitive, nullptr, server->nextTag());
    return;
  }
  // The trailing parentheses null every entry, so deletePrimitives can run over a partly filled
  // array if creating a primitive throws.
  movingPrimitives = new M *[size_t(numSamples - 1)]();
  movingCount = numSamples - 1;
  // Three samples make two primitives: number 0 spans samples 0 to 1, number 1 spans samples 1 to
  // 2.
  for (int i = 0; i < movingCount; i++) {
    movingPrimitives[i] = new M(self, i);
    server->addMovingPrimitive(movingPrimitives[i], nullptr, server->nextTag());
  }
}

template <class D, class S, class M> int DisplacedPrimitiveInstance<D, S, M>::clearGeometry(LumoRenderer *r) {
  // The primitives go first because they were built on this instance, whose compiled state the
  // base call then clears.
  deletePrimitives();
  return BaseDisplacedMeshInstance::clearGeometry(r);
}

} // namespace LUtils
