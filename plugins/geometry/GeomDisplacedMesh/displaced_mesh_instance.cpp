// DisplacedMeshInstance: primitives per compile and the displaced-surface
// normal.
#include "plugins/geometry/GeomDisplacedMesh/displaced_mesh_instance.h"

#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "plugins/geometry/GeomDisplacedMesh/displaced_mesh_primitive.h"
#include "plugins/geometry/base/displacement/displacement_normal_shader.h"

namespace LUtils {

// Each compile turns the placement into primitives for the renderer's ray server, after taking
// fresh displacement settings and letting the base class sample the mesh. A single sample gives a
// static primitive; more give one moving primitive per interval between neighbouring samples. The
// primitives hold a pointer to this instance, and displacedNormal answers from the same samples,
// so the old ones are deleted before the base class rebuilds or clears its data.
DisplacedMeshInstance::DisplacedMeshInstance(PluginBase *meshPlugin, PluginBase *owner,
                                             DisplacementSettingsSource *settings, MaterialInterface *material,
                                             BSDFInterface *bsdf, int renderID, VolumetricInterface *volume,
                                             Table<LightInterface *> *lights, const Transform &baseTransform,
                                             int objectID)
    : BaseDisplacedMeshInstance(meshPlugin, owner, material, bsdf, renderID, volume, lights, baseTransform, objectID),
      settings(settings) {}

DisplacedMeshInstance::~DisplacedMeshInstance() { deletePrimitives(); }

// Resetting the pointers and the count lets this run repeatedly: clearGeometry, the next compile
// and the destructor all call it, often with nothing left to delete.
void DisplacedMeshInstance::deletePrimitives() {
  delete staticPrimitive;
  staticPrimitive = nullptr;
  for (int i = 0; i < movingCount; i++) delete movingPrimitives[i];
  delete[] movingPrimitives;
  movingPrimitives = nullptr;
  movingCount = 0;
}

void DisplacedMeshInstance::compileGeometry(LumoRenderer *r, const Transform *transforms, const double *times,
                                            int count) {
  deletePrimitives();
  if (settings) setDisplacementParams(settings->getDisplacementParams(r));
  BaseDisplacedMeshInstance::compileGeometry(r, transforms, times, count);
  RayServerInterface *server = getRayServer(r);
  if (!server || !sampleMeshes || numSamples < 1) return;
  if (numSamples == 1) {
    staticPrimitive = new StaticDisplacedMeshPrimitive(this);
    server->addPrimitive(staticPrimitive, nullptr, server->nextTag());
    return;
  }
  // The trailing () nulls every slot, so deletePrimitives can run even if the loop stops early.
  // Four samples bound three intervals, hence primitives 0, 1 and 2.
  movingPrimitives = new MovingDisplacedMeshPrimitive *[size_t(numSamples - 1)]();
  movingCount = numSamples - 1;
  for (int i = 0; i < movingCount; i++) {
    movingPrimitives[i] = new MovingDisplacedMeshPrimitive(this, i);
    server->addMovingPrimitive(movingPrimitives[i], nullptr, server->nextTag());
  }
}

int DisplacedMeshInstance::clearGeometry(LumoRenderer *r) {
  deletePrimitives();
  return BaseDisplacedMeshInstance::clearGeometry(r);
}

// Sample times 10, 10.5 and 12 give 0, 0.25 and 1. When all samples share one time the span is 0,
// and the result is 0 instead of a division by zero.
float DisplacedMeshInstance::normalizedTime(int i) const {
  if (numSamples < 2) return 0.0f;
  const double span = times[numSamples - 1] - times[0];
  return span > 0.0 ? float((times[i] - times[0]) / span) : 0.0f;
}

Vector DisplacedMeshInstance::displacedNormal(int threadIndex, int face, const Vector &bary, float time) {
  MeshInfo *mesh0 = sampleMesh(0);
  if (!mesh0) return Vector(0.0f, 0.0f, 0.0f);
  const bool textured = params.colorTexture || params.floatTexture;
  if (numSamples < 2) {
    const Vector smooth = nm[0] * mesh0->getSmoothNormal(face, bary);
    if (!textured) return smooth;
    DisplacementNormalShader shader(&params);
    // If the point cannot be shaded, the undisplaced smooth normal stands in, so the caller still
    // gets a usable direction.
    if (!shadeMeshPoint(shader, threadIndex, face, bary, 0, tm[0], nm[0], ShadeBases::staticBases)) return smooth;
    return shader.result;
  }
  if (!textured) return getNormal(0, face, bary.y, bary.z, time);
  const LumoSDK::SampleTime s = sampleTime(double(time));
  const int j = s.segment;
  // Fraction 0.25 in segment 1 weighs tm[1] by 0.75 and tm[2] by 0.25. Reading j + 1 requires a
  // segment of at most numSamples - 2.
  const Transform t = tm[j] * (1.0f - s.fraction) + tm[j + 1] * s.fraction;
  const Matrix n = nm[j] * (1.0f - s.fraction) + nm[j + 1] * s.fraction;
  DisplacementNormalShader shader(&params);
  if (!shadeMeshPoint(shader, threadIndex, face, bary, j, t, n, ShadeBases::none))
    return getNormal(0, face, bary.y, bary.z, time);
  return shader.result;
}

} // namespace LUtils
