// lumo_GeomDisplacedMesh: the displaced-mesh plug-in as far as the scene
// nodes need it: it takes the displacement settings and renders its mesh
// through the mesh's own source; the displaced surface itself is not built
// here yet.
#include <vector>

#include "lumo/sdk.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/static_geom_source.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;

namespace {

class GeomDisplacedMesh : public LumoSDK::LumoStaticGeomSource {
public:
  explicit GeomDisplacedMesh(LumoPluginDesc *desc) : LumoStaticGeomSource(desc) {}

  static void params(LumoSDK::Params<GeomDisplacedMesh> p) {
    using T = GeomDisplacedMesh;
    p.add("mesh", &T::mesh, uint64_t(0), "The triangle mesh that will be displaced");
    p.add("displacement_tex_color", &T::texColor, "The displacement texture");
    p.add("displacement_tex_float", &T::texFloat, "The displacement texture");
    p.add("displacement_amount", &T::amount, 1.0f,
          "Determines the displacement amount for white areas in the displacement map; if use_globals is true this "
          "is multiplied by the global displacement amount option.");
    p.add("displacement_shift", &T::shift, 0.0f, "This constant value is added to the displacement map");
    p.add("use_globals", &T::useGlobals, true, "If true, the global displacement quality settings will be used.");
    p.add("view_dep", &T::viewDep, 1, "If use_globals is false, this determines if view-dependent tesselation is used");
    p.add("edge_length", &T::edgeLength, 4.0f,
          "If use_globals is false, this determines the approximate edge length for the sub-triangles");
    p.add("max_subdivs", &T::maxSubdivs, 256,
          "If use_globals is false, this determines the maximum subdivisions for a triangle of the original mesh");
    p.add("keep_continuity", &T::keepContinuity, false,
          "If true, the plugin will attempt to keep the continuity of the displaced surface");
    p.add("water_level", &T::waterLevel, -1e30f, "Geometry below this displacement level will be clipped away");
  }

  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override {
    auto *src = mesh ? static_cast<StaticGeomSourceInterface *>(mesh->newInterface(EXT_STATIC_GEOM_SOURCE)) : nullptr;
    // Its own plug-in would ask itself again without end.
    if (!src || src == static_cast<StaticGeomSourceInterface *>(this)) return nullptr;
    LumoStaticGeometry *inst = src->newInstance(material, bsdf, renderID, volume, lights, baseTransform, objectID);
    if (inst) made.push_back({inst, src});
    return inst;
  }
  void deleteInstance(LumoStaticGeometry *inst) override {
    for (size_t i = 0; i < made.size(); ++i) {
      if (made[i].instance != inst) continue;
      made[i].source->deleteInstance(inst);
      made.erase(made.begin() + long(i));
      return;
    }
  }

private:
  PluginBase *mesh;
  TextureInterface *texColor;
  TextureFloatInterface *texFloat;
  float amount;
  float shift;
  int useGlobals;
  int viewDep;
  float edgeLength;
  int maxSubdivs;
  int keepContinuity;
  float waterLevel;
  // Each instance goes back to the source that made it.
  struct Made {
    LumoStaticGeometry *instance;
    StaticGeomSourceInterface *source;
  };
  std::vector<Made> made;
};

struct GeomDisplacedMeshDesc : LumoSDK::TypeDesc<GeomDisplacedMesh> {
  GeomDisplacedMeshDesc() : TypeDesc("GeomDisplacedMesh", 0x7792B375, {EXT_LUMO_PLUGIN, EXT_STATIC_GEOM_SOURCE}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("GeomDisplacedMesh", "Displaced mesh plugin for Lumo", GeomDisplacedMeshDesc);
