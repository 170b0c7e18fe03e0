// PrimitiveGeomSource: making or reusing the mesh plug-in at render begin and
// handing it the built mesh as list parameters.
#include "plugins/geometry/base/primitive_geom_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "lumo/lumo_scene.h"
#include "lumo/parameter_list.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/list_params.h"
#include "utils/params/map_channel_param.h"
#include "utils/pluginmanager/plugin_manager.h"
#include "utils/threads/parallel_chunks.h"

namespace LUtils {

// Only the pointer to typeName is kept, so the string has to outlive the plug-in; a literal does.
PrimitiveGeomSource::PrimitiveGeomSource(LumoPluginDesc *desc, const char *typeName)
    : LumoSDK::LumoStaticGeomSource(desc), typeName(typeName) {}

PrimitiveGeomSource::~PrimitiveGeomSource() { dropParamSets(0); }

// createMesh appends new sets at the back, so the front is the oldest: with three sets and keep 1,
// the first two go and the newest stays. The proxy owns the parameters, hence the explicit
// deletes.
void PrimitiveGeomSource::dropParamSets(size_t keep) {
  while (paramSets.size() > keep) {
    for (LumoPluginParameter *p : paramSets.front()) delete p;
    paramSets.erase(paramSets.begin());
  }
}

PluginInterface *PrimitiveGeomSource::newInterface(uint64_t id) {
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  if (id == EXT_STATIC_GEOM_SOURCE) return static_cast<StaticGeomSourceInterface *>(this);
  // The mesh's answer is final, even a null one; the base class is asked only while no live mesh
  // exists.
  if (Plugin *mesh = liveMesh()) return mesh->newInterface(id);
  return LumoSDK::LumoStaticGeomSource::newInterface(id);
}

LumoStaticGeometry *PrimitiveGeomSource::newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                                     VolumetricInterface *volume, Table<LightInterface *> *lights,
                                                     const Transform *baseTransform, int objectID) {
  if (!liveMesh()) return nullptr;
  return meshSource->newInstance(material, bsdf, renderID, volume, lights, baseTransform, objectID);
}

void PrimitiveGeomSource::deleteInstance(LumoStaticGeometry *instance) {
  // Tests meshAlive, not liveMesh: an instance from an earlier render still goes back to its maker
  // after a later shape failed and cleared active.
  if (meshAlive()) {
    meshSource->deleteInstance(instance);
  } else if (instance) {
    // The mesh plug-in is gone (its library stays loaded): a cleared instance
    // it made needs nothing of it and goes through its virtual destructor.
    delete instance;
  }
}

bool PrimitiveGeomSource::meshAlive() const {
  // The stored pointer is only compared here, never followed, so the test also works once the
  // manager has dropped the plug-in.
  return meshPlugin && meshSource && manager && manager->findPlugin(meshId) == meshPlugin;
}

Plugin *PrimitiveGeomSource::liveMesh() const { return active && meshAlive() ? meshPlugin : nullptr; }

void PrimitiveGeomSource::renderBegin(LumoRenderer *renderer) {
  LumoSequenceData *sdata = renderer ? renderer->getSequenceData() : nullptr;
  if (!sdata) return;
  auto *access = static_cast<LumoRendererSceneAccess *>(sdata->newInterface(EXT_LUMORENDERER_SCENEACCESS));
  if (!access) {
    if (sdata->progress) {
      const std::string text =
          std::string(typeName) + " requires scene access that is not provided - " + typeName + " is not available";
      sdata->progress->msgWarning("%s", text.c_str());
    }
    return;
  }
  LumoScene *scene = access->getScene();
  PluginManager *pm = scene ? scene->getPluginManager() : nullptr;
  // A mesh made in another manager, or one its manager no longer holds, is
  // not ours to use.
  if (pm != manager || (meshPlugin && (!pm || pm->findPlugin(meshId) != meshPlugin))) {
    // The plug-in is forgotten, not deleted, since the manager owns it. With meshPlugin null,
    // createMesh makes a new one.
    meshPlugin = nullptr;
    meshSource = nullptr;
    meshId = 0;
    active = false;
  }
  // Stored only now because the test above compares against the previous render's manager.
  manager = pm;
  threads = sdata->threadManager;
  threadsUsed = sdata->threadManager ? std::max(1, sdata->threadCount) : 1;
  if (manager) createMesh(sdata->progress);
  // The thread manager is borrowed from the sequence data for createMesh alone, where buildMesh
  // and makeUVW may read it through the accessors.
  threads = nullptr;
  threadsUsed = 1;
}

