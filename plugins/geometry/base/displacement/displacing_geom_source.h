// DisplacingGeomSource<Instance>: what the displacing mesh plug-ins share: the
// displacement parameters, their caching at every compile, and instances of
// the plug-in's own instance class over its `mesh` plug-in.
#pragma once

#include "lumo/param_limits.h"
#include "lumo/parameter_list.h"
#include "plugins/geometry/base/displacement/base_displaced_mesh_instance.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/static_geom_source.h"

namespace LUtils {

// The parameter entries of the displacing plug-ins, in groups that each
// plug-in registers in its own order.
inline void addDisplacementAmountParams(LumoSDK::Params<DisplacementParams> r) {
  using D = DisplacementParams;
  r.add("displacement_tex_color", &D::colorTexture, "The displacement texture");
  r.add("displacement_tex_float", &D::floatTexture, "The displacement texture");
  r.add("displacement_amount", &D::amount, 1.0f,
        "Determines the displacement amount for white areas in the displacement map; if use_globals is true this is "
        "multiplied by the global displacement amount option.");
  r.add("displacement_shift", &D::shift, 0.0f, "This constant value is added to the displacement map");
}

inline void addDisplacementQualityParams(LumoSDK::Params<DisplacementParams> r) {
  using D = DisplacementParams;
  r.add("view_dep", &D::viewDependent, 1,
        "If use_globals is false, this determines if view-dependent tesselation is used");
  r.add("edge_length", &D::edgeLength, 4.0f,
        "If use_globals is false, this determines the approximate edge length for the sub-triangles");
  r.add("max_subdivs", &D::maxSubdivs, 256,
        "If use_globals is false, this determines the maximum subdivisions for a triangle of the original mesh")
      .clamp(1, kMaxDisplacementSubdivs);
}

inline void addDisplacementContinuityParams(LumoSDK::Params<DisplacementParams> r) {
  using D = DisplacementParams;
  r.add("keep_continuity", &D::keepContinuity, false,
        "If true, the plugin will attempt to keep the continuity of the displaced surface");
  r.add("water_level", &D::waterLevel, -1e30f, "Geometry below this displacement level will be clipped away");
}

// Holds the parameters only; its instances build their surface on demand.
// The parameters are cached when an instance compiles, not at frame begin.
// Instance is made with (mesh plug-in, owner, settings source, the six
// per-instance values, base transform). Compile thread only.
template <class Instance>
class DisplacingGeomSource : public LumoSDK::LumoStaticGeomSource, public DisplacementSettingsSource {
public:
  explicit DisplacingGeomSource(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}

  void frameBegin(LumoRenderer *) override {}

  // An instance over the `mesh` plug-in; a null base transform is the identity.
  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override {
    LumoPluginParameter *m = mesh.get();
    PluginBase *meshPlugin = m ? m->getObject(0, 0.0) : nullptr;
    return new Instance(meshPlugin, static_cast<LumoSDK::LumoStaticGeomSource *>(this), this, material, bsdf, renderID,
                        volume, lights, baseTransform ? *baseTransform : Transform(1), objectID);
  }
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

  // The settings of one compile: the parameters cached at time 0, the global
  // displacement settings applied under use_globals, the bounds of the texture.
  DisplacementParams getDisplacementParams(LumoRenderer *renderer) override {
    // use_globals is read after the caching, with the rest.
    if (LumoParameterList *list = getParameterList()) list->cacheParams(0.0);
    return deriveDisplacementParams(nullptr, record, useGlobals, renderer);
  }

  DisplacementParams record;
  int useGlobals;
  LumoSDK::Param mesh;
};

} // namespace LUtils
