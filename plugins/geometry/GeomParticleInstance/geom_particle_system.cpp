// GeomParticleSystem: parameter table, interface answers, frame begin, the
// template's mesh data and the readers of the particle lists.
#include "plugins/geometry/GeomParticleInstance/geom_particle_system.h"

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/GeomParticleInstance/particle_instance.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

void GeomParticleSystem::params(LumoSDK::Params<GeomParticleSystem> p) {
  using G = GeomParticleSystem;
  using LumoSDK::emptyList;
  p.add("mesh", &G::mesh, EXT_STATIC_GEOM_SOURCE, "The triangle mesh that will be instanced");
  p.add("render_type", &G::renderType, 7,
        "7 - Spheres; Only spheres are supported for now. Everything else gives a warning.");
  // Entry 0 is skipped when triangles are made, so a list of 101 positions yields up to 100 copies
  // of the template.
  p.add("positions", &G::positions, emptyList(paramtype_vector), "The positions of the particles.");
  p.add("velocities", &G::velocities, emptyList(paramtype_vector), "The velocities of the particles.");
  // Ids must ascend from entry 1 on, because MovingParticleGeomGen pairs two samples in a single
  // forward pass over both lists.
  p.add("ids", &G::ids, emptyList(paramtype_int),
        "The particle ids. Some particles may disappear so we need these when storing moving triangles in "
        "MovingParticleGeomGen.");
  // A particle beyond the end of this list gets the radius 0.5, so the list may be left empty.
  p.add("radii", &G::radii, emptyList(paramtype_float), "The particle radii when the particles are spheres.");
  p.add("colors", &G::colors, emptyList(paramtype_color), "Per-particle diffuse color.");
}

// The class has several interface bases, and each cast selects the base that the caller will cast
// back to. Answering EXT_MESH_INFO lets one particle system serve as the template of another.
PluginInterface *GeomParticleSystem::newInterface(uint64_t id) {
  if (id == EXT_MESH_INFO) return static_cast<MeshInfoInterface *>(this);
  if (id == EXT_STATIC_GEOM_SOURCE) return static_cast<StaticGeomSourceInterface *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return Plugin::newInterface(id);
}

void GeomParticleSystem::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // Looked up again each frame because the mesh parameter may have changed. Without a mesh, or
  // when it offers no mesh data, the pointer is null and getMeshInfo returns null.
  meshInfo = mesh ? static_cast<MeshInfoInterface *>(mesh->newInterface(EXT_MESH_INFO)) : nullptr;
  if (renderType == 7) return;
  LumoSequenceData *sdata = renderer ? renderer->getSequenceData() : nullptr;
  if (sdata && sdata->progress)
    sdata->progress->msgWarning("Particle system %s render type is not supported. Using spheres instead.\n",
                                getName() ? getName() : "");
}

LumoStaticGeometry *GeomParticleSystem::newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                                    VolumetricInterface *volume, Table<LightInterface *> *lights,
                                                    const Transform *baseTransform, int objectID) {
  return new ParticleInstance(this, material, bsdf, renderID, volume, lights,
                              baseTransform ? *baseTransform : Transform(1), objectID);
}

MeshInfo *GeomParticleSystem::getMeshInfo(double time) {
  // If system A has template B and B leads back to A, the second entry into A finds the flag set
  // and returns null, so the recursion ends there.
  if (!meshInfo || askingTemplate) return nullptr;
  askingTemplate = true;
  MeshInfo *info = meshInfo->getMeshInfo(time);
  askingTemplate = false;
  return info;
}

// The data goes to the template found by the latest frameBegin, so whatever was taken from an
// earlier template must be released before the lookup changes.
void GeomParticleSystem::releaseMeshInfo(MeshInfo *info) {
  if (meshInfo && info) meshInfo->releaseMeshInfo(info);
}

namespace {

// The whole list where the parameter has one, else its elements one by one.
template <class T>
void readParticleList(RefList<T> &out, const LumoSDK::Param &param, double time,
                      RefList<T> (LumoPluginParameter::*whole)(double),
                      T (LumoPluginParameter::*element)(int, double)) {
  // Emptied first, so that a missing parameter or a count of zero leaves no entries from an
  // earlier read.
  out.freeMem();
  LumoPluginParameter *p = param.get();
  if (!p) return;
  // A list with storage is taken over whole. The result may thus share memory with the parameter,
  // and callers should only read it.
  RefList<T> shared = (p->*whole)(time);
  if (shared.data()) {
    out = shared;
    return;
  }
  const int n = p->getCount(time);
  if (n <= 0) return;
  // The slow path for parameters that cannot give a whole list: one call for each element, into a
  // list of the reader's own.
  T *items = out.allocate(n);
  for (int i = 0; i < n; i++) items[i] = (p->*element)(i, time);
}

} // namespace

// This and the readers below differ only in the parameter and the pair of accessors they pass.
// Both accessors must be of the list's element type.
void GeomParticleSystem::getPositions(VectorRefList &out, double time) const {
  readParticleList(out, positions, time, &LumoPluginParameter::getVectorList, &LumoPluginParameter::getVector);
}
void GeomParticleSystem::getVelocities(VectorRefList &out, double time) const {
  readParticleList(out, velocities, time, &LumoPluginParameter::getVectorList, &LumoPluginParameter::getVector);
}
void GeomParticleSystem::getIds(IntRefList &out, double time) const {
  readParticleList(out, ids, time, &LumoPluginParameter::getIntList, &LumoPluginParameter::getInt);
}
void GeomParticleSystem::getRadii(FloatRefList &out, double time) const {
  readParticleList(out, radii, time, &LumoPluginParameter::getFloatList, &LumoPluginParameter::getFloat);
}
void GeomParticleSystem::getColors(ColorRefList &out, double time) const {
  readParticleList(out, colors, time, &LumoPluginParameter::getColorList, &LumoPluginParameter::getColor);
}

namespace {
// The interfaces listed here are the advertised ones; newInterface answers EXT_MESH_INFO in
// addition.
struct GeomParticleSystemDesc : LumoSDK::TypeDesc<GeomParticleSystem> {
  GeomParticleSystemDesc() : TypeDesc("GeomParticleSystem", 0x77A218DDu, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomParticleSystem", "Particle system plugin for Lumo", GeomParticleSystemDesc);
} // namespace

} // namespace LUtils
