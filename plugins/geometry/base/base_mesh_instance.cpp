// BaseMeshInstance: taking and giving back the mesh data of a frame's samples.
#include "plugins/geometry/base/base_mesh_instance.h"

#include <algorithm>

#include "lumo/frame_data.h"
#include "lumo/geometry/intersection_data.h"
#include "lumo/lumo_plugin.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/base/primary_visibility.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

// Fetches and loads the mesh data for a frame's time samples, holds it while the geometry is
// compiled, and finds the surface point for a texture coordinate. The constructor looks up the
// source's interfaces, compileGeometry fills the sample arrays from them, and releaseMeshes undoes
// that for recompile, clear and destruction alike. Only sampleMeshes and referenceMesh hold data
// that must be given back; the other two arrays repeat pointers from sampleMeshes.
void clearHitHead(IntersectionData &hit) {
  hit.primitive = nullptr;
  hit.shadeData = nullptr;
  hit.shadeInstance = nullptr;
  hit.lumoShadeData = nullptr;
  hit.volume = nullptr;
  hit.zero = 0;
  hit.primitiveIndex = 0;
}

BaseMeshInstance::BaseMeshInstance(PluginBase *meshSourcePlugin, PluginBase *owner, MaterialInterface *material,
                                   BSDFInterface *bsdf, int renderID, VolumetricInterface *volume,
                                   Table<LightInterface *> *lights, const Transform &baseTransform, int objectID)
    : LumoSDK::BaseInstance(owner, material, bsdf, renderID, volume, lights, baseTransform, objectID) {
  if (!meshSourcePlugin) return;
  meshSource = static_cast<MeshInfoInterface *>(meshSourcePlugin->newInterface(EXT_MESH_INFO));
  // The interfaces and parameters from here on are optional; where one is absent, the member keeps
  // its initial value.
  if (auto *pv = static_cast<PrimaryVisibilityInterface *>(meshSourcePlugin->newInterface(EXT_PRIMARY_VISIBILITY)))
    visible = pv->getPrimaryVisibility();
  auto *lumo = static_cast<LumoPluginInterface *>(meshSourcePlugin->newInterface(EXT_LUMO_PLUGIN));
  if (!lumo) return;
  if (LumoPluginParameter *p = lumo->getParameter("reference_mesh")) {
    if (PluginBase *ref = p->getObject(0, 0.0))
      referenceSource = static_cast<MeshInfoInterface *>(ref->newInterface(EXT_MESH_INFO));
  }
  if (LumoPluginParameter *p = lumo->getParameter("reference_transform")) referenceTransform = p->getTransform(0, 0.0);
}

BaseMeshInstance::~BaseMeshInstance() { releaseMeshes(); }

PluginInterface *BaseMeshInstance::newInterface(uint64_t id) {
  if (id == EXT_INVERT_MAPPING) return static_cast<InvertMappingInterface *>(this);
  return LumoSDK::BaseInstance::newInterface(id);
}

