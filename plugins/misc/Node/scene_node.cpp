// SceneNode: parameter table, the once-a-frame update of samples and
// interfaces, the compiled instance and the hierarchical instances.
#include "plugins/misc/Node/scene_node.h"
#include "plugins/misc/Node/node_params.h"

#include "lumo/frame_data.h"
#include "lumo/geometry/render_services.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

void SceneNode::params(LumoSDK::Params<SceneNode> p) {
  using N = SceneNode;
  addNodePlacementParams(p);
  p.add("objectID", &N::objectID, 0, "Object ID for the rendering");
}

namespace {

// The light and volume interfaces derive from PluginInterface alone, so the
// interface pointer an object answers is theirs.
template <class T> T *interfaceAs(PluginBase *obj, uint64_t id) {
  return obj ? reinterpret_cast<T *>(obj->newInterface(id)) : nullptr;
}

} // namespace

// Frees only the node's own arrays and tables; the lights that the table points to belong to
// others. Instances are given back by clearGeometry, which has the renderer that dropping one
// needs.
SceneNode::~SceneNode() {
  freeSamples();
  freeLightTable();
  hierInstances.freeMem();
}

PluginInterface *SceneNode::newInterface(uint64_t id) {
  if (id == EXT_LUMO_HIERARCHICAL_NODE) return static_cast<LumoHierarchicalNodeInterface *>(this);
  // Answered by the compiled instance, so this interface exists only between a successful
  // compileGeometry and the next clearGeometry; at other times the request falls through to the
  // base class.
  if (id == EXT_INVERT_MAPPING && instance) return instance->newInterface(id);
  if (id == EXT_GEOM_GEN) return static_cast<GeomGenInterface *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

void SceneNode::refreshParams() {
  if (paramList) paramList->cacheParams(0.0);
}

// Leaves tm as the caller filled it when no transform parameter is bound.
Transform &SceneNode::getBaseTransform(Transform &tm) {
  if (LumoPluginParameter *p = transform.param.get()) tm = p->getTransform(0, 0.0);
  return tm;
}

void SceneNode::renderBegin(LumoRenderer *renderer) {
  RayServerInterface *server = getRayServer(renderer);
  // One tag serves the instances that compileGeometry makes during the render, whereas
  // buildInstance draws a fresh tag for each of its own.
  renderID = server ? server->nextTag() : 0;
}

void SceneNode::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // An instance that is already compiled gets its shading interfaces, lights and object id handed
  // over again, without its geometry being rebuilt.
  if (instance) {
    auto *mtl = material ? static_cast<MaterialInterface *>(material->newInterface(EXT_MATERIAL)) : nullptr;
    auto *bsdf = material ? static_cast<BSDFInterface *>(material->newInterface(EXT_BSDF)) : nullptr;
    instance->updateInstance(mtl, bsdf, renderID, interfaceAs<VolumetricInterface>(volume, EXT_VOLUMETRIC), lightTable,
                             objectID.value);
  }
  // Makes the next compileGeometry or buildInstance sample the node again instead of reusing the
  // earlier result.
  updated = false;
}

void SceneNode::frameEnd(LumoRenderer *) {
  // Instances the caller did not release may still be in the ray server: they
  // go with the next clearGeometry, after the tree is collapsed.
  for (int i = 0; i < hierInstances.count(); i++)
    if (hierInstances[i]) retired.push_back({hierSources[size_t(i)], hierInstances[i]});
  // Emptied together with hierSources, because both lists share one index; the next buildInstance
  // then returns 0 again.
  hierInstances.setCount(0);
  hierSources.clear();
  updated = false;
}

void SceneNode::freeSamples() {
  delete[] transforms;
  delete[] times;
  transforms = nullptr;
  times = nullptr;
}

void SceneNode::freeLightTable() {
  delete lightTable;
  lightTable = nullptr;
}

