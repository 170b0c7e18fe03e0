// GeomMeshTest: a cloud of generated spheres rendered through the voxel mesh
// primitives, for exercising the on-demand path without a mesh file.
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/GeomMeshTest/mesh_test.h"
#include "plugins/geometry/base/meshproxy/mesh_file_instance.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/static_geom_source.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

// The mesh proxies' render instance, under this library's name.
using MeshTestInstance = MeshFileInstance;

// Render and frame begin and end run on the sequence thread while no ray is
// traced; instances must be deleted before render end deletes the generator.
class GeomMeshTest : public LumoSDK::LumoStaticGeomSource {
public:
  explicit GeomMeshTest(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}
  ~GeomMeshTest() override { delete generator; }
  GeomMeshTest(const GeomMeshTest &) = delete;
  GeomMeshTest &operator=(const GeomMeshTest &) = delete;

  static void params(LumoSDK::Params<GeomMeshTest> p) {
    p.add("sphere_size", &GeomMeshTest::sphereSize, 3.0f, "Sphere size");
    p.add("sphere_segments", &GeomMeshTest::sphereSegments, 10, "Sphere segments").clamp(1, kMaxSphereSegments);
    p.add("num_spheres", &GeomMeshTest::numSpheres, 100, "Number of spheres").clamp(0, kMaxSpheres);
    p.add("bbox_size", &GeomMeshTest::bboxSize, 30.0f, "Box size to fill with spheres");
  }

  void renderBegin(LumoRenderer *) override {
    // A render begun twice keeps one generator.
    delete generator;
    generator = new MeshTest();
  }
  void renderEnd(LumoRenderer *) override {
    delete generator;
    generator = nullptr;
  }
  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    if (!generator) return;
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    ProgressCallback *progress = sd ? sd->progress : nullptr;
    if (!generator->setup(numSpheres, sphereSize, sphereSegments, bboxSize) && progress)
      progress->msgWarning("GeomMeshTest: no memory for %d spheres.\n", numSpheres);
  }

  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override {
    return new MeshTestInstance(generator, static_cast<LumoSDK::LumoStaticGeomSource *>(this), material, bsdf, renderID,
                                volume, lights, baseTransform ? *baseTransform : Transform(1), 1.0f, objectID);
  }
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

private:
  float sphereSize;
  int sphereSegments;
  int numSpheres;
  float bboxSize;
  MeshTest *generator = nullptr;
};

struct GeomMeshTestDesc : LumoSDK::TypeDesc<GeomMeshTest> {
  GeomMeshTestDesc() : TypeDesc("GeomMeshTest", 0x77BF36C4u, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomMeshTest", "MeshInterface test for Lumo", GeomMeshTestDesc);

} // namespace

} // namespace LUtils
