// SceneNode ("Node"): one placement of a geometry source with its material,
// volume, lights and animated transform, compiled into a render instance
// every frame or built under a caller's parent transforms.
#pragma once

#include "plugins/misc/Node/node_params.h"
#include <vector>

#include "lumo/geometry/static_geom_source.h"
#include "plugins/misc/Node/hierarchical_node_interface.h"
#include "plugins/misc/Node/lumo_geom_gen.h"
#include "plugins/sdk/params.h"
#include "utils/containers/table.h"

namespace LUtils {

// Everything runs on the sequence/compile thread, never during evaluation;
// getRenderID, queryMaterialInt and getObjectID may be asked from render
// threads. All updates of one frame share the first one's samples and result.
class SceneNode : public LumoGeomGen, public LumoHierarchicalNodeInterface {
public:
  explicit SceneNode(LumoPluginDesc *desc) : LumoGeomGen(desc) {}
  ~SceneNode() override;
  template <class N> friend void LUtils::addNodePlacementParams(LumoSDK::Params<N> p);
  static void params(LumoSDK::Params<SceneNode> p);

  PluginInterface *newInterface(uint64_t id) override;
  // None of the node's interface parts names its owner.
  PluginBase *getPlugin() override { return nullptr; }

  // Caches the bound parameters at time 0.
  virtual void refreshParams();
  // The transform parameter at time 0 into tm; returns tm.
  virtual Transform &getBaseTransform(Transform &tm);
  virtual PluginBase *getGeometry() { return geometry; }

  void renderBegin(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  void compileGeometry(LumoRenderer *renderer) override;
  void clearGeometry(LumoRenderer *renderer) override;
  int getRenderID(const LumoContext *) override { return renderID; }
  int queryMaterialInt(int value) override;
  int getObjectID() override { return objectID.value; }

  int buildInstance(LumoRenderer *renderer, int count, const Transform *parents, const double *times) override;
  void releaseInstance(LumoRenderer *renderer, int index) override;

  // The samples of the last update (for callers that inspect the node).
  int getNumSamples() const { return nsamples; }
  const Transform *getSampleTransforms() const { return transforms; }
  const double *getSampleTimes() const { return times; }

private:
  bool updateFrame(LumoRenderer *renderer);
  void freeSamples();
  void freeLightTable();
  // Clears an instance and gives it back to the source that made it.
  static void dropInstance(LumoRenderer *renderer, StaticGeomSourceInterface *source, LumoStaticGeometry *inst);

  // The transform, visibility and object id are read at the sample times.
  LumoSDK::Animated<Transform> transform;
  PluginBase *geometry;
  PluginBase *material;
  PluginBase *volume;
  int nsamples;
  LumoSDK::Param lights;
  LumoSDK::Animated<int> visible;
  LumoSDK::Animated<int> objectID;

  Transform baseTransform = Transform(1);
  Transform *transforms = nullptr;
  double *times = nullptr;
  Table<LightInterface *> *lightTable = nullptr;
  StaticGeomSourceInterface *geomSource = nullptr;
  MaterialInterface *materialIface = nullptr;
  BSDFInterface *bsdfIface = nullptr;
  VolumetricInterface *volumeIface = nullptr;
  LumoStaticGeometry *instance = nullptr;
  int renderID = 0;
  bool updated = false;
  bool updateResult = false;
  Table<LumoStaticGeometry *> hierInstances{100};

  // Instances that were replaced or left unreleased while their geometry may
  // still be in the ray server; they go at the next clearGeometry, with the
  // source that made each.
  struct Retired {
    StaticGeomSourceInterface *source;
    LumoStaticGeometry *instance;
  };
  std::vector<Retired> retired;
  StaticGeomSourceInterface *instanceSource = nullptr;
  std::vector<StaticGeomSourceInterface *> hierSources;
};

} // namespace LUtils
