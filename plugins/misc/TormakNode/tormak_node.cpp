// lumo_TormakNode: the scene node of exported host objects. Besides placing
// its geometry with its material, volume, lights and transform samples, it
// asks the material whether the surface is displaced (then it renders a
// displaced mesh over its geometry) and whether a volume lies behind it.
#include "lumo/frame_data.h"
#include "lumo/geometry/render_services.h"
#include "lumo/geometry/static_geom_source.h"
#include "lumo/lumo_scene.h"
#include "lumo/renderer.h"
#include "lumo/sdk.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "plugins/misc/Node/lumo_geom_gen.h"
#include "plugins/misc/Node/node_params.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/managed_plugin.h"
#include "plugins/sdk/params.h"
#include "utils/containers/table.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/def_params.h"
#include "utils/params/plugin_parameter.h"

using namespace LUtils;

namespace {

// The light and volume interfaces derive from PluginInterface alone, so the
// interface pointer an object answers is theirs.
template <class T> T *interfaceAs(PluginBase *obj, uint64_t id) {
  return obj ? reinterpret_cast<T *>(obj->newInterface(id)) : nullptr;
}

// The plug-in behind an interface, or null.
PluginBase *pluginOf(PluginInterface *i) { return i ? i->getPlugin() : nullptr; }

// Called on the thread that drives the render; getRenderID, queryMaterialInt
// and getObjectID may be asked from render threads.
class TormakSceneNode : public LumoGeomGen {
public:
  explicit TormakSceneNode(LumoPluginDesc *desc) : LumoGeomGen(desc) {}
  ~TormakSceneNode() override {
    freeSamples();
    delete lightTable;
    // The displaced mesh holds this node's parameter values.
    displacedMesh.release();
  }