// Resolves everything an instance is made from: samples, light table and interfaces. The first
// call does the work and later calls get its result until frameBegin, frameEnd or clearGeometry
// resets the flag.
bool SceneNode::updateFrame(LumoRenderer *renderer) {
  if (updated) return updateResult;
  updated = true;
  // Set to failure up front, so every early return below is remembered too and its warning is not
  // repeated by later calls under the same flag.
  updateResult = false;
  if (!geometry || !material || !paramList) return false;

  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
  const double t = fd ? fd->t : 0.0;
  ProgressCallback *progress = sd ? sd->progress : nullptr;

  // Id and visibility may be animated: read at the frame's time, also when
  // no frameBegin cached them.
  if (LumoPluginParameter *p = objectID.param.get()) objectID.value = p->getInt(0, t);
  if (LumoPluginParameter *p = visible.param.get()) visible.value = p->getBool(0, t);

  // A negative count is taken as "choose for me" rather than sized into an array.
  if (nsamples <= 0) {
    nsamples = 0;
    // Later lines override earlier ones: the velocity channel asks for 2 samples, motion blur
    // replaces that with its own count, and anything still not positive becomes 1. With both on
    // and geom_samples at 5, the result is 5.
    if (sd && sd->newInterface(EXT_LUMO_VELOCITY_CHANNEL_PRESENT)) nsamples = 2;
    if (sd && sd->params.moblur.on) nsamples = sd->params.moblur.geom_samples;
    if (nsamples <= 0) nsamples = 1;
  }

  freeSamples();
  transforms = new Transform[size_t(nsamples)];
  times = new double[size_t(nsamples)];

  LumoPluginParameter *tp = transform.param.get();
  if (!tp) return false;
  // Taken at time 0 rather than at the frame's time, unlike the samples below.
  baseTransform = tp->getTransform(0, 0.0);
  if (nsamples == 1) {
    times[0] = t;
    transforms[0] = tp->getTransform(0, t);
  } else {
    const double start = fd ? fd->frameStart : 0.0;
    const double end = fd ? fd->frameEnd : 0.0;
    for (int i = 0; i < nsamples; i++) {
      // Spreads the samples evenly with both ends included: a frame from 10 to 11 with 3 samples
      // gives 10, 10.5 and 11. A count of 1 has its own branch because the divisor here would be
      // zero.
      times[i] = start + (end - start) * double(i) / double(nsamples - 1);
      transforms[i] = tp->getTransform(0, times[i]);
    }
  }

  LumoPluginParameter *lp = lights.get();
  // Built once and kept across updates until clearGeometry frees it. An entry is null where the
  // object is missing or does not answer as a light.
  if (!lightTable && lp) {
    lightTable = new Table<LightInterface *>(100);
    const int n = lp->getCount(0.0);
    lightTable->setCount(n > 0 ? n : 0);
    for (int i = 0; i < lightTable->count(); i++)
      (*lightTable)[i] = interfaceAs<LightInterface>(lp->getObject(i, 0.0), EXT_LIGHT);
  }

  const char *name = getName() ? getName() : "";
  geomSource = static_cast<StaticGeomSourceInterface *>(geometry->newInterface(EXT_STATIC_GEOM_SOURCE));
  if (!geomSource) {
    if (progress) progress->msgWarning("No geometry source specified for node \"%s\"\n", name);
    return false;
  }
  materialIface = static_cast<MaterialInterface *>(material->newInterface(EXT_MATERIAL));
  bsdfIface = static_cast<BSDFInterface *>(material->newInterface(EXT_BSDF));
  // Either interface is enough, so one of the two pointers may be null when an instance is made.
  if (!materialIface && !bsdfIface) {
    if (progress) progress->msgWarning("No material or BSDF specified for node \"%s\"\n", name);
    return false;
  }
  volumeIface = interfaceAs<VolumetricInterface>(volume, EXT_VOLUMETRIC);
  updateResult = true;
  return true;
}

