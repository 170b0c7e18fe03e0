// BaseDisplacedMeshInstance: texture evaluation, normals, edge segments and
// progress relays.
#include "plugins/geometry/base/displacement/base_displaced_mesh_instance.h"
#include "lumo/param_limits.h"

#include <algorithm>
#include <cmath>

#include "lumo/frame_data.h"
#include "lumo/geometry/render_services.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/base/base_mesh_shade.h"
#include "plugins/geometry/base/displacement/displacement_mesh_shader.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

// Below this distance from the camera an edge's pixel size is undefined.
constexpr double kCameraEpsilon = 1e-12;

// The differences are taken in double, so two close points far from the origin keep their
// separation and the squares do not overflow float.
double distanceOf(const Vector &a, const Vector &b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Null when the renderer or its sequence data is missing, so a caller has to test the result
// before using it.
ProgressCallback *progressOf(LumoRenderer *renderer) {
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  return sd ? sd->progress : nullptr;
}

// The three corner weights sum to 1: u = 0.25 and v = 0.5 give (0.25, 0.25, 0.5).
Vector weightsOf(float u, float v) { return Vector(1.0f - u - v, u, v); }

} // namespace

void BaseDisplacedMeshInstance::compileGeometry(LumoRenderer *r, const Transform *transforms, const double *times,
                                                int count) {
  BaseMeshInstance::compileGeometry(r, transforms, times, count);
  renderer = r;
}

int BaseDisplacedMeshInstance::clearGeometry(LumoRenderer *r) {
  const int res = BaseMeshInstance::clearGeometry(r);
  renderer = nullptr;
  return res;
}

// Only the z components of the bounds count, and they may come in either order: minBound.z = 2
// with maxBound.z = -1 gives the range [-1, 2], so 3 becomes 2 and -4 becomes -1.
float BaseDisplacedMeshInstance::clampToBounds(float d) const {
  const float lo = std::min(params.minBound.z, params.maxBound.z);
  const float hi = std::max(params.minBound.z, params.maxBound.z);
  if (d > hi) return hi;
  if (d <= lo) return lo;
  return d;
}

// Outside a compile there are no samples; the evaluation then finds no mesh
// data and reads nothing.
Transform BaseDisplacedMeshInstance::transformOf(int i) const { return numSamples > i ? tm[i] : Transform(1); }

Matrix BaseDisplacedMeshInstance::normalMatrixOf(int i) const { return numSamples > i ? nm[i] : Matrix(1); }

bool BaseDisplacedMeshInstance::shadeMeshPoint(MeshShader &shader, int threadIndex, int face, const Vector &weights,
                                               int index, const Transform &tm, const Matrix &nm, ShadeBases bases) {
  MeshInfo *mesh = sampleMesh(index);
  // The context is borrowed from the source of this render thread and goes back to the same source
  // below.
  LumoThreadContextSource *source = getThreadContextSource(renderer, threadIndex);
  LumoContext *rc = source ? source->newShadeContext() : nullptr;
  const bool ran = rc && mesh;
  if (ran) {
    auto shadeWith = [&](LumoSDK::LumoShadeData *data, LumoSDK::LumoShadeInstance *shadeInstance) {
      mesh->shadeMappedPoint(*rc, face, weights, 1, displacementRayFlags, 0.0f, tm, nm, &shader, data, shadeInstance);
    };
    // The shade data and shade instance live on the stack of their branch, so the shader has to
    // run inside it; moving the call after the branches would leave it with dangling pointers.
    if (bases == ShadeBases::movingBases) {
      BaseMeshShadeData<1> data(index, this);
      BaseMeshShadeInstance<1> shadeInstance(index, this);
      shadeWith(&data, &shadeInstance);
    } else if (bases == ShadeBases::staticBases) {
      BaseMeshShadeData<0> data(index, this);
      BaseMeshShadeInstance<0> shadeInstance(index, this);
      shadeWith(&data, &shadeInstance);
    } else {
      shadeWith(nullptr, nullptr);
    }
  }
  // The release depends on rc alone, because a context may have been taken although the sample has
  // no mesh. A non-null rc also implies a non-null source.
  if (rc) source->releaseShadeContext(rc);
  return ran;
}

Vector BaseDisplacedMeshInstance::evaluate(int threadIndex, int face, const Vector &weights, int index,
                                           const Transform &tm, const Matrix &nm, bool moving) {
  if (!params.colorTexture && !params.floatTexture) return Vector(0.0f, 0.0f, params.shift);
  DisplacementMeshShader shader(&params);
  // The return value is not needed: if the shader did not run, its result keeps the value it was
  // constructed with, and shift and the clamp still apply to that.
  shadeMeshPoint(shader, threadIndex, face, weights, index, tm, nm,
                 moving ? ShadeBases::movingBases : ShadeBases::staticBases);
  return Vector(0.0f, 0.0f, clampToBounds(shader.result.z + params.shift));
}

Vector BaseDisplacedMeshInstance::getDisplacement(int threadIndex, int face, float u, float v, void *) {
  return evaluate(threadIndex, face, weightsOf(u, v), 0, transformOf(0), normalMatrixOf(0), false);
}