  template <class N> friend void LUtils::addNodePlacementParams(LumoSDK::Params<N> p);
  static void params(LumoSDK::Params<TormakSceneNode> p) {
    using N = TormakSceneNode;
    LUtils::addNodePlacementParams(p);
    p.add("objectID", &N::objectID, -1,
          "This can be used to give instances of nodes an identifier - if -1 is provided then a unique runtime render "
          "id will be calculated");
  }

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_GEOM_GEN) return static_cast<GeomGenInterface *>(this);
    if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
    return PluginBase::newInterface(id);
  }

  virtual void refreshParams() {
    if (paramList) paramList->cacheParams(0.0);
  }
  virtual Transform &getNodeTransform(Transform &out) {
    if (LumoPluginParameter *p = transform.param.get()) out = p->getTransform(0, 0.0);
    return out;
  }
  virtual PluginBase *getRenderGeometry() { return renderGeometry; }

  void renderBegin(LumoRenderer *renderer) override {
    RayServerInterface *server = getRayServer(renderer);
    renderID = server ? server->nextTag() : 0;
    refreshParams();
    renderGeometry = nullptr;
    renderVolume = nullptr;
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    ProgressCallback *log = sd ? sd->progress : nullptr;
    auto *access =
        sd ? static_cast<LumoRendererSceneAccess *>(sd->newInterface(EXT_LUMORENDERER_SCENEACCESS)) : nullptr;
    if (!access) {
      if (log)
        log->msgWarning("%s", "EXT_LUMORENDERER_SCENEACCESS is not supported - custom TormakNode functionality is not "
                              "supported.");
      return;
    }
    if (!material) return;
    LumoScene *scene = access->getScene();
    displace(scene ? scene->getPluginManager() : nullptr, log);
    auto *vp = static_cast<KelVolumeProviderInterface *>(material->newInterface(EXT_KEL_VOLUME_PROVIDER));
    if (vp && vp->hasVolume()) renderVolume = vp->getVolumePlugin();
  }

  void compileGeometry(LumoRenderer *renderer) override {
    instance = nullptr;
    if (!geometry || !material) return;
    if (!renderGeometry) renderGeometry = geometry;
    if (!renderVolume) renderVolume = volume;
    LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    const double t = fd ? fd->t : 0.0;
    visibleNow = 1;
    if (LumoPluginParameter *v = visible.param.get()) visibleNow = v->getBool(0, t);
    if (!visibleNow) return;
    if (nsamples == 0) {
      if (sd && sd->params.moblur.on) nsamples = sd->params.moblur.geom_samples;
      if (nsamples == 0) nsamples = 1;
    }
    // A negative count would size no array: one sample.
    const int n = nsamples > 0 ? nsamples : 1;
    freeSamples();
    transforms = new Transform[size_t(n)];
    times = new double[size_t(n)];
    LumoPluginParameter *tp = transform.param.get();
    if (n == 1) {
      times[0] = t;
      transforms[0] = tp ? tp->getTransform(0, t) : Transform(1);
    } else {
      const double start = fd ? fd->frameStart : 0.0, end = fd ? fd->frameEnd : 0.0;
      for (int i = 0; i < n; ++i) {
        times[i] = start + (double(i) / double(n - 1)) * (end - start);
        transforms[i] = tp ? tp->getTransform(0, times[i]) : Transform(1);
      }
    }
    LumoPluginParameter *lp = lights.get();
    if (!lightTable && lp) {
      lightTable = new Table<LightInterface *>(100);
      const int count = lp->getCount(0.0);
      lightTable->setCount(count > 0 ? count : 0);
      for (int i = 0; i < lightTable->count(); ++i)
        (*lightTable)[i] = interfaceAs<LightInterface>(lp->getObject(i, 0.0), EXT_LIGHT);
    }
    ProgressCallback *log = sd ? sd->progress : nullptr;
    const char *name = getName() ? getName() : "";
    auto *src = static_cast<StaticGeomSourceInterface *>(renderGeometry->newInterface(EXT_STATIC_GEOM_SOURCE));
    if (!src) {
      if (log) log->msgWarning("No geometry source specified for node \"%s\"\n", name);
      return;
    }
    auto *mtl = static_cast<MaterialInterface *>(material->newInterface(EXT_MATERIAL));
    auto *bsdf = static_cast<BSDFInterface *>(material->newInterface(EXT_BSDF));
    if (!mtl && !bsdf) {
      if (log) log->msgWarning("No material or BSDF specified for node \"%s\"\n", name);
      return;
    }
    auto *vol = interfaceAs<VolumetricInterface>(renderVolume, EXT_VOLUMETRIC);
    // The caching of every frame brings -1 back: the id taken once stays.
    if (objectID == -1) {
      if (!runtimeID) {
        RayServerInterface *server = getRayServer(renderer);
        runtimeID = server ? server->nextTag() : 0;
      }
      objectID = runtimeID;
    }
    const Transform identity(1);
    instance = src->newInstance(mtl, bsdf, renderID, vol, lightTable, &identity, objectID);
    if (instance) instance->compileGeometry(renderer, transforms, times, n);
  }

  void clearGeometry(LumoRenderer *renderer) override {
    if (instance) {
      instance->clearGeometry(renderer);
      auto *src = renderGeometry
                      ? static_cast<StaticGeomSourceInterface *>(renderGeometry->newInterface(EXT_STATIC_GEOM_SOURCE))
                      : nullptr;
      if (src) src->deleteInstance(instance);
      instance = nullptr;
    }
    freeSamples();
    delete lightTable;
    lightTable = nullptr;
  }

  int getRenderID(const LumoContext *) override { return renderID; }
  int queryMaterialInt(int i) override {
    auto *mtl = material ? static_cast<MaterialInterface *>(material->newInterface(EXT_MATERIAL)) : nullptr;
    return mtl ? mtl->queryInt(i) : 0;
  }
  int getObjectID() override { return objectID; }

  // For checks: the samples of the last compile and the displaced mesh made.
  int getNumSamples() const { return nsamples; }
  const double *getSampleTimes() const { return times; }

