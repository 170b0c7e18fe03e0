// GeomParticleSystem: a copy of a template triangle mesh at every particle
// position, scaled by the particle's radius, rendered as one object with
// per-particle colours and motion blur.
#pragma once

#include "plugins/geometry/base/mesh_info.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/static_geom_source.h"
#include "utils/containers/ref_list.h"

namespace LUtils {

// The template is the EXT_MESH_INFO of the `mesh` plug-in, looked up at every
// frame begin; the particle system hands out the template's mesh data as its
// own and gives every piece back to the template. Entry 0 of the particle
// lists never makes geometry. Frame begin, the mesh data and the list readers
// run on the compile thread (the readers also while shade instances are set
// up); no locks.
class GeomParticleSystem : public LumoSDK::LumoStaticGeomSource, public MeshInfoInterface {
public:
  explicit GeomParticleSystem(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}
  static void params(LumoSDK::Params<GeomParticleSystem> p);

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }
  // Caches the parameters, looks the template up and warns, every frame, when
  // the render type is not spheres (the particles render as spheres anyway).
  void frameBegin(LumoRenderer *renderer) override;

  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override;
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

  // The template's mesh data for time, null without a template. A template
  // that leads back to this system gives none.
  MeshInfo *getMeshInfo(double time) override;
  void releaseMeshInfo(MeshInfo *info) override;

  // The lists at time: shared with the parameter's storage where it has one,
  // else read element by element; empty when the parameter is missing.
  void getPositions(VectorRefList &out, double time) const;
  void getVelocities(VectorRefList &out, double time) const;
  void getIds(IntRefList &out, double time) const;
  void getRadii(FloatRefList &out, double time) const;
  void getColors(ColorRefList &out, double time) const;

  int getRenderType() const { return renderType; }

private:
  PluginBase *mesh;
  int renderType;
  LumoSDK::Param positions, velocities, ids, radii, colors;
  MeshInfoInterface *meshInfo = nullptr;
  // Set while the template is asked, so that a cycle of templates ends.
  bool askingTemplate = false;
};

} // namespace LUtils
