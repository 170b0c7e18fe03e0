// BaseDisplacedMeshInstance: the render instance of the displacing mesh
// plug-ins, which evaluates its displacement texture on demand at points of
// the undisplaced mesh for the primitives its subclasses create.
#pragma once

#include "lumo/lumo_context.h"
#include "plugins/geometry/base/base_mesh_instance.h"
#include "plugins/geometry/base/displacement/displacement_funcs.h"
#include "plugins/geometry/base/displacement/displacement_params.h"

namespace LUtils {

// The ray flags of a displacement evaluation: a camera ray marked as one that
// evaluates a displacement.
constexpr int displacementRayFlags = LumoContext::flagCamera | LumoContext::flagDisplacement;

// A mesh instance (its sample tables and mesh data) with a copy of the
// displacement settings and the renderer of the current compile. Every
// displacement query evaluates the texture then and there, with a shading
// context of the calling render thread and shader, shade data and shade
// instance on its stack; nothing is locked or allocated. The queries are
// valid only between compileGeometry and clearGeometry, and only when the
// mesh source gave mesh data (subclasses create no primitive otherwise).
class BaseDisplacedMeshInstance : public BaseMeshInstance,
                                  public StaticDisplacementFunc,
                                  public MovingDisplacementFunc,
                                  public StaticSmoothedDisplacementFunc {
public:
  using BaseMeshInstance::BaseMeshInstance;

  // Called by the subclass's compile before the base compile.
  void setDisplacementParams(const DisplacementParams &p) { params = p; }

  // The mesh base's compile, then the renderer is kept.
  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  int clearGeometry(LumoRenderer *renderer) override;

  // No texture: (0, 0, shift) unclamped. Otherwise amount x the texture at
  // the point of sample 0's mesh plus shift, clamped into the bounds (ordered
  // first, so a negative amount still clamps into its range); a value at the
  // lower bound becomes it, one at the upper bound stays.
  Vector getDisplacement(int threadIndex, int face, float u, float v, void *unused) override;
  Vector getNormal(int unused, int face, float u, float v) override;
  float getWaterLevel(int) override { return params.waterLevel; }
  // |a - b| / edgeLength, or its size in pixels over edgeLength with view
  // dependence (1 for a point at the camera), truncated and kept within
  // [1, max(1, maxSubdivs)]; worked in double so that a zero edge length, a
  // zero field of view or a huge ratio still give a count.
  float getEdgeSubdivs(const Vector &a, const Vector &b) override;
  // The sequence's progress callback: its abort flag (0 without one) and its
  // title, set to text and cleared again.
  int checkAbort() override;
  void beginProgress(const char *text) override;
  void endProgress() override;
  int needsPresampling() override { return 1; }
  Vector getMinBound() override { return params.minBound; }
  Vector getMaxBound() override { return params.maxBound; }
  int reservedTrue() override { return 1; }

  // As the static one at the frame time: the transforms (and normal
  // matrices) of the segment holding time blended by its fraction measured on
  // the real sample times, unclamped outside [0, 1], over that segment's
  // first sample's mesh data.
  Vector getDisplacement(int threadIndex, int face, float u, float v, void *unused, float time) override;
  // The two samples' normals of the segment, blended likewise; not normalised.
  Vector getNormal(int unused, int face, float u, float v, float time) override;

  Vector getDisplacement(int threadIndex, int face, const Vector *weights, void *unused) override;

  DisplacementParams params;
  LumoRenderer *renderer = nullptr;

protected:
  // The shade bases a point query puts on its stack for the shader: none
  // (no forwarding object, nothing passed through), or those of sample
  // `index`, static or moving.
  enum class ShadeBases { none, staticBases, movingBases };
  // Runs shader at the weights of face over sample `index`'s mesh placed by
  // tm and nm, with a shading context of the calling render thread; false
  // when there is no context or mesh data (the shader then did not run).
  bool shadeMeshPoint(MeshShader &shader, int threadIndex, int face, const Vector &weights, int index,
                      const Transform &tm, const Matrix &nm, ShadeBases bases);

private:
  struct SampleBlend {
    int index;
    float f;
  };
  SampleBlend blendAt(float time) const;
  // d at the weights of face, shaded over sample `index`'s mesh placed by tm
  // and nm; moving selects the moving shade bases.
  Vector evaluate(int threadIndex, int face, const Vector &weights, int index, const Transform &tm, const Matrix &nm,
                  bool moving);
  float clampToBounds(float d) const;
  Transform transformOf(int i) const;
  Matrix normalMatrixOf(int i) const;
};

} // namespace LUtils
