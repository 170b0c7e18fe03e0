// PrimitiveGeomSource: the base of the plane and sphere plug-ins, which build
// a triangle mesh at render begin, hand it to a GeomStaticMesh made through
// the front end's scene access, and pass instances and interfaces on to it.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/geometry/base/primitive_mesh_data.h"
#include "plugins/sdk/static_geom_source.h"

namespace LUtils {

class DefVectorListParam;
class LumoPluginParameter;
class PluginManager;
class ProgressCallback;
class ThreadManager;
struct MapChannel;

// Render begin and end run on the thread that starts the render; instances
// are asked for afterwards. The mesh plug-in belongs to the plug-in manager;
// one is made per manager and reused (with its four parameters set anew) while
// the manager still holds it. Every parameter set stays alive until a newer
// one has been given to the mesh; the last goes with the proxy.
class PrimitiveGeomSource : public LumoSDK::LumoStaticGeomSource {
public:
  // typeName names the plug-in in its messages.
  PrimitiveGeomSource(LumoPluginDesc *desc, const char *typeName);
  ~PrimitiveGeomSource() override;

  // EXT_LUMO_PLUGIN and EXT_STATIC_GEOM_SOURCE are always the proxy's own (so
  // its parameters and render begin keep arriving); with a mesh holding this
  // render's shape every other id goes to it.
  PluginInterface *newInterface(uint64_t id) override;

  void renderBegin(LumoRenderer *renderer) override;

  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override;
  void deleteInstance(LumoStaticGeometry *instance) override;

  Plugin *getMeshPlugin() const { return meshPlugin; }
  StaticGeomSourceInterface *getMeshSource() const { return meshSource; }

protected:
  // The shape from the cached parameters; false when its counts cannot be built.
  virtual bool buildMesh(PrimitiveMeshData &mesh) = 0;
  // The uvw table of channel 1 from the mesh's vertex and normal lists.
  virtual void makeUVW(DefVectorListParam &vertices, DefVectorListParam &normals, MapChannel &channel) = 0;
  // The render's thread manager and thread count while the mesh is made at
  // render begin (null and 1 without a manager).
  ThreadManager *threadManager() const { return threads; }
  int threadCount() const { return threadsUsed; }

private:
  void createMesh(ProgressCallback *log);
  // Whether the manager still holds the mesh plug-in.
  bool meshAlive() const;
  // The mesh plug-in while it is alive and has this render's shape, else null.
  Plugin *liveMesh() const;
  // Deletes every kept parameter set but the newest `keep`.
  void dropParamSets(size_t keep);

  const char *typeName;
  ThreadManager *threads = nullptr;
  int threadsUsed = 1;
  PluginManager *manager = nullptr;
  Plugin *meshPlugin = nullptr;
  uint64_t meshId = 0;
  StaticGeomSourceInterface *meshSource = nullptr;
  // The mesh holds this render's shape (false after a shape that could not be built).
  bool active = false;
  std::vector<std::vector<LumoPluginParameter *>> paramSets;
};

} // namespace LUtils