Vector BaseDisplacedMeshInstance::getDisplacement(int threadIndex, int face, const Vector *weights, void *) {
  return evaluate(threadIndex, face, *weights, 0, transformOf(0), normalMatrixOf(0), false);
}

BaseDisplacedMeshInstance::SampleBlend BaseDisplacedMeshInstance::blendAt(float time) const {
  // A single sample has no segment to search, so index 0 with fraction 0 stands for it.
  if (numSamples < 2) return {0, 0.0f};
  const LumoSDK::SampleTime st = sampleTime(double(time));
  return {st.segment, st.fraction};
}

Vector BaseDisplacedMeshInstance::getDisplacement(int threadIndex, int face, float u, float v, void *, float time) {
  // Tested here as well as in evaluate, so that an untextured query skips the time lookup and the
  // matrix blending.
  if (!params.colorTexture && !params.floatTexture) return Vector(0.0f, 0.0f, params.shift);
  const SampleBlend s = blendAt(time);
  // This must come before the blend, which reads entry i + 1 of both tables. The shade bases are
  // still the moving ones.
  if (numSamples < 2) return evaluate(threadIndex, face, weightsOf(u, v), 0, transformOf(0), normalMatrixOf(0), true);
  const int i = s.index;
  // A fraction of 0.25 takes three quarters of tm[i] and one quarter of tm[i + 1], element by
  // element; only the placement is blended, not the mesh.
  const Transform t = tm[i] * (1.0f - s.f) + tm[i + 1] * s.f;
  const Matrix n = nm[i] * (1.0f - s.f) + nm[i + 1] * s.f;
  return evaluate(threadIndex, face, weightsOf(u, v), i, t, n, true);
}

Vector BaseDisplacedMeshInstance::getNormal(int, int face, float u, float v) {
  MeshInfo *mesh = sampleMesh(0);
  if (!mesh) return Vector(0.0f, 0.0f, 0.0f);
  return nm[0] * mesh->getSmoothNormal(face, weightsOf(u, v));
}

Vector BaseDisplacedMeshInstance::getNormal(int, int face, float u, float v, float time) {
  MeshInfo *mesh = sampleMesh(0);
  if (!mesh) return Vector(0.0f, 0.0f, 0.0f);
  const Vector w = weightsOf(u, v);
  if (numSamples < 2) return nm[0] * mesh->getSmoothNormal(face, w);
  const SampleBlend s = blendAt(time);
  // Each end uses its own sample's mesh and normal matrix before the blend. Two unit normals at
  // right angles blended half and half give a length of about 0.71, so a caller that needs a unit
  // vector must normalise.
  const Vector a = nm[s.index] * sampleMesh(s.index)->getSmoothNormal(face, w);
  const Vector b = nm[s.index + 1] * nextSampleMesh(s.index)->getSmoothNormal(face, w);
  return a * (1.0f - s.f) + b * s.f;
}

// Maps sample i onto [0, 1] by its real time: times 0, 1 and 4 give 0, 0.25 and 1. Samples that
// all share one time give 0 instead of a division by zero.
float BaseDisplacedMeshInstance::normalizedTime(int i) const {
  if (numSamples < 2) return 0.0f;
  const double span = times[numSamples - 1] - times[0];
  return span > 0.0 ? float((times[i] - times[0]) / span) : 0.0f;
}

float BaseDisplacedMeshInstance::getEdgeSubdivs(const Vector &a, const Vector &b) {
  double r;
  if (!params.viewDependent) {
    r = distanceOf(a, b) / double(params.edgeLength);
  } else {
    const LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
    const Vector c = fd ? fd->camToWorld.offs : Vector(0.0f, 0.0f, 0.0f);
    const double d = std::min(distanceOf(a, c), distanceOf(b, c));
    // Dividing by a distance this small would give a huge or undefined ratio, so the edge stays
    // undivided.
    if (d < kCameraEpsilon) return 1.0f;
    const double fov = fd ? double(fd->fov) : 0.0, width = fd ? double(fd->img_width) : 0.0;
    // The edge's angle seen from the nearer end, in pixels.
    r = (distanceOf(a, b) / d / fov) * width / double(params.edgeLength);
  }
  const double top = double(std::min(std::max(1, params.maxSubdivs), kMaxDisplacementSubdivs));
  // Written as a negation so that a NaN, which fails every comparison, also becomes 1. An infinite
  // ratio is cut to top on the next line.
  if (!(r >= 1.0)) r = 1.0;
  if (r > top) r = top;
  return float(std::floor(r));
}

int BaseDisplacedMeshInstance::checkAbort() {
  // The callback is looked up on each call and not stored, so once clearGeometry has reset the
  // renderer, the progress functions do nothing.
  ProgressCallback *p = progressOf(renderer);
  return p ? p->GetAbort() : 0;
}

void BaseDisplacedMeshInstance::beginProgress(const char *text) {
  if (ProgressCallback *p = progressOf(renderer)) p->SetProgTitle(text);
}

void BaseDisplacedMeshInstance::endProgress() {
  if (ProgressCallback *p = progressOf(renderer)) p->SetProgTitle("");
}

} // namespace LUtils