private:
  // The displaced mesh over the geometry when the material asks for one; one
  // per plug-in manager, given its parameters again at every render.
  void displace(PluginManager *manager, ProgressCallback *log) {
    auto *p = static_cast<KelDisplacementProviderInterface *>(material->newInterface(EXT_KEL_DISPLACEMENT_PROVIDER));
    if (!p || !p->isDisplacementOn()) return;
    DisplacementSettings s;
    p->getDisplacementSettings(&s);
    Plugin *mesh = displacedMesh.get(manager, "GeomDisplacedMesh");
    if (!mesh) {
      if (log) log->msgWarning("%s", "[TormakSceneNode - failed to create displaced mesh");
      return;
    }
    auto *lumo = static_cast<LumoPluginInterface *>(mesh->newInterface(EXT_LUMO_PLUGIN));
    if (!lumo) return;
    meshParam.setUserObject(geometry ? pluginOf(geometry->newInterface(EXT_LUMO_PLUGIN)) : nullptr, 0, 0.0);
    // Both textures are emptied first: the mesh keeps the parameter objects
    // of an earlier render, and a texture of that render must not stay.
    texColorParam.setUserObject(nullptr, 0, 0.0);
    texFloatParam.setUserObject(nullptr, 0, 0.0);
    LumoPluginParameter *texture = nullptr;
    if (s.colorTex) {
      texColorParam.setUserObject(pluginOf(s.colorTex), 0, 0.0);
      texture = &texColorParam;
    } else if (s.floatTex) {
      texFloatParam.setUserObject(pluginOf(s.floatTex), 0, 0.0);
      texture = &texFloatParam;
    }
    amountParam.setFloat(s.amount, 0, 0.0);
    shiftParam.setFloat(s.shift, 0, 0.0);
    useGlobalsParam.setInt(s.useGlobals, 0, 0.0);
    viewDepParam.setInt(s.viewDependent, 0, 0.0);
    edgeLengthParam.setFloat(s.edgeLength, 0, 0.0);
    maxSubdivsParam.setInt(s.maxSubdivs, 0, 0.0);
    keepContinuityParam.setInt(s.keepContinuity, 0, 0.0);
    waterLevelParam.setFloat(s.waterLevel, 0, 0.0);
    LumoPluginParameter *values[] = {&meshParam,           texture,         &amountParam,     &shiftParam,
                                     &useGlobalsParam,     &viewDepParam,   &edgeLengthParam, &maxSubdivsParam,
                                     &keepContinuityParam, &waterLevelParam};
    for (LumoPluginParameter *v : values)
      if (v && !lumo->setParameter(v)) return;
    renderGeometry = mesh;
  }

  void freeSamples() {
    delete[] transforms;
    delete[] times;
    transforms = nullptr;
    times = nullptr;
  }

  LumoSDK::Animated<Transform> transform;
  PluginBase *geometry;
  PluginBase *material;
  PluginBase *volume;
  int nsamples;
  LumoSDK::Param lights;
  LumoSDK::Animated<int> visible;
  int objectID;

  Transform *transforms = nullptr;
  double *times = nullptr;
  PluginBase *renderGeometry = nullptr;
  PluginBase *renderVolume = nullptr;
  Table<LightInterface *> *lightTable = nullptr;
  int visibleNow = 1;
  LumoStaticGeometry *instance = nullptr;
  int renderID = 0;
  // The render id an objectID of -1 became.
  int runtimeID = 0;

  // The displaced mesh (owned by the plug-in manager) and the values handed
  // to it, which its parameter list does not own.
  ManagedPlugin displacedMesh;
  DefPluginParam meshParam{"mesh", nullptr};
  DefPluginParam texColorParam{"displacement_tex_color", nullptr};
  DefPluginParam texFloatParam{"displacement_tex_float", nullptr};
  DefFloatParam amountParam{"displacement_amount", 1.0f};
  DefFloatParam shiftParam{"displacement_shift", 0.0f};
  DefIntParam useGlobalsParam{"use_globals", 1};
  DefIntParam viewDepParam{"view_dep", 1};
  DefFloatParam edgeLengthParam{"edge_length", 4.0f};
  DefIntParam maxSubdivsParam{"max_subdivs", 256};
  DefIntParam keepContinuityParam{"keep_continuity", 1};
  DefFloatParam waterLevelParam{"water_level", 1e30f};
};

struct TormakNodeDesc : LumoSDK::TypeDesc<TormakSceneNode> {
  TormakNodeDesc() : TypeDesc("TormakNode", 0x2EC72C1918ull, {EXT_GEOM_GEN, EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("TormakNode", "Geometric node plugin for Lumo", TormakNodeDesc);