void PrimitiveGeomSource::createMesh(ProgressCallback *log) {
  // Must come before buildMesh, which takes the shape from the cached values.
  if (paramList) paramList->cacheParams(0.0);
  PrimitiveMeshData mesh;
  mesh.setThreads(threads, threadsUsed);
  bool built = false;
  try {
    built = buildMesh(mesh);
  } catch (const std::bad_alloc &) {
    // Running out of memory counts as a shape that cannot be built: built is still false, and the
    // arrays already allocated are released.
    mesh.clear();
  }
  if (!built) {
    // The plug-in is kept for a later render, but newInstance returns null until a shape succeeds.
    active = false;
    if (log)
      log->msgWarning("%s: the subdivision counts must be at least 1 and small enough to build - no mesh is made",
                      typeName);
    return;
  }

  Plugin *plugin = meshPlugin;
  if (!plugin) {
    plugin = manager->newPlugin("GeomStaticMesh", nullptr, 0);
    if (!plugin) return;
    meshPlugin = plugin;
    meshId = plugin->getInstanceId();
    meshSource = static_cast<StaticGeomSourceInterface *>(plugin->newInterface(EXT_STATIC_GEOM_SOURCE));
  }
  auto *lumo = static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN));
  if (!lumo || !meshSource) return;

  // Each parameter enters the set as soon as it is made, so the destructor or a later
  // dropParamSets frees it.
  paramSets.emplace_back();
  auto *vertices = new DefVectorListParam("vertices");
  paramSets.back().push_back(vertices);
  auto *faces = new DefIntListParam("faces");
  paramSets.back().push_back(faces);
  auto *normals = new DefVectorListParam("normals");
  paramSets.back().push_back(normals);
  auto *channels = new MapChannelParam("map_channels");
  paramSets.back().push_back(channels);

  mesh.fillMeshParams(*vertices, *faces, *normals);
  {
    // Filled where it stays: a channel of a million faces is not copied.
    MapChannel empty;
    empty.idx = 1;
    channels->addChannel(empty);
    MapChannel &channel = *channels->getChannel(1);
    // Counts indices, three per triangle: a plane of 2 by 3 subdivisions has 12 triangles, so n is
    // 36. The channel reuses the mesh's own indices, so makeUVW has to supply one uvw per vertex,
    // in vertex order.
    const int n = faces->getCount(0.0);
    channel.faces.setCount(n, true);
    // Copied in chunks on the workers, which also take the fresh pages.
    if (n > 0) {
      int *to = channel.faces.data();
      const int *from = faces->item(0);
      parallelChunks(threads, threadsUsed, size_t(n), size_t(1) << 16, [&](size_t first, size_t last) {
        std::memcpy(to + first, from + first, (last - first) * sizeof(int));
      });
    }
    makeUVW(*vertices, *normals, channel);
  }
  // The lists hold their own copies by now, so the working arrays are freed before the mesh
  // plug-in takes the parameters.
  mesh.clear();

  // Counts the parameters accepted before the first refusal. If the third is refused, given is 2
  // of 4 and the older sets stay, because the mesh may still point at their normals and channels.
  int given = 0;
  for (LumoPluginParameter *p : paramSets.back()) {
    if (!lumo->setParameter(p)) break;
    given++;
  }
  // The mesh refers to older sets only where a newer parameter did not arrive.
  if (given == int(paramSets.back().size())) dropParamSets(1);
  active = true;
}

} // namespace LUtils