void BaseMeshInstance::compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times,
                                       int count) {
  if (!meshSource) return;
  // A second compile without a clear gives the first frame's data back.
  releaseMeshes();
  // Samples that span no time cannot be told apart: the first stands for all.
  if (count > 1 && !(times[count - 1] - times[0] > 0.0)) count = 1;
  // The base class gets the reduced count too, so its samples stay in step with the mesh arrays.
  LumoSDK::BaseInstance::compileGeometry(renderer, transforms, times, count);
  if (count <= 0) return;
  // The trailing parentheses set every entry to null, which releaseMeshes relies on to skip
  // samples that have no mesh.
  sampleMeshes = new MeshInfo *[size_t(count)]();
  nextSampleMeshes = new MeshInfo *[size_t(count)]();
  firstSampleMeshes = new MeshInfo *[size_t(count)]();
  meshCount = count;

  LumoSequenceData *sdata = renderer ? renderer->getSequenceData() : nullptr;
  ProgressCallback *log = sdata ? sdata->progress : nullptr;
  threads = sdata ? sdata->threadManager : nullptr;
  threadsUsed = threads ? std::max(1, sdata->threadCount) : 1;
  // A holder is shared with other instances and renders: the workers are
  // lent for this load only.
  auto load = [&](MeshInfo *mesh) {
    mesh->setThreads(threads, threadsUsed);
    mesh->load(log);
    mesh->setThreads(nullptr, 1);
  };
  for (int i = 0; i < count; i++) {
    sampleMeshes[i] = meshSource->getMeshInfo(times[i]);
    if (sampleMeshes[i]) load(sampleMeshes[i]);
  }
  // Equal vertex and face counts are the whole test for pairing two samples; the connectivity
  // itself is not compared.
  auto sameCounts = [](MeshInfo *a, MeshInfo *b) {
    return a && b && a->getNumVertices() == b->getNumVertices() && a->getNumFaces() == b->getNumFaces();
  };
  for (int i = 0; i < count; i++) {
    // Each sample starts paired with itself. With equal face counts and vertex counts of 8, 8 and
    // 10, the next samples are 1, 1, 2 and the first samples 0, 0, 2. The last sample keeps itself
    // in both arrays.
    nextSampleMeshes[i] = firstSampleMeshes[i] = sampleMeshes[i];
    if (i + 1 >= count) continue;
    if (sameCounts(sampleMeshes[i], sampleMeshes[i + 1])) nextSampleMeshes[i] = sampleMeshes[i + 1];
    if (sameCounts(sampleMeshes[i], sampleMeshes[0])) firstSampleMeshes[i] = sampleMeshes[0];
  }

  if (referenceSource) {
    LumoFrameData *fdata = renderer ? renderer->getFrameData() : nullptr;
    // The reference mesh is taken once at the frame time, not per motion sample, and at 0 without
    // frame data.
    referenceMesh = referenceSource->getMeshInfo(fdata ? fdata->t : 0.0);
    if (referenceMesh) load(referenceMesh);
  }
}

void BaseMeshInstance::releaseMeshes() {
  if (meshSource && sampleMeshes) {
    // Each non-null entry is given back once, matching the one getMeshInfo call that filled it;
    // releasing the paired arrays as well would give meshes back twice.
    for (int i = 0; i < meshCount; i++) {
      if (sampleMeshes[i]) meshSource->releaseMeshInfo(sampleMeshes[i]);
      sampleMeshes[i] = nullptr;
    }
  }
  delete[] sampleMeshes;
  delete[] nextSampleMeshes;
  delete[] firstSampleMeshes;
  sampleMeshes = nextSampleMeshes = firstSampleMeshes = nullptr;
  meshCount = 0;
  if (referenceSource && referenceMesh) referenceSource->releaseMeshInfo(referenceMesh);
  // Cleared so that a second call, such as the destructor's after clearGeometry, releases nothing
  // again.
  referenceMesh = nullptr;
}

int BaseMeshInstance::clearGeometry(LumoRenderer *renderer) {
  releaseMeshes();
  threads = nullptr;
  threadsUsed = 1;
  return LumoSDK::BaseInstance::clearGeometry(renderer);
}

int BaseMeshInstance::invertMapping(const Vector *uvw, int channel, IntersectionData &hit, float tolerance) {
  MeshInfo *mesh = sampleMesh(0);
  // Without samples there is no tm[0] or nm[0] to pass on, so this counts as a miss.
  if (!mesh || !uvw || numSamples < 1) {
    clearHitHead(hit);
    return 0;
  }
  if (mesh->mapUVWToSurface(*uvw, channel, hit, tm[0], nm[0], tolerance)) return 1;
  // A miss also resets the head of hit, so no pointers from an earlier use or a partial fill
  // remain in it.
  clearHitHead(hit);
  return 0;
}

} // namespace LUtils