void SceneNode::compileGeometry(LumoRenderer *renderer) {
  // A second compile in one frame keeps the first instance until the tree
  // that may hold its geometry is gone.
  if (instance) retired.push_back({instanceSource, instance});
  // Cleared before the checks, so a failed update or a hidden node ends with no current instance.
  instance = nullptr;
  instanceSource = nullptr;
  if (!updateFrame(renderer)) return;
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  const int hidden = sd ? sd->params.options.geom_doHidden : 0;
  // An invisible node is still compiled when geom_doHidden is 2; with any other value it makes no
  // instance.
  if (!visible.value && hidden != 2) return;
  instance = geomSource->newInstance(materialIface, bsdfIface, renderID, volumeIface, lightTable, &baseTransform,
                                     objectID.value);
  if (!instance) return;
  // Remembered with the instance because a later update may resolve another geomSource, and an
  // instance has to go back to the source that made it.
  instanceSource = geomSource;
  instance->compileGeometry(renderer, transforms, times, nsamples);
}

void SceneNode::dropInstance(LumoRenderer *renderer, StaticGeomSourceInterface *source, LumoStaticGeometry *inst) {
  // The geometry is cleared first, since the source's deleteInstance ends the use of the pointer.
  inst->clearGeometry(renderer);
  if (source) source->deleteInstance(inst);
}

// Drops the current and the retired instances. Those from buildInstance that are still listed stay
// until releaseInstance, or until frameEnd retires them.
void SceneNode::clearGeometry(LumoRenderer *renderer) {
  if (instance) dropInstance(renderer, instanceSource, instance);
  instance = nullptr;
  instanceSource = nullptr;
  for (const Retired &r : retired) dropInstance(renderer, r.source, r.instance);
  retired.clear();
  freeSamples();
  freeLightTable();
  // The samples and light table are gone, so the next update has to rebuild them; a stale flag
  // would let buildInstance read null transforms.
  updated = false;
}

// Asks the material directly instead of using materialIface, so it can answer before any update
// has run.
int SceneNode::queryMaterialInt(int value) {
  if (!material) return 0;
  auto *mtl = static_cast<MaterialInterface *>(material->newInterface(EXT_MATERIAL));
  return mtl ? mtl->queryInt(value) : 0;
}

int SceneNode::buildInstance(LumoRenderer *renderer, int count, const Transform *parents, const double *parentTimes) {
  if (!updateFrame(renderer)) return -1;
  // Times are needed only for several parents; a single parent is combined with the node's own
  // samples and times.
  if (count < 1 || !parents || (count != 1 && !parentTimes)) return -1;
  LumoPluginParameter *tp = transform.param.get();
  Table<Transform> local(100);
  if (count != 1) {
    local.setCount(count);
    // The parent is the left factor, and the node's transform is read at the parent's time. Three
    // parents therefore give 3 samples whatever nsamples is, while one parent with nsamples at 5
    // gives 5.
    for (int i = 0; i < count; i++) local[i] = parents[i] * tp->getTransform(0, parentTimes[i]);
  } else {
    local.setCount(nsamples);
    for (int j = 0; j < nsamples; j++) local[j] = parents[0] * transforms[j];
  }
  RayServerInterface *server = getRayServer(renderer);
  const int id = server ? server->nextTag() : 0;
  LumoStaticGeometry *inst =
      geomSource->newInstance(materialIface, bsdfIface, id, volumeIface, lightTable, &baseTransform, objectID.value);
  if (!inst) return -1;
  // The table of combined transforms is local, so its data is valid only until this function
  // returns.
  if (count != 1) inst->compileGeometry(renderer, local.data(), parentTimes, count);
  else inst->compileGeometry(renderer, local.data(), times, nsamples);
  // Both lists grow together, and only after the instance exists, so the returned index fits
  // either one.
  hierSources.push_back(geomSource);
  hierInstances.append(inst);
  return hierInstances.count() - 1;
}

void SceneNode::releaseInstance(LumoRenderer *renderer, int index) {
  if (index < 0 || index >= hierInstances.count() || !hierInstances[index]) return;
  dropInstance(renderer, hierSources[size_t(index)], hierInstances[index]);
  // The slot is emptied rather than removed: other callers' indices stay valid, a second release
  // is ignored and frameEnd skips it.
  hierInstances[index] = nullptr;
}

namespace {
struct NodeDesc : LumoSDK::TypeDesc<SceneNode> {
  NodeDesc() : TypeDesc("Node", 2004101811u, {EXT_GEOM_GEN, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("Node", "Geometric node plugin for Lumo", NodeDesc);
} // namespace

} // namespace LUtils
